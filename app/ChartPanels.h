#pragma once
// The speed and altitude charts: an area chart over the view's records with date-time x values.
// The series keeps every point it is given; what it draws is reduced to the lowest and highest
// point of each pixel column, which keeps the shape of a million-point track and paints fast.
#include "MapTarget.h"

#include <QChartView>
#include <QColor>
#include <QPointF>
#include <QString>
#include <vector>

class QAreaSeries;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace corvanta {

struct ChartStyle {
    QString title;
    QColor background; // invalid: the window's own colour
    QColor seriesColor;
    QColor patternColor, patternBackColor;
    QColor lineColor;
    bool areaFromZero = false; // else from the bottom of the axis
};
ChartStyle speedChartStyle();
ChartStyle altitudeChartStyle();

class TrackChart;

// The data of one area series: every point, in the order given (ascending x).
class AreaSeries : public ChartSeriesTarget {
public:
    explicit AreaSeries(TrackChart& chart)
        : m_chart(chart)
    {
    }
    void BeginUpdate() override { ++m_updating; }
    void Clear() override;
    void Reserve(size_t count) override { m_points.reserve(count); }
    void AddXY(TDateTime x, int32_t y) override;
    void EndUpdate() override;
    void Repaint() override;

    bool updating() const { return m_updating > 0; }
    size_t count() const { return m_points.size(); }
    const QPointF& point(size_t i) const { return m_points[i]; }
    const std::vector<QPointF>& points() const { return m_points; }

private:
    TrackChart& m_chart;
    std::vector<QPointF> m_points;
    int m_updating = 0;
};

class TrackChart : public QChartView {
    Q_OBJECT
public:
    explicit TrackChart(QWidget* parent = nullptr);
    void applyStyle(const ChartStyle& style);
    AreaSeries& series() { return m_data; }
    // The points drawn: at most two a pixel column of the plot area.
    int drawnPointCount() const;
    // The chart at its current size on white, as a Windows bitmap file.
    void saveBitmap(const QString& fileName);

    // The lowest and highest point of each of columns equal x slices, in their order.
    static QList<QPointF> reduced(const std::vector<QPointF>& points, int columns);

private:
    friend class AreaSeries;
    // Draws the data anew: one replace() of the drawn series, axes fitted to the data.
    void redraw();
    int columns() const;
    // As many time labels as the plot's width holds whole in the axis' format and font.
    void fitTimeLabels();

    AreaSeries m_data{*this};
    QLineSeries* m_upper;
    QLineSeries* m_lower;
    QAreaSeries* m_area;
    QDateTimeAxis* m_xAxis;
    QValueAxis* m_yAxis;
    bool m_fromZero = false;
    int m_drawnColumns = 0;
};

} // namespace corvanta
