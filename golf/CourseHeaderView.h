#pragma once
// The course grid's two fixed header rows: each hole's header merged over its four columns above
// the column headers, all centred.
#include <QHeaderView>

namespace corvanta::golf {

class CourseHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit CourseHeaderView(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

} // namespace corvanta::golf
