// The speed and altitude charts as they are drawn.
#include "ChartPanels.h"
#include "DateTime.h"

#include <QChart>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <gtest/gtest.h>

using namespace corvanta;

namespace {

void settle()
{
    // The plot area settles, then the series is thinned for it (queued).
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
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
