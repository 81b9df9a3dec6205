// The speed and altitude charts as they are drawn: the thinned series against every point, the
// log's gaps left empty, and an empty chart.
#include "ChartPanels.h"
#include "ConnectionCheck.h"
#include "DateTime.h"
#include "MainWindowFixture.h"

#include <QAction>
#include <QAreaSeries>
#include <QChart>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <gtest/gtest.h>
#include <set>

using namespace corvanta;
using namespace corvanta::test;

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

// The area series' base: where the line goes down to at the chart's ends and at each gap.
double areaBase(TrackChart& chart)
{
    auto* area = qobject_cast<QAreaSeries*>(chart.chart()->series().value(0));
    return area->lowerSeries()->at(0).y();
}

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
            for (size_t journey = 0; journey < c.journeys.size(); ++journey) {
                const Journey& j = c.journeys[journey];
                series.SetJourney(static_cast<int32_t>(journey + 1));
                for (int s = 0; s < j.seconds; ++s) {
                    const TDateTime x = j.start + s / 86400.0;
                    const int y = wobble.next(j.topValue + 1);
                    series.AddXY(x, y);
                    points.emplace_back(x, y);
                }
            }
            series.EndUpdate();
            settle();
            ASSERT_LT(chart.drawnPointCount(), static_cast<int>(points.size()) / 2);
            ASSERT_EQ(series.gapEnds().size(), c.journeys.size() - 1);
            const QImage thinned = picture(chart);

            // Every point, each in a column of its own: a column a millisecond wide.
            const PixelColumns unreduced{points.front().x(), 0, 1};
            QList<QPointF> every =
                TrackChart::drawnLine(points, series.gapEnds(), areaBase(chart), unreduced);
            ASSERT_EQ(every.size(), qsizetype(points.size() + 2 * series.gapEnds().size()));
            for (QPointF& p : every)
                p.setX(TrackChart::axisTime(p.x()));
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

// A run of records of one journey, evenly spaced, their values going evenly from first to last
// (or wobbling up to wobbleTop, to give the thinning work).
struct LogRun {
    int32_t journey;
    QDateTime start;
    int records;
    int stepSeconds;
    int first, last;
    int wobbleTop = 0;
};

TDateTime dateTimeOf(const QDateTime& t)
{
    return encodeDateTime(t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                          t.time().minute(), t.time().second());
}

struct Record {
    int32_t journey;
    QDateTime time;
    int value;
};

std::vector<Record> recordsOf(const std::vector<LogRun>& runs)
{
    Wobble wobble;
    std::vector<Record> records;
    for (const LogRun& r : runs)
        for (int i = 0; i < r.records; ++i)
            records.push_back({r.journey, r.start.addSecs(qint64(i) * r.stepSeconds),
                               r.wobbleTop ? wobble.next(r.wobbleTop + 1)
                                           : r.first + (r.last - r.first) * i / (r.records - 1)});
    return records;
}

// The log: four journeys over three days, 5.5, 18.5 and 34.5 hours apart, whose speeds
// end and begin at 90 and 10, 60 and 20, 80 and 70.
std::vector<LogRun> fourJourneysOverThreeDays()
{
    const QDateTime may12(QDate(2009, 5, 12), QTime(8, 0));
    const qint64 hour = 3600;
    return {{1, may12, 61, 60, 50, 90},
            {2, may12.addSecs(hour * 13 / 2), 61, 60, 10, 60},
            {3, may12.addSecs(hour * 26), 61, 60, 20, 80},
            {4, may12.addSecs(hour * 122 / 2), 61, 60, 70, 40}};
}

// Where the chart draws a value, in the pixels of its picture.
QPoint pixelOf(TrackChart& chart, TDateTime x, double y)
{
    QChart* c = chart.chart();
    const QPointF at = c->mapToPosition({TrackChart::axisTime(x), y}, c->series().value(0));
    return chart.viewport()->mapTo(&chart, chart.mapFromScene(c->mapToScene(at)));
}

// Pixels in the colours of the series' line and area (the chart's background aside) in the
// columns from left to right, above the row just over the area's base.
int seriesPixels(TrackChart& chart, const QImage& image, const ChartStyle& style, int left,
                 int right)
{
    std::set<QRgb> colours;
    for (const QColor& c : {style.lineColor, style.patternColor, style.patternBackColor})
        colours.insert(c.rgb());
    colours.erase(chart.chart()->backgroundBrush().color().rgb());
    const int baseRow = pixelOf(chart, 0, areaBase(chart)).y();
    int pixels = 0;
    for (int x = std::max(left, 0); x <= std::min(right, image.width() - 1); ++x)
        for (int y = 0; y < baseRow - 1; ++y)
            pixels += colours.count(image.pixel(x, y) | 0xFF000000u) > 0;
    return pixels;
}

