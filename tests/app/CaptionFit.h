#pragma once
// Whether a toolbar button's caption has a whole line under its glyph, inside the button's frame,
// measured in the button's font.
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

namespace corvanta::test {

inline void expectCaptionWholeUnderGlyph(const QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const QRect content =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QFontMetrics metrics(button->font());
    EXPECT_LE(metrics.horizontalAdvance(button->text()), content.width())
        << button->text().toStdString();
    EXPECT_LE(button->iconSize().height() + metrics.height(), content.height())
        << button->text().toStdString();
}

} // namespace corvanta::test
