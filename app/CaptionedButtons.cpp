/*
 * GlyphButton sizes and paints a push button whose caption stands either beside its glyph, where
 * QPushButton's own sizing and painting serve, or centred on a line under it. ButtonRow is a
 * frameless scroll area around a horizontal layout of such buttons. Widths grow to fit captions.
 * Heights keep to the design height, but the minimum may shrink to what glyph and caption need,
 * and ButtonRow adds the scroll bar's height to that minimum.
 */
#include "CaptionedButtons.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace corvanta {

namespace {

constexpr int kCaptionGap = 2; // between a glyph and the caption under it

} // namespace

GlyphButton::GlyphButton(QSize designSize, QWidget* parent, CaptionPlace place)
    : QPushButton(parent)
    , m_designSize(designSize)
    , m_place(place)
{
    // Fixed horizontally, so a layout gives exactly the sizeHint width; the maximum height stops a
    // layout from stretching the button above its design height.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setMaximumHeight(designSize.height());
}

QSize GlyphButton::captionedSize() const
{
    if (!captionUnder())
        return QPushButton::sizeHint();
    QStyleOptionButton option;
    initStyleOption(&option);
    const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text());
    // The content is as wide as the wider of glyph and caption and as high as both plus the gap: a
    // 32x32 glyph over a 50x14 caption gives 50x48, before the style adds its frame and padding.
    const QSize content(std::max(iconSize().width(), caption.width()),
                        iconSize().height() + kCaptionGap + caption.height());
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

QSize GlyphButton::sizeHint() const
{
    // Without a caption the size is exactly the design size, whatever the place.
    if (text().isEmpty())
        return m_designSize;
    return {std::max(m_designSize.width(), captionedSize().width()), m_designSize.height()};
}

QSize GlyphButton::minimumSizeHint() const
{
    // The minimum height is whichever is smaller, the design height or what glyph and caption
    // need, so a ButtonRow can take height away for its scroll bar.
    return {sizeHint().width(), std::min(m_designSize.height(), captionedSize().height())};
}

void GlyphButton::paintEvent(QPaintEvent* event)
{
    if (!captionUnder()) {
        QPushButton::paintEvent(event);
        return;
    }
    // The glyph and caption are taken out of the option so that the style draws only the frame and
    // look, and they are then drawn by hand.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    const QIcon glyph = option.icon;
    // The style draws the button without its content: frame, default look and focus.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QSize captionSize = option.fontMetrics.size(Qt::TextShowMnemonic, caption);
    const int glyphHeight = option.iconSize.height();
    // Centres the glyph, gap and caption block in the content rectangle: 60 high with a 32 glyph
    // and a 14 caption gives (60-32-2-14)/2 = 6. A block taller than the content starts at its top
    // rather than above it.
    const int top =
        content.top() +
        std::max(0, (content.height() - glyphHeight - kCaptionGap - captionSize.height()) / 2);
    const QIcon::Mode mode = !isEnabled()                                     ? QIcon::Disabled
                             : option.state.testFlag(QStyle::State_MouseOver) ? QIcon::Active
                                                                              : QIcon::Normal;
    painter.drawItemPixmap(QRect(content.left(), top, content.width(), glyphHeight),
                           Qt::AlignCenter,
                           glyph.pixmap(option.iconSize, devicePixelRatio(), mode,
                                        isChecked() ? QIcon::On : QIcon::Off));
    int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic;
    // Follows the style's rule on underlining shortcut letters.
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    // The caption's rectangle starts just under the glyph, with the gap between them.
    painter.drawItemText(QRect(content.left(), top + glyphHeight + kCaptionGap, content.width(),
                               captionSize.height()),
                         flags, option.palette, isEnabled(), caption, QPalette::ButtonText);
}

ButtonRow::ButtonRow(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // The inner widget is resized with the viewport, so the buttons spread out when there is room
    // and scroll only when their row is wider.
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
    // The preferred height is the buttons' own, with no room kept for the scroll bar.
    return {QScrollArea::sizeHint().width(), widget()->sizeHint().height()};
}

QSize ButtonRow::minimumSizeHint() const
{
    // The scroll bar's height is added to the buttons' minimum, so a row that scrolls still shows
    // each glyph and caption whole.
    return {QScrollArea::minimumSizeHint().width(),
            widget()->minimumSizeHint().height() + horizontalScrollBar()->sizeHint().height()};
}

} // namespace corvanta
