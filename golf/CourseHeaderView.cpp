/*
 * Paints the course grid's horizontal header in two bands. The top band carries the hole caption,
 * and each of a hole's four sections paints only its own slice of it. The bottom band carries the
 * section's column caption. Sections are not clickable, so clicking a header does nothing.
 */
#include "CourseHeaderView.h"

#include "CourseGridModel.h"

#include <QPainter>

namespace corvanta::golf {

CourseHeaderView::CourseHeaderView(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(false);
    setDefaultAlignment(Qt::AlignCenter);
}

QSize CourseHeaderView::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    // The height is two text lines, one for each band, plus 12 pixels of padding.
    size.setHeight(2 * fontMetrics().height() + 12);
    return size;
}

void CourseHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!model())
        return;
    const int half = rect.height() / 2;
    const QRect top(rect.left(), rect.top(), rect.width(), half);
    const QRect bottom(rect.left(), rect.top() + half, rect.width(), rect.height() - half);

    // Every section of a hole draws its slice of the one centred hole header.
    const int first = logicalIndex - logicalIndex % 4;
    // Sections group in fours from 0, so section 6 belongs to sections 4 to 7. A short last hole
    // is cut off at the header's count.
    const int last = std::min(first + 3, count() - 1);
    const int left = sectionViewportPosition(first);
    // The hole rectangle spans all of the hole's sections in viewport coordinates. Text centred in
    // it therefore lands in the middle of the hole, not of this section.
    const int right = sectionViewportPosition(last) + sectionSize(last);
    const QRect holeRect(left, top.top(), right - left, half);
    const QString hole = plainHeaderText(
        model()
            ->headerData(logicalIndex, Qt::Horizontal, CourseGridModel::HoleMarkupRole)
            .toString());

    painter->save();
    painter->fillRect(rect, palette().button());
    painter->setPen(palette().mid().color());
    painter->drawLine(top.bottomLeft(), top.bottomRight());
    painter->drawLine(bottom.topRight(), bottom.bottomRight());
    // Only the hole's last section draws the right edge of the top band, so the hole caption reads
    // as one cell across four sections.
    if (logicalIndex == last)
        painter->drawLine(top.topRight(), top.bottomRight());
    painter->setPen(palette().buttonText().color());
    // Clipping to this section's band keeps the wide hole text from painting over neighbouring
    // sections, which draw their own slices of it.
    painter->setClipRect(top);
    painter->drawText(holeRect, Qt::AlignCenter, hole);
    painter->setClipRect(bottom);
    painter->drawText(bottom, Qt::AlignCenter,
                      model()->headerData(logicalIndex, Qt::Horizontal).toString());
    painter->restore();
}

} // namespace corvanta::golf
