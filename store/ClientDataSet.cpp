/*
 * TrackTable keeps records in m_records, where a record's index is its identity and its bookmark.
 * m_order holds every identity sorted by time, and m_view holds those that m_accept lets through,
 * in the same order. The cursor m_pos, with m_bof and m_eof, moves over m_view. Each change ends
 * in changed(), which tells the observer unless controls are off.
 */
#include "ClientDataSet.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace corvanta {

// Records without a time sort before all others. Using this one key everywhere keeps sorting,
// insert and gotoBookmark in the same order.
double TrackTable::sortKey(const TrackRecord& r)
{
    return r.isNull(GPS_DATETIME) ? -std::numeric_limits<double>::infinity() : r.gpsDateTime();
}

void TrackTable::open(std::vector<TrackRecord> records)
{
    // Identities are uint32_t indices, so further records could not be named.
    if (records.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("Too many records");
    m_records = std::move(records);
    // Written once each (a resize would write the million places twice).
    m_order.clear();
    m_order.reserve(m_records.size());
    for (uint32_t i = 0; i < m_records.size(); ++i)
        m_order.push_back(i);
    // With a stable sort, records of equal time keep their order in records; insert follows the
    // same rule by placing a new one after its equals.
    auto before = [this](uint32_t a, uint32_t b) {
        return sortKey(m_records[a]) < sortKey(m_records[b]);
    };
    // A log is nearly always in time order already.
    if (!std::is_sorted(m_order.begin(), m_order.end(), before))
        std::stable_sort(m_order.begin(), m_order.end(), before);
    m_view = m_order;
    m_accept = nullptr;
    m_active = true;
    ++m_generation;
    first();
    changed();
}

void TrackTable::close()
{
    m_records = {};
    m_order = {};
    m_view = {};
    m_accept = nullptr;
    m_active = false;
    ++m_generation;
    m_pos = 0;
    m_eof = m_bof = true;
    changed();
}

// Walks m_order, so the view stays in time order and onAccepted sees accepted records in that
// order. accept is kept so that insert filters new records the same way.
void TrackTable::applyFilter(Accept accept, const std::function<void(const TrackRecord&)>& onAccepted)
{
    m_view.clear();
    for (uint32_t id : m_order) {
        const TrackRecord& r = m_records[id];
        if (accept(r)) {
            m_view.push_back(id);
            if (onAccepted)
                onAccepted(r);
        }
    }
    m_accept = std::move(accept);
    first();
    changed();
}

void TrackTable::clearFilter()
{
    m_view = m_order;
    m_accept = nullptr;
    first();
    changed();
}

void TrackTable::first()
{
    m_pos = 0;
    m_bof = true;
    m_eof = m_view.empty();
}

void TrackTable::last()
{
    m_pos = m_view.empty() ? 0 : static_cast<int>(m_view.size()) - 1;
    m_bof = m_view.empty();
    m_eof = m_view.empty();
}

void TrackTable::next()
{
    m_bof = false;
    if (m_pos + 1 < recordCount())
        ++m_pos;
    else
        m_eof = true;
}

void TrackTable::prior()
{
    m_eof = false;
    if (m_pos > 0)
        --m_pos;
    else
        m_bof = true;
}

// A position outside the view leaves the cursor and its flags as they were.
void TrackTable::moveTo(int viewPosition)
{
    if (viewPosition < 0 || viewPosition >= recordCount())
        return;
    m_pos = viewPosition;
    m_bof = m_eof = false;
}

const TrackRecord& TrackTable::current() const
{
    if (m_view.empty())
        throw std::out_of_range("No records");
    return at(m_pos);
}

void TrackTable::editCurrent(const std::function<void(TrackRecord&)>& fn)
{
    if (m_view.empty())
        throw std::out_of_range("No records");
    TrackRecord& r = m_records[m_view[static_cast<size_t>(m_pos)]];
    const double key = sortKey(r);
    // The record is edited in place and counted before the check, so when the exception is thrown
    // fn's edits remain and changed() is not called. A moved time would break the order that the
    // searches rely on.
    fn(r);
    ++m_generation;
    if (sortKey(r) != key)
        throw std::logic_error("The time of a record cannot change in place");
    changed();
}

TrackTable::Bookmark TrackTable::bookmark() const
{
    return m_view.empty() ? kNoBookmark : m_view[static_cast<size_t>(m_pos)];
}

bool TrackTable::gotoBookmark(Bookmark b)
{
    if (!bookmarkValid(b))
        return false;
    const double key = sortKey(m_records[static_cast<size_t>(b)]);
    // The view is in time order: search the run of equal times for the identity.
    auto it = std::lower_bound(m_view.begin(), m_view.end(), key, [this](uint32_t id, double k) {
        return sortKey(m_records[id]) < k;
    });
    for (; it != m_view.end() && sortKey(m_records[*it]) == key; ++it) {
        if (*it == b) {
            moveTo(static_cast<int>(it - m_view.begin()));
            return true;
        }
    }
    return false;
}

int TrackTable::insert(TrackRecord record)
{
    const double key = sortKey(record);
    const auto id = static_cast<uint32_t>(m_records.size());
    m_records.push_back(std::move(record));
    auto later = [this](double k, uint32_t other) { return k < sortKey(m_records[other]); };
    m_order.insert(std::upper_bound(m_order.begin(), m_order.end(), key, later), id);
    int position = -1;
    // The return is the new record's place in the view, or -1 when the filter rejects it.
    if (!m_accept || m_accept(m_records[id])) {
        auto at = m_view.insert(std::upper_bound(m_view.begin(), m_view.end(), key, later), id);
        position = static_cast<int>(at - m_view.begin());
    }
    changed();
    return position;
}

void TrackTable::disableControls() { ++m_controlsOff; }

// Calls nest. Surplus enables are ignored, and the last one sends one tableReset whether or not
// anything changed meanwhile.
void TrackTable::enableControls()
{
    if (m_controlsOff == 0)
        return;
    if (--m_controlsOff == 0) {
        if (m_observer)
            m_observer->tableReset();
    }
}

void TrackTable::changed()
{
    if (m_controlsOff == 0 && m_observer)
        m_observer->tableReset();
}

} // namespace corvanta
