#include "GolfStatusBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace corvanta::golf {

GolfStatusBar::GolfStatusBar(QProgressBar* progress, QWidget* parent)
    : QWidget(parent)
    , m_progress(progress) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const int width : {80, 600, 150, 50}) {
        auto* panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setFixedWidth(width);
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
