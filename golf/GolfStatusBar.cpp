#include "GolfStatusBar.h"

#include "CheckedConvert.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <cmath>
#include <limits>

namespace corvanta::golf {

// One panel's text, drawn as it stands (no markup: file names and port names are outside text)
// on one line.
class StatusPanel : public QFrame {
public:
    StatusPanel(Qt::TextElideMode elide, QWidget* parent)
        : QFrame(parent)
        , m_elide(elide)
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    const QString& text() const { return m_text; }
    void setText(const QString& text)
    {
        m_text = text;
        setAccessibleName(text);
        updateGeometry();
        refresh();
    }
    QString shownText() const
    {
        return fontMetrics().elidedText(m_text, m_elide, std::max(textRect().width(), 0));
    }
    // The whole text's width; a panel that may grow takes it while the window has room.
    QSize sizeHint() const override
    {
        // Rounded up: the cut is made against the text's exact width.
        const int text = truncOr<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text)),
                                      std::numeric_limits<int>::max() / 4);
        const int width = text + 2 * padding() + 2 * frameWidth();
        return {std::max(width, minimumWidth()), fontMetrics().height() + 2 * frameWidth()};
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         shownText());
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        refresh();
    }
    void changeEvent(QEvent* event) override
    {
        QFrame::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            updateGeometry();
            refresh();
        }
    }

private:
    // The room a framed label leaves on either side of its text.
    int padding() const { return fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2; }
    QRect textRect() const { return contentsRect().adjusted(padding(), 0, -padding(), 0); }
    void refresh()
    {
        const QString shown = shownText();
        setToolTip(shown == m_text ? QString() : m_text);
        update();
    }

    QString m_text;
    Qt::TextElideMode m_elide;
};

namespace {
// The panels that widen to their text; the file name's keeps its width and cuts in the middle.
constexpr int kCaptionPanel = 0;
constexpr int kStatusPanel = 2;
} // namespace

GolfStatusBar::GolfStatusBar(QProgressBar* progress, QWidget* parent)
    : QWidget(parent)
    , m_progress(progress) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A file name keeps its beginning and its end; a status text its beginning.
    const Qt::TextElideMode elide[] = {Qt::ElideRight, Qt::ElideMiddle, Qt::ElideRight,
                                       Qt::ElideRight};
    const int widths[] = {80, 600, 150, 50};
    for (int i = 0; i < 4; ++i) {
        auto* panel = new StatusPanel(elide[i], this);
        if (i == kCaptionPanel || i == kStatusPanel) {
            panel->setMinimumWidth(widths[i]);
            panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        } else {
            panel->setFixedWidth(widths[i]);
        }
        layout->addWidget(panel);
        m_panels << panel;
    }
    layout->addStretch();
    m_progress->setParent(m_panels[3]);
    m_progress->setTextVisible(false);
    m_panels[3]->installEventFilter(this);
}

QString GolfStatusBar::panelText(int panel) const {
    return m_panels.at(panel)->text();
}

void GolfStatusBar::setPanelText(int panel, const QString& text) {
    m_panels.at(panel)->setText(text);
}

QString GolfStatusBar::shownText(int panel) const {
    return m_panels.at(panel)->shownText();
}

QString GolfStatusBar::panelToolTip(int panel) const {
    return m_panels.at(panel)->toolTip();
}

int GolfStatusBar::panelWidth(int panel) const {
    return m_panels.at(panel)->width();
}

bool GolfStatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_panels[3] && event->type() == QEvent::Resize) {
        const QRect r = m_panels[3]->rect();
        m_progress->setGeometry(r.left(), r.top(), r.width() - 15, r.height());
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace corvanta::golf
