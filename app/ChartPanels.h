#pragma once
// The speed and altitude charts: an area chart over the view's records with date-time x values.
// The series keeps every point it is given; what it draws is reduced to the first, lowest,
// highest and last point of each pixel column, which paints a million-point track fast and draws
// the picture all the points would. Where the log has a gap (another journey begins, or an hour
// passes without a record) the line and its area end at the record before and begin again at the
// record after: a slope across the gap would show speeds and altitudes nobody logged.
#include "MapTarget.h"

#include <QChartView>
#include <QColor>
#include <QPointF>
#include <QString>
#include <span>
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

// Where the chart draws an x value (a date-time): the pixel column of its picture that a line
// without antialiasing puts it in (its coordinate cut to 1/64 pixel, then to the whole pixel).
struct PixelColumns {
    TDateTime firstX = 0;      // the left end of the axis
    double firstXPixel = 0;    // where it is drawn
    double pixelsPerMs = 1e-3; // the axis' scale in milliseconds, as the chart computes it
    int64_t of(TDateTime x) const;
};

// A pause between two records of one journey from which on the chart does not join them.
constexpr int64_t kLongestJoinedPauseMs = 3600 * 1000;

// The data of one area series: every point, in the order given (ascending x), and where the
// log's gaps fall among them.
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
    void SetJourney(int32_t journey) override { m_journey = journey; }
    void EndUpdate() override;
    void Repaint() override;

    bool updating() const { return m_updating > 0; }
    size_t count() const { return m_points.size(); }
    const QPointF& point(size_t i) const { return m_points[i]; }
    const std::vector<QPointF>& points() const { return m_points; }
    // The positions of the points that come after a gap, ascending.
    const std::vector<size_t>& gapEnds() const { return m_gapEnds; }

private:
    TrackChart& m_chart;
    std::vector<QPointF> m_points;
    std::vector<size_t> m_gapEnds;
    int32_t m_journey = 0;          // of the points added next
    int32_t m_lastPointJourney = 0; // of the last point added
    int m_updating = 0;
};

class TrackChart : public QChartView {
    Q_OBJECT
public:
    explicit TrackChart(QWidget* parent = nullptr);
    void applyStyle(const ChartStyle& style);
    AreaSeries& series() { return m_data; }
    // The points drawn: at most four a pixel column of the plot area, and two for each gap.
    int drawnPointCount() const;
    // The chart at its current size on white, as a Windows bitmap file.
    void saveBitmap(const QString& fileName);

    // Of each run of points in one column, the first, the lowest, the highest and the last, in
    // their order: the lines through them cover the pixels the lines through all would, and the
    // lines between columns are the same.
    static QList<QPointF> reduced(std::span<const QPointF> points, const PixelColumns& columns);
    // The line to draw: each run of points between gaps reduced, and at each gap the line taken
    // down to base under the last point before it and up again under the first after it, so that
    // the area between ends there as it does at the chart's ends.
    static QList<QPointF> drawnLine(const std::vector<QPointF>& points,
                                    const std::vector<size_t>& gapEnds, double base,
                                    const PixelColumns& columns);
    // The x value a date-time has on the axis (milliseconds).
    static qreal axisTime(TDateTime value);

private:
    friend class AreaSeries;
    // Draws the data anew: one replace() of the drawn series, axes fitted to the data.
    void redraw();
    // Where the data goes in the picture as the plot area stands now.
    PixelColumns pixelColumns() const;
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
    QRectF m_drawnPlot; // the plot area the drawn series was reduced for
};

} // namespace corvanta
