#include "ChartPanels.h"

#include "CheckedConvert.h"
#include "OutputFile.h"

#include <QAreaSeries>
#include <QBuffer>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QImage>
#include <QImageWriter>
#include <QLineSeries>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace corvanta {
namespace {

// Two-colour 8 by 8 pattern of the area: diagonal lines of one colour on the other.
QBrush patternBrush(const QColor& colour, const QColor& back)
{
    QImage image(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixelColor(x, y, (x + y) % 4 == 0 ? back : colour);
    return QBrush(QPixmap::fromImage(image));
}

// At most this many time labels, however wide the chart; at least two, the ends.
constexpr int kMostTimeLabels = 6;
// Room a time label needs beyond its text: the axis' padding on both sides and a gap to the
// next label.
constexpr int kTimeLabelGap = 24;

const QString kDateFormat = QStringLiteral("yyyy/MM/dd");
// Labels within one day show the time of day, the date stands once under them; over several
// days each label shows month, day and time, and the first and last dates stand under them.
const QString kTimeOfDayFormat = QStringLiteral("HH:mm:ss");
const QString kDaysFormat = QStringLiteral("MM/dd HH:mm");

// The axis shows local date-times; a log time is one already, so it is placed as such.
QDateTime axisDateTime(TDateTime value)
{
    const DateTimeParts p = decodeDateTime(value);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.msec));
}

constexpr double kMsPerDay = 86400000.0;

} // namespace

int64_t PixelColumns::of(TDateTime x) const
{
    // The chart places whole milliseconds; within one offset from UTC they are the date-time's
    // own (across a change of clock the columns of one side are off by the change).
    const double ms = std::round((x - firstX) * kMsPerDay);
    const double pixel = firstXPixel + ms * pixelsPerMs;
    return truncOr<int64_t>(pixel * 64, 0) >> 6;
}

qreal TrackChart::axisTime(TDateTime value)
{
    return static_cast<qreal>(axisDateTime(value).toMSecsSinceEpoch());
}

ChartStyle speedChartStyle()
{
    return {"Speed",
            QColor(Qt::white),
            QColor(Qt::yellow),
            QColor(Qt::yellow),
            QColor(Qt::white),
            QColor(0x00, 0x80, 0xFF),
            true};
}

ChartStyle altitudeChartStyle()
{
    return {"Altitude",
            QColor(),
            QColor(Qt::cyan),
            QColor(0x80, 0xFF, 0x80),
            QColor(0x80, 0xFF, 0x00),
            QColor(0x00, 0x80, 0x00),
            false};
}

void AreaSeries::Clear()
{
    std::vector<QPointF>().swap(m_points); // the memory of a larger view goes too
    m_gapEnds.clear();
    if (!updating())
        m_chart.redraw();
}

void AreaSeries::AddXY(TDateTime x, int32_t y)
{
    if (!m_points.empty()) {
        // Whole milliseconds, as the chart places them: an hour apart is exactly an hour.
        const double pauseMs = std::round((x - m_points.back().x()) * kMsPerDay);
        if (m_journey != m_lastPointJourney || pauseMs >= kLongestJoinedPauseMs)
            m_gapEnds.push_back(m_points.size());
    }
    m_points.emplace_back(x, y);
    m_lastPointJourney = m_journey;
    if (!updating())
        m_chart.redraw();
}

void AreaSeries::EndUpdate()
{
    if (m_updating > 0 && --m_updating == 0)
        m_chart.redraw();
}

void AreaSeries::Repaint()
{
    m_chart.viewport()->update();
}

TrackChart::TrackChart(QWidget* parent)
    : QChartView(parent)
    , m_upper(new QLineSeries(this))
    , m_lower(new QLineSeries(this))
    , m_area(new QAreaSeries(m_upper, m_lower))
    , m_xAxis(new QDateTimeAxis)
    , m_yAxis(new QValueAxis)
{
    QChart* c = chart();
    c->legend()->hide();
    c->addSeries(m_area);
    m_xAxis->setFormat(kTimeOfDayFormat);
    m_yAxis->setLabelFormat("%i");
    c->addAxis(m_xAxis, Qt::AlignBottom);
    c->addAxis(m_yAxis, Qt::AlignLeft);
    m_area->attachAxis(m_xAxis);
    m_area->attachAxis(m_yAxis);
    m_area->setPointsVisible(false);
    m_area->setPointLabelsVisible(false);
    setRubberBand(QChartView::NoRubberBand);
    setRenderHint(QPainter::Antialiasing, false);
    // A plot area that moved or changed its width asks for a new reduction, once the layout has
    // settled, and its width for as many time labels as it holds.
    connect(c, &QChart::plotAreaChanged, this, [this] {
        fitTimeLabels();
        if (!m_data.updating() && chart()->plotArea() != m_drawnPlot)
            QTimer::singleShot(0, this, [this] {
                if (!m_data.updating() && chart()->plotArea() != m_drawnPlot)
                    redraw();
            });
    });
    redraw();
}

void TrackChart::applyStyle(const ChartStyle& style)
{
    QChart* c = chart();
    c->setTitle(style.title);
    c->setBackgroundBrush(style.background.isValid() ? QBrush(style.background)
                                                     : palette().window());
    m_area->setColor(style.seriesColor);
    m_area->setBrush(patternBrush(style.patternColor, style.patternBackColor));
    m_area->setPen(QPen(style.lineColor, 1));
    m_fromZero = style.areaFromZero;
    redraw();
}

