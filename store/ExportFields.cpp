/*
 * Turns a track record's fields into export text: appendFieldText picks the writer by field, with
 * floats through the plain or grid formatter, integers through to_chars, the hemisphere letters as
 * stored and anything else through displayText. appendSignedText builds on it to put "-" before a
 * southern latitude or western longitude, and the three string-returning helpers run these on a
 * fresh buffer. ViewWalkGuard takes the table's bookmark and switches its controls off when built,
 * and on destruction goes back to the bookmark, or to the first record when that fails.
 */
#include "ExportFields.h"

#include "NumberText.h"

#include <charconv>

namespace corvanta {

void appendFieldText(std::string& out, const TrackRecord& r, TrackField field, NumberForm form)
{
    if (r.isNull(field))
        return;
    const auto appendFloat = form == NumberForm::Plain ? appendFloatToPlainStr : appendFloatToStr;
    const auto appendInteger = [&out](int32_t v) {
        char buf[16];
        // Sixteen bytes hold any int32_t (at most eleven characters, as in "-2147483648"), so
        // to_chars always succeeds and its ptr marks the end of the digits.
        out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    };
    switch (field) {
    case LONGITUDE:
        return appendFloat(out, r.longitude());
    case LATITUDE:
        return appendFloat(out, r.latitude());
    case SPEED:
        return appendFloat(out, r.speed());
    case ALTITUDE:
        return appendInteger(r.altitude());
    case MODE:
        return appendInteger(r.mode());
    case JOURNEY_INDEX:
        return appendInteger(r.journeyIndex());
    case EW:
        out += r.ew();
        return;
    case NS:
        out += r.ns();
        return;
    default:
        out += r.displayText(field);
    }
}

void appendSignedText(std::string& out, const TrackRecord& r, TrackField field)
{
    const size_t start = out.size();
    appendFieldText(out, r, field, NumberForm::Plain);
    const std::string_view letter = field == LATITUDE ? r.ns() : r.ew();
    // Comparing sizes keeps a field without a value from becoming a lone "-".
    if (out.size() > start && letter == (field == LATITUDE ? "S" : "W"))
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), '-');
}

std::string plainFieldText(const TrackRecord& r, TrackField field)
{
    std::string text;
    appendFieldText(text, r, field, NumberForm::Plain);
    return text;
}

std::string signedLatitudeText(const TrackRecord& r)
{
    std::string text;
    appendSignedText(text, r, LATITUDE);
    return text;
}

std::string signedLongitudeText(const TrackRecord& r)
{
    std::string text;
    appendSignedText(text, r, LONGITUDE);
    return text;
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
