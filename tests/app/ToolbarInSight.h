#pragma once
// The toolbar as the user finds it at the window's fixed size, measured in the font in use.
#include "mainForm.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

namespace corvanta::test {

// Every visible toolbar button lies whole in the window and in the visible part of its row,
// side by side, with its caption whole on a line under its glyph, inside the button's frame.
// Returns where the last button ends.
inline int expectToolbarInSight(const TFrmMain* window)
{
    const auto* row = window->sPanel3->findChild<QScrollArea*>();
    EXPECT_TRUE(row);
    if (!row)
        return 0;
    EXPECT_EQ(row->horizontalScrollBar()->maximum(), 0); // nothing to scroll to
    const QRect rowShown(row->viewport()->mapTo(window, QPoint(0, 0)), row->viewport()->size());
    int previousRight = -1;
    for (const QPushButton* b :
         {window->ButtonDownload, window->ButtonOpenFile, window->ButtonSaveFile, window->ButtonPOI,
          window->ButtonKMZ, window->ButtonGolf}) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_FALSE(b->text().isEmpty());
        const QRect r(b->mapTo(window, QPoint(0, 0)), b->size());
        EXPECT_TRUE(window->rect().contains(r)) << r.right() << " of " << window->width();
        EXPECT_TRUE(rowShown.contains(r)) << r.right() << " of " << rowShown.right();
        EXPECT_GT(r.left(), previousRight);
        previousRight = r.right();

        EXPECT_EQ(b->iconSize(), QSize(32, 32));
        QStyleOptionButton option;
        option.initFrom(b);
        const QRect content = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
        const QFontMetrics metrics(b->font());
        EXPECT_LE(metrics.horizontalAdvance(b->text()), content.width()) << b->text().toStdString();
        EXPECT_LE(b->iconSize().height() + metrics.height(), content.height());
    }
    return previousRight + 1;
}

} // namespace corvanta::test
