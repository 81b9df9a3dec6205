/*
 * Presents a CourseGrid as a Qt table model whose indexes are shifted by FixedRows and
 * FixedColumns, so the grid's header rows and label column serve as view headers and never as
 * cells. Reads and edits go straight to the referenced grid, which the model does not own. After
 * any wholesale change to the grid, call gridReset so views fetch the counts and cells again.
 */
#include "CourseGridModel.h"

#include "DisplayText.h"

#include <QTextDocumentFragment>

namespace corvanta::golf {

CourseGridModel::CourseGridModel(CourseGrid& grid, QObject* parent)
    : QAbstractTableModel(parent)
    , m_grid(grid) {}

int CourseGridModel::rowCount(const QModelIndex& parent) const {
    // Clamped at zero, so a grid no larger than its fixed rows gives an empty model rather than a
    // negative count.
    return parent.isValid() ? 0 : std::max(m_grid.rowCount() - FixedRows, 0);
}

int CourseGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(m_grid.columnCount() - FixedColumns, 0);
}

QVariant CourseGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // The display and edit roles return the same text, so an editor opens on what the cell shows.
    return displayText(m_grid.cell(gridColumn(index), gridRow(index)));
}

bool CourseGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // A cell read from a file keeps its bytes unless the user really changed its text.
    const std::string& old = m_grid.cell(gridColumn(index), gridRow(index));
    m_grid.setCell(gridColumn(index), gridRow(index), storedBytes(value.toString(), old));
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags CourseGridModel::flags(const QModelIndex& index) const {
    // Every cell is editable; the fixed rows and the label column are not cells here, so editors
    // never reach them.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant CourseGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        const QString label = QString::fromStdString(m_grid.cell(0, section + FixedRows));
        return role == Qt::DisplayRole || role == HeaderMarkupRole ? QVariant(label) : QVariant();
    }
    const int column = section + FixedColumns;
    const QString markup = QString::fromStdString(m_grid.cell(column, 1));
    switch (role) {
    case Qt::DisplayRole:
        return plainHeaderText(markup);
    case HeaderMarkupRole:
        return markup;
    case HoleMarkupRole:
        // Row 0 holds each hole's header in the hole's first grid column. Holes run four columns
        // at a time from column 1, so this rounds down to that column: column 7 gives 7 - (6 % 4)
        // = 5.
        return QString::fromStdString(m_grid.cell(column - (column - 1) % 4, 0));
    default:
        return {};
    }
}

QModelIndex CourseGridModel::indexOf(int gridColumn, int gridRow) const {
    // The inverse of gridColumn and gridRow. A position inside the fixed area gives a negative row
    // or column, and therefore an invalid index.
    return index(gridRow - FixedRows, gridColumn - FixedColumns);
}

void CourseGridModel::gridReset() {
    // An empty reset pair is enough because the data lives in the grid; the views only need to
    // drop their cached counts and cells.
    beginResetModel();
    endResetModel();
}

QString plainHeaderText(const QString& markup) {
    // Parsing the markup as HTML strips the tags and decodes the entities; trimming then drops the
    // surrounding whitespace.
    return QTextDocumentFragment::fromHtml(markup).toPlainText().trimmed();
}

} // namespace corvanta::golf