// Every gap of the log is empty from the record before it to the record after it; every run
// between gaps is drawn.
void expectGapsEmpty(TrackChart& chart, const QImage& image, const ChartStyle& style,
                     const std::vector<LogRun>& runs, const std::vector<bool>& gapAfter)
{
    const double base = areaBase(chart);
    for (size_t i = 0; i < runs.size(); ++i) {
        const LogRun& r = runs[i];
        const QDateTime end = r.start.addSecs(qint64(r.records - 1) * r.stepSeconds);
        const int left = pixelOf(chart, dateTimeOf(r.start), base).x();
        const int right = pixelOf(chart, dateTimeOf(end), base).x();
        EXPECT_GT(seriesPixels(chart, image, style, left + 1, right - 1), 0) << "run " << i;
        if (i + 1 == runs.size())
            continue;
        const int next = pixelOf(chart, dateTimeOf(runs[i + 1].start), base).x();
        ASSERT_GT(next - right, 6) << "the gap after run " << i << " is too narrow to look at";
        const int between = seriesPixels(chart, image, style, right + 2, next - 2);
        if (gapAfter[i])
            EXPECT_EQ(between, 0) << "gap after run " << i;
        else
            EXPECT_GT(between, 0) << "pause after run " << i;
    }
}

TEST(TrackChart, NoLineOrAreaAcrossTheLogsGaps)
{
    const QDateTime may12(QDate(2009, 5, 12), QTime(8, 0));
    struct Case {
        const char* name;
        std::vector<LogRun> runs;
        std::vector<bool> gapAfter;
    };
    const Case cases[] = {
        {"four journeys over three days", fourJourneysOverThreeDays(), {true, true, true}},
        {"a pause of an hour within a journey",
         {{1, may12, 61, 60, 80, 90}, {1, may12.addSecs(2 * 3600), 61, 60, 70, 40}},
         {true}},
        {"a pause of 50 minutes within a journey, joined",
         {{1, may12, 61, 60, 80, 90}, {1, may12.addSecs(110 * 60), 61, 60, 70, 40}},
         {false}},
        {"thinned: a record a second, two journeys two hours apart",
         {{1, may12, 3600, 1, 0, 0, 80}, {2, may12.addSecs(3 * 3600), 3600, 1, 0, 0, 120}},
         {true}},
    };
    for (const Case& c : cases) {
        for (const ChartStyle& style : {speedChartStyle(), altitudeChartStyle()}) {
            SCOPED_TRACE(std::string(c.name) + ", " + style.title.toStdString());
            TrackChart chart;
            chart.applyStyle(style);
            chart.resize(800, 400);
            chart.show();
            AreaSeries& series = chart.series();
            series.BeginUpdate();
            series.Clear();
            const std::vector<Record> records = recordsOf(c.runs);
            for (const Record& r : records) {
                series.SetJourney(r.journey);
                series.AddXY(dateTimeOf(r.time), r.value);
            }
            series.EndUpdate();
            settle();
            if (records.size() > 1000) { // the thinning is at work
                ASSERT_LT(chart.drawnPointCount(), static_cast<int>(records.size()) / 2);
            }
            expectGapsEmpty(chart, picture(chart), style, c.runs, c.gapAfter);
        }
    }
}

// Answers that there is no connection: the map command builds the page and the charts only.
class Offline : public ConnectionCheck {
public:
    bool systemReportsConnection() override { return false; }
};

TEST_F(MainWindowTest, SavedChartsLeaveTheLogsGapsEmpty)
{
    ConnectionCheck::install(std::make_unique<Offline>());
    start();
    const QDateTime may12(QDate(2009, 5, 12), QTime(8, 0));
    struct Case {
        const char* name;
        std::vector<LogRun> runs;
    };
    const Case cases[] = {
        {"four journeys over three days", fourJourneysOverThreeDays()},
        // Only the journey field tells the gap here.
        {"two journeys 50 minutes apart",
         {{7, may12, 61, 60, 50, 90}, {8, may12.addSecs(110 * 60), 61, 60, 10, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray log;
        for (const Record& r : recordsOf(c.runs))
            log += QString("%1,121.5,E,25.0,N,%2,%3.00,2,%4,,,\r\n")
                       .arg(r.time.toString("yyyy/MM/dd HH:mm:ss"))
                       .arg(r.value * 10)
                       .arg(r.value)
                       .arg(r.journey)
                       .toLatin1();
        openLog(log);
        FrmMain->ButtonGMap->click();
        struct Chart {
            QPushButton* button;
            QAction* saveAs;
            TrackChart* chart;
            ChartStyle style;
            const char* file;
        };
        const Chart charts[] = {
            {FrmMain->ButtonSpeed, FrmMain->Saveas1, FrmMain->ChartSpeed, speedChartStyle(),
             "Speed.bmp"},
            {FrmMain->ButtonAltitude, FrmMain->Saveas2, FrmMain->ChartAltitude,
             altitudeChartStyle(), "Altitude.bmp"},
        };
        for (const Chart& chart : charts) {
            SCOPED_TRACE(chart.file);
            chart.button->click();
            settle();
            settle();
            ASSERT_EQ(chart.chart->series().count(), c.runs.size() * 61);
            prompter_->files.push_back(m_dir.path() + "/" + chart.file);
            chart.saveAs->trigger();
            const QImage saved(m_dir.path() + "/" + chart.file, "BMP");
            ASSERT_EQ(saved.size(), chart.chart->size());
            expectGapsEmpty(*chart.chart, saved, chart.style, c.runs,
                            std::vector<bool>(c.runs.size() - 1, true));
        }
    }
    ConnectionCheck::install(nullptr);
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
