#pragma once
// The course grid's cell editors: a pick list for the direction columns, and elsewhere a number
// field that keeps the text exactly as typed (no locale, no reformatting).
#include <QStyledItemDelegate>

namespace corvanta::golf {

class CourseCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
};

} // namespace corvanta::golf
