#pragma once
// The in-memory table: the records once, in ascending GPS_DATETIME order (equal times keep file
// order, records without a time first), a view rebuilt by one pass of a filter, a cursor over the
// view, bookmarks, and "controls off/on" for the observers (the grid) around long walks.
#include "TrackRecord.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace corvanta {

class TableObserver {
public:
    virtual ~TableObserver() = default;
    // The view or its records changed; called at once while controls are on, else once when
    // they are switched on again.
    virtual void tableReset() = 0;
};

class TrackTable {
public:
    using Bookmark = int64_t; // a record's identity; survives filtering and inserts
    static constexpr Bookmark kNoBookmark = -1;
    using Accept = std::function<bool(const TrackRecord&)>;

    void open(std::vector<TrackRecord> records);
    void close();
    bool active() const { return m_active; }

    int recordCount() const { return static_cast<int>(m_view.size()); } // records in the view
    int totalCount() const { return static_cast<int>(m_records.size()); }

    // Rebuilds the view: accept is asked once per record in time order; onAccepted, when given,
    // sees each accepted record at its turn. The cursor goes to the first record.
    void applyFilter(Accept accept, const std::function<void(const TrackRecord&)>& onAccepted = {});
    // The view of every record.
    void clearFilter();

    // Cursor over the view: position 0 .. recordCount() - 1; eof after next() past the last.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof || m_view.empty(); }
    bool bof() const { return m_bof || m_view.empty(); }
    int recNo() const { return m_view.empty() ? -1 : m_pos; } // 0-based
    void moveTo(int viewPosition);
    const TrackRecord& current() const;
    const TrackRecord& at(int viewPosition) const { return m_records[m_view[static_cast<size_t>(viewPosition)]]; }
    // Every record, by its position in time order (0 .. totalCount() - 1).
    const TrackRecord& inTimeOrder(int position) const
    {
        return m_records[m_order[static_cast<size_t>(position)]];
    }
    // Changes the current record through fn; its time may not change.
    void editCurrent(const std::function<void(TrackRecord&)>& fn);

    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark b) const { return b >= 0 && b < static_cast<Bookmark>(m_records.size()); }
    // Moves to the bookmarked record when the view holds it; false otherwise.
    bool gotoBookmark(Bookmark b);

    // Adds a record in time order (after records of the same time). It joins the view when the
    // view's filter accepts it; returns its view position or -1.
    int insert(TrackRecord record);

    // The identity of a record of this table (its bookmark).
    uint32_t identityOf(const TrackRecord& r) const { return static_cast<uint32_t>(&r - m_records.data()); }
    bool owns(const TrackRecord& r) const
    {
        return !m_records.empty() && std::greater_equal<const TrackRecord*>()(&r, m_records.data()) &&
               std::less<const TrackRecord*>()(&r, m_records.data() + m_records.size());
    }
    // Changes whenever records are loaded, dropped or edited in place; derived caches compare it.
    uint64_t generation() const { return m_generation; }

    // Switching controls off nests; observers hear of changes once, when the count returns to 0.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_controlsOff > 0; }
    void setObserver(TableObserver* observer) { m_observer = observer; }

private:
    void changed();
    static double sortKey(const TrackRecord& r);

    std::vector<TrackRecord> m_records; // by identity: file order, inserts appended
    std::vector<uint32_t> m_order;      // identities in time order
    std::vector<uint32_t> m_view;       // identities of the view, in time order
    Accept m_accept;
    bool m_active = false;
    int m_pos = 0;
    bool m_eof = true, m_bof = true;
    int m_controlsOff = 0;
    uint64_t m_generation = 0;
    TableObserver* m_observer = nullptr;
};

// Keeps a table's controls off for a scope, also when the scope ends with an exception.
class TableControlsOff {
public:
    explicit TableControlsOff(TrackTable& table)
        : m_table(table)
    {
        m_table.disableControls();
    }
    ~TableControlsOff() { m_table.enableControls(); }
    TableControlsOff(const TableControlsOff&) = delete;
    TableControlsOff& operator=(const TableControlsOff&) = delete;

private:
    TrackTable& m_table;
};

} // namespace corvanta
