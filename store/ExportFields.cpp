#include "ExportFields.h"

namespace corvanta {

std::string signedLatitudeText(const TrackRecord& r)
{
    std::string text = r.displayText(LATITUDE);
    return !text.empty() && r.ns() == "S" ? "-" + text : text;
}

std::string signedLongitudeText(const TrackRecord& r)
{
    std::string text = r.displayText(LONGITUDE);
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
