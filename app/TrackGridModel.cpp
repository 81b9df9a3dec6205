/*
 * Presents a TrackTable as a Qt table model, one row per record, with columns in the fixed order
 * of columnFields. setTable registers the model as the table's observer, and the destructor or a
 * new table undoes that registration. The row count is cached in m_rows and refreshed only by
 * reset, which tableReset queues on the event loop. Until that reset runs, data must check each
 * row against the table's live record count. Rows whose record names a photograph get a coloured
 * background.
 */
#include "TrackGridModel.h"

#include "DisplayText.h"

#include <QBrush>
#include <QColor>
#include <QMetaObject>

namespace corvanta {

TrackGridModel::TrackGridModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

TrackGridModel::~TrackGridModel()
{
    if (m_table)
        m_table->setObserver(nullptr);
}

void TrackGridModel::setTable(TrackTable* table)
{
    // Setting the same table again does nothing, not even a reset.
    if (table == m_table)
        return;
    // The old table must stop notifying this model before the pointer moves on.
    if (m_table)
        m_table->setObserver(nullptr);
    m_table = table;
    if (m_table)
        m_table->setObserver(this);
    reset();
}

const std::array<TrackField, TrackFieldCount>& TrackGridModel::columnFields()
{
    static const std::array<TrackField, TrackFieldCount> fields = {
        GPS_DATETIME, LONGITUDE, EW,       LATITUDE, NS,   ALTITUDE,
        SPEED,        PATH,      FILENAME, RESERVED, MODE, JOURNEY_INDEX};
    return fields;
}

int TrackGridModel::columnOf(TrackField field)
{
    const auto& fields = columnFields();
    // A linear search over the fields; a field not among them gives -1.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == field)
            return static_cast<int>(i);
    }
    return -1;
}

int TrackGridModel::columnWidth(int column)
{
    // Widths by column position, in columnFields order: EW (column 2) and RESERVED (column 9) get
    // 0, as does any column out of range.
    static const std::array<int, TrackFieldCount> widths = {120, 100, 0,  100, 64, 64,
                                                            64,  64,  64, 0,   64, 64};
    return column >= 0 && column < TrackFieldCount ? widths[static_cast<size_t>(column)] : 0;
}

int TrackGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TrackGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TrackFieldCount;
}

bool namesPhotograph(const TrackRecord& record)
{
    // Only whitespace counts as blank, so a file name of spaces alone does not mark the row.
    return !QString::fromStdString(record.fileName()).trimmed().isEmpty();
}

QVariant TrackGridModel::data(const QModelIndex& index, int role) const
{
    // The view may have shrunk since the last reset, which is still on its way.
    if (!m_table || !m_table->active() || !index.isValid() || index.row() >= m_table->recordCount())
        return {};
    const TrackRecord& record = m_table->at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return corvanta::displayText(
            record.displayText(columnFields()[static_cast<size_t>(index.column())]));
    case Qt::BackgroundRole:
        if (namesPhotograph(record))
            return QBrush(QColor(0xFF, 0x00, 0xFF));
        return {};
    default:
        return {};
    }
}

QVariant TrackGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < TrackFieldCount) {
        const TrackField field = columnFields()[static_cast<size_t>(section)];
        // The time column is labelled by what it shows, not by its field name.
        return field == GPS_DATETIME ? QStringLiteral("DATETIME")
                                     : QString::fromLatin1(kTrackFieldNames[field]);
    }
    return QString(); // the indicator column carries no numbers
}

void TrackGridModel::tableReset()
{
    // Queued, so the reset runs after the table's notification has returned rather than inside it.
    QMetaObject::invokeMethod(this, &TrackGridModel::reset, Qt::QueuedConnection);
}

void TrackGridModel::reset()
{
    beginResetModel();
    // An absent or inactive table shows zero rows.
    m_rows = m_table && m_table->active() ? m_table->recordCount() : 0;
    endResetModel();
}

} // namespace corvanta
