// The speed and altitude charts as they are drawn: the thinned series against every point, and
// an empty chart.
#include "ChartPanels.h"
#include "DateTime.h"

#include <QAreaSeries>
#include <QChart>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <gtest/gtest.h>

using namespace corvanta;

namespace {

// Repeatable speeds and altitudes without a pattern a column could line up with.
class Wobble {
public:
    int next(int range)
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((m_state >> 33) % static_cast<uint64_t>(range));
    }

private:
    uint64_t m_state = 42;
};

void settle()
{
    // The plot area settles, then the series is thinned for it (queued).
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

QImage picture(TrackChart& chart)
{
    QImage image(chart.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    chart.render(&painter);
    return image;
}

// How many pixels differ, in all and in the column where most do.
struct Difference {
    int pixels = 0;
    int mostInAColumn = 0;
};

Difference difference(const QImage& a, const QImage& b)
{
    Difference d;
    for (int x = 0; x < a.width(); ++x) {
        int inColumn = 0;
        for (int y = 0; y < a.height(); ++y)
            inColumn += a.pixel(x, y) != b.pixel(x, y);
        d.pixels += inColumn;
        d.mostInAColumn = std::max(d.mostInAColumn, inColumn);
    }
    return d;
}

struct Journey {
    TDateTime start;
    int seconds;  // one record a second
    int topValue; // values wobble between 0 and this
};

TEST(TrackChart, ThinnedSeriesDrawsThePixelsOfEveryPoint)
{
    const TDateTime may12 = encodeDateTime(2009, 5, 12, 8, 0, 0);
    const TDateTime hour = 1.0 / 24;
    struct Case {
        const char* name;
        std::vector<Journey> journeys;
    } cases[] = {
        {"journeys hours apart", {{may12, 1800, 80}, {may12 + 5 * hour, 1800, 80}}},
        {"three journeys over two days",
         {{may12, 3600, 120}, {may12 + 9 * hour, 600, 30}, {may12 + 30 * hour, 2400, 60}}},
        {"one journey, a record a second", {{may12, 2 * 3600, 3000}}},
    };
    const ChartStyle styles[] = {speedChartStyle(), altitudeChartStyle()};
    for (const Case& c : cases) {
        for (const ChartStyle& style : styles) {
            SCOPED_TRACE(std::string(c.name) + ", " + style.title.toStdString());
            TrackChart chart;
            chart.applyStyle(style);
            chart.resize(800, 400);
            chart.show();
            Wobble wobble;
            std::vector<QPointF> points;
            AreaSeries& series = chart.series();
            series.BeginUpdate();
            series.Clear();
            for (const Journey& j : c.journeys)
                for (int s = 0; s < j.seconds; ++s) {
                    const TDateTime x = j.start + s / 86400.0;
                    const int y = wobble.next(j.topValue + 1);
                    series.AddXY(x, y);
                    points.emplace_back(x, y);
                }
            series.EndUpdate();
            settle();
            ASSERT_LT(chart.drawnPointCount(), static_cast<int>(points.size()) / 2);
            const QImage thinned = picture(chart);

            QList<QPointF> every;
            for (const QPointF& p : points)
                every.append({TrackChart::axisTime(p.x()), p.y()});
            auto* area = qobject_cast<QAreaSeries*>(chart.chart()->series().value(0));
            ASSERT_NE(area, nullptr);
            chart.hide(); // every point takes long to paint: once, into the picture, is enough
            area->upperSeries()->replace(every);
            settle();
            const QImage full = picture(chart);
            // Qt's pen skips lines shorter than a pixel and goes on from the last point it drew,
            // so with all points a column's extreme can come out a pixel shorter; never more. A
            // line leaving a column from the wrong point differs in whole runs of pixels.
            const Difference d = difference(thinned, full);
            EXPECT_LE(d.mostInAColumn, 2);
            EXPECT_LE(d.pixels, chart.width() / 20);
        }
    }
}

// The texts the chart shows, its title aside.
QStringList shownTexts(TrackChart& chart)
{
    QStringList texts;
    for (QGraphicsItem* item : chart.scene()->items()) {
        auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
        if (text && text->isVisible() && !text->toPlainText().isEmpty() &&
            text->toPlainText() != chart.chart()->title())
            texts << text->toPlainText();
    }
    return texts;
}

TEST(TrackChart, AnEmptyChartShowsNoTimesAndNoValues)
{
    for (const ChartStyle& style : {speedChartStyle(), altitudeChartStyle()}) {
        SCOPED_TRACE(style.title.toStdString());
        TrackChart chart;
        chart.applyStyle(style);
        chart.resize(800, 400);
        chart.show();
        settle();
        EXPECT_EQ(shownTexts(chart), QStringList());

        AreaSeries& series = chart.series();
        series.BeginUpdate();
        series.AddXY(encodeDateTime(2009, 5, 12, 8, 0, 0), 10);
        series.AddXY(encodeDateTime(2009, 5, 12, 9, 0, 0), 40);
        series.EndUpdate();
        settle();
        const QStringList shown = shownTexts(chart);
        EXPECT_TRUE(shown.contains("2009/05/12")) << shown.join(" | ").toStdString();
        EXPECT_TRUE(shown.contains("40")) << shown.join(" | ").toStdString();

        series.BeginUpdate();
        series.Clear();
        series.EndUpdate();
        settle();
        EXPECT_EQ(shownTexts(chart), QStringList());
    }
}

} // namespace
