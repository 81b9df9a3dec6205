/*
 * Builds the course grid's cell editors by column kind: a non-editable combo box of direction
 * items, or a line edit whose validator admits only number-like text. setEditorData fills
 * whichever editor createEditor made with the model's edit-role text, and setModelData writes that
 * editor's text back as it stands.
 */
#include "CourseCellDelegate.h"

#include "CourseGridModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace corvanta::golf {

QWidget* CourseCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const {
    const int column = CourseGridModel::gridColumn(index);
    if (editorKindFor(column) == CellEditorKind::DirectionList) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(false);
        for (const std::string& item : directionItemsFor(column))
            combo->addItem(QString::fromStdString(item));
        return combo;
    }
    auto* edit = new QLineEdit(parent);
    // Every part is optional, so partial entries such as "-", "." or "1e", and the empty text,
    // pass while typing; the expression is built once and shared by all editors.
    static const QRegularExpression number(
        QStringLiteral("[+-]?[0-9]*\\.?[0-9]*([eE][+-]?[0-9]*)?"));
    edit->setValidator(new QRegularExpressionValidator(number, edit));
    return edit;
}

void CourseCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A text the list does not offer (read from a file) stays unless the user picks another.
        int i = combo->findText(text, Qt::MatchExactly);
        // A cell holding "NE", for example, gets it inserted and selected at index 0.
        if (i < 0) {
            combo->insertItem(0, text);
            i = 0;
        }
        combo->setCurrentIndex(i);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
    }
}

void CourseCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        model->setData(index, combo->currentText(), Qt::EditRole);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

} // namespace corvanta::golf
