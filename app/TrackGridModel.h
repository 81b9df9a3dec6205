#pragma once
// The data grid's model over the view of the in-memory table. Rows are read by view position,
// never through the table's shared cursor, which a worker may be walking at the same time.
#include "ClientDataSet.h"

#include <QAbstractTableModel>
#include <array>

namespace corvanta {

class TrackGridModel : public QAbstractTableModel, public TableObserver {
    Q_OBJECT
public:
    explicit TrackGridModel(QObject* parent = nullptr);
    ~TrackGridModel() override;

    void setTable(TrackTable* table);
    TrackTable* table() const { return m_table; }

    // The grid's columns in their order, each a field of the record.
    static const std::array<TrackField, TrackFieldCount>& columnFields();
    static int columnOf(TrackField field);
    // The design widths in pixels; 0 keeps the view's default width.
    static int columnWidth(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Called on whatever thread changed the table; the grid resets later on its own thread.
    void tableReset() override;

private:
    void reset();

    TrackTable* m_table = nullptr;
    int m_rows = 0; // the view's size when the grid was last reset
};

// True when the record names a photograph: such rows are drawn magenta.
bool namesPhotograph(const TrackRecord& record);

} // namespace corvanta