int TrackChart::columns() const
{
    const int plot = truncOr<int>(chart()->plotArea().width(), 0);
    return std::max(plot > 0 ? plot : width(), 1);
}

int TrackChart::drawnPointCount() const
{
    return static_cast<int>(m_upper->count());
}

QList<QPointF> TrackChart::reduced(std::span<const QPointF> points, const PixelColumns& columns)
{
    QList<QPointF> out;
    size_t i = 0;
    while (i < points.size()) {
        const int64_t column = columns.of(points[i].x());
        const size_t first = i;
        size_t lo = i, hi = i;
        for (++i; i < points.size() && columns.of(points[i].x()) == column; ++i) {
            if (points[i].y() < points[lo].y())
                lo = i;
            if (points[i].y() > points[hi].y())
                hi = i;
        }
        size_t kept[] = {first, lo, hi, i - 1};
        std::sort(std::begin(kept), std::end(kept));
        for (size_t k = 0; k < std::size(kept); ++k)
            if (k == 0 || kept[k] != kept[k - 1])
                out.append(points[kept[k]]);
    }
    return out;
}

QList<QPointF> TrackChart::drawnLine(const std::vector<QPointF>& points,
                                     const std::vector<size_t>& gapEnds, double base,
                                     const PixelColumns& columns)
{
    QList<QPointF> line;
    size_t begin = 0;
    for (size_t gap = 0; gap <= gapEnds.size(); ++gap) {
        const size_t end = gap < gapEnds.size() ? gapEnds[gap] : points.size();
        if (begin > 0) {
            line.append({points[begin - 1].x(), base});
            line.append({points[begin].x(), base});
        }
        line.append(reduced(std::span(points).subspan(begin, end - begin), columns));
        begin = end;
    }
    return line;
}

PixelColumns TrackChart::pixelColumns() const
{
    PixelColumns columns;
    const QRectF plot = chart()->plotArea();
    columns.firstX = m_data.points().empty() ? 0 : m_data.points().front().x();
    columns.firstXPixel = viewportTransform().map(chart()->mapToScene(plot.topLeft())).x();
    const qreal span = m_xAxis->max().toMSecsSinceEpoch() - m_xAxis->min().toMSecsSinceEpoch();
    columns.pixelsPerMs = span > 0 ? plot.width() / span : 0;
    return columns;
}

void TrackChart::redraw()
{
    const std::vector<QPointF>& points = m_data.points();
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
    if (!points.empty()) {
        xMin = points.front().x();
        xMax = points.back().x();
        const auto [lo, hi] =
            std::minmax_element(points.begin(), points.end(),
                                [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        yMin = m_fromZero ? std::min(0.0, lo->y()) : lo->y();
        yMax = hi->y();
    }
    if (xMax <= xMin)
        xMax = xMin + 1.0 / 1440; // one minute: a single time still gets an axis
    if (yMax <= yMin)
        yMax = yMin + 1;
    m_yAxis->setRange(yMin, yMax);
    m_yAxis->applyNiceNumbers();
    // An empty chart has no times and no values to label; made-up ones would read as data.
    m_xAxis->setLabelsVisible(!points.empty());
    m_yAxis->setLabelsVisible(!points.empty());

    m_xAxis->setRange(axisDateTime(xMin), axisDateTime(xMax));
    const QDate firstDay = axisDateTime(xMin).date(), lastDay = axisDateTime(xMax).date();
    m_xAxis->setFormat(firstDay == lastDay ? kTimeOfDayFormat : kDaysFormat);
    if (points.empty())
        m_xAxis->setTitleText({});
    else if (firstDay == lastDay)
        m_xAxis->setTitleText(firstDay.toString(kDateFormat));
    else
        m_xAxis->setTitleText(firstDay.toString(kDateFormat) + " - " +
                              lastDay.toString(kDateFormat));
    fitTimeLabels();

    const double base = m_fromZero ? 0.0 : m_yAxis->min();
    m_lower->replace(QList<QPointF>{{axisTime(xMin), base}, {axisTime(xMax), base}});
    m_drawnPlot = chart()->plotArea();
    QList<QPointF> drawn = drawnLine(points, m_data.gapEnds(), base, pixelColumns());
    for (QPointF& p : drawn)
        p.setX(axisTime(p.x()));
    m_upper->replace(drawn);
}

void TrackChart::fitTimeLabels()
{
    const QFontMetrics metrics(m_xAxis->labelsFont());
    const QString widest =
        QDateTime(QDate(2000, 12, 28), QTime(20, 58, 58)).toString(m_xAxis->format());
    const int room = metrics.horizontalAdvance(widest) + kTimeLabelGap;
    const int labels = std::clamp(columns() / room, 2, kMostTimeLabels);
    if (m_xAxis->tickCount() != labels)
        m_xAxis->setTickCount(labels);
}

void TrackChart::saveBitmap(const QString& fileName)
{
    QImage image(size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    render(&painter);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image))
        throw FileCreateError(fileName.toStdString(), writer.errorString().toStdString());
    writeWholeFile(fileName.toStdString(), std::string_view(bytes.constData(), bytes.size()));
}

} // namespace corvanta
