#include "CaptionedButtons.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <algorithm>

namespace corvanta {

GlyphButton::GlyphButton(QSize designSize, QWidget* parent)
    : QPushButton(parent)
    , m_designSize(designSize)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setMaximumHeight(designSize.height());
}

QSize GlyphButton::sizeHint() const
{
    if (text().isEmpty())
        return m_designSize;
    return {std::max(m_designSize.width(), QPushButton::sizeHint().width()), m_designSize.height()};
}

QSize GlyphButton::minimumSizeHint() const
{
    const QSize own = QPushButton::sizeHint();
    return {sizeHint().width(), std::min(m_designSize.height(), own.height())};
}

ButtonRow::ButtonRow(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The panel's own background shows through.
    viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget(this);
    inner->setAutoFillBackground(false);
    m_row = new QHBoxLayout(inner);
    setWidget(inner);
}

QSize ButtonRow::sizeHint() const
{
    return {QScrollArea::sizeHint().width(), widget()->sizeHint().height()};
}

QSize ButtonRow::minimumSizeHint() const
{
    return {QScrollArea::minimumSizeHint().width(),
            widget()->minimumSizeHint().height() + horizontalScrollBar()->sizeHint().height()};
}

} // namespace corvanta
