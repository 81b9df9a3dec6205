#include "ExportFields.h"

#include "NumberText.h"

namespace corvanta {

std::string plainFieldText(const TrackRecord& r, TrackField field)
{
    if (r.isNull(field))
        return {};
    switch (field) {
    case LONGITUDE:
        return floatToPlainStr(r.longitude());
    case LATITUDE:
        return floatToPlainStr(r.latitude());
    case SPEED:
        return floatToPlainStr(r.speed());
    default:
        return r.displayText(field);
    }
}

std::string signedLatitudeText(const TrackRecord& r)
{
    std::string text = plainFieldText(r, LATITUDE);
    return !text.empty() && r.ns() == "S" ? "-" + text : text;
}

std::string signedLongitudeText(const TrackRecord& r)
{
    std::string text = plainFieldText(r, LONGITUDE);
    return !text.empty() && r.ew() == "W" ? "-" + text : text;
}

ViewWalkGuard::ViewWalkGuard(TrackTable& table)
    : m_table(table)
    , m_bookmark(table.bookmark())
    , m_controlsOff(table)
{
}

ViewWalkGuard::~ViewWalkGuard()
{
    // Back on the record before the controls come on again (members end after this body).
    if (!m_table.gotoBookmark(m_bookmark))
        m_table.first();
}

} // namespace corvanta
