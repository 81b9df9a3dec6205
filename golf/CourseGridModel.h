#pragma once
// The editable cells of the course grid as an item model; the fixed header rows and the label
// column become the view's headers, so they stay in place while the cells scroll.
#include "CourseGrid.h"

#include <QAbstractTableModel>

namespace corvanta::golf {

class CourseGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The header's exact cell text (the grid's own markup), beside its plain display text.
    static constexpr int HeaderMarkupRole = Qt::UserRole + 1;
    static constexpr int HoleMarkupRole = Qt::UserRole + 2;

    explicit CourseGridModel(CourseGrid& grid, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Grid column and row of a model index, and back.
    static int gridColumn(const QModelIndex& index) { return index.column() + FixedColumns; }
    static int gridRow(const QModelIndex& index) { return index.row() + FixedRows; }
    QModelIndex indexOf(int gridColumn, int gridRow) const;

    // Tells the views that the grid changed as a whole (new course, file read).
    void gridReset();

private:
    CourseGrid& m_grid;
};

// The text a header's markup shows.
QString plainHeaderText(const QString& markup);

} // namespace corvanta::golf
