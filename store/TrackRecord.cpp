/*
 * Implements the compact track row. Each number carries a null bit in m_nulls, EW and NS hold one
 * character inline, and the long texts sit behind m_texts, which is created only on a non-empty
 * write. Text setters cut with leftChars, counting UTF-8 sequences as characters. Copying
 * duplicates the long texts.
 */
#include "TrackRecord.h"

#include "NumberText.h"

#include <cstring>

namespace corvanta {

const char* const kTrackFieldNames[TrackFieldCount] = {
    "GPS_DATETIME", "LONGITUDE",     "EW",   "LATITUDE", "NS",      "ALTITUDE", "SPEED",
    "MODE",         "JOURNEY_INDEX", "PATH", "FILENAME", "RESERVED"};

namespace {

// Shared empty string the text getters return by reference while m_texts is null.
const std::string& emptyText()
{
    static const std::string empty;
    return empty;
}

// The length of the well-formed UTF-8 sequence at the start of text, 0 when there is none.
size_t utf8SequenceLength(std::string_view text)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length;
    // Each lead byte narrows where its second byte may fall; later bytes need only be 0x80 to
    // 0xBF. text must not be empty, as byte(0) is read unchecked; leftChars only calls this inside
    // the text.
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        // Stray continuation bytes, the overlong leads 0xC0 and 0xC1, and 0xF5 and above start no
        // sequence.
        return 0;
    }
    // A sequence cut short by the text's end is invalid. Example: C3 A9 gives 2; C3 followed by 41
    // gives 0.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace

void TrackRecord::setShort(ShortText& slot, std::string_view v)
{
    // One character is at most four bytes, so it fits bytes[4]; clearing the slot first leaves no
    // stale bytes past the new size.
    const std::string_view c = leftChars(v, 1);
    slot = {};
    if (!c.empty()) // an empty view may point nowhere
        std::memcpy(slot.bytes, c.data(), c.size());
    slot.size = static_cast<uint8_t>(c.size());
}

std::string_view leftChars(std::string_view text, size_t n)
{
    size_t pos = 0;
    for (size_t count = 0; pos < text.size() && count < n; ++count)
        pos += std::max<size_t>(1, utf8SequenceLength(text.substr(pos)));
    return text.substr(0, pos);
}

// The unique_ptr cannot be copied, so the long texts are duplicated; a record without them gives a
// copy without them.
TrackRecord::TrackRecord(const TrackRecord& other)
    : m_dateTime(other.m_dateTime)
    , m_longitude(other.m_longitude)
    , m_latitude(other.m_latitude)
    , m_speed(other.m_speed)
    , m_altitude(other.m_altitude)
    , m_mode(other.m_mode)
    , m_journeyIndex(other.m_journeyIndex)
    , m_ew(other.m_ew)
    , m_ns(other.m_ns)
    , m_nulls(other.m_nulls)
    , m_texts(other.m_texts ? std::make_unique<LongTexts>(*other.m_texts) : nullptr)
{
}

TrackRecord& TrackRecord::operator=(const TrackRecord& other)
{
    if (this != &other) {
        TrackRecord copy(other);
        *this = std::move(copy);
    }
    return *this;
}

bool TrackRecord::isNull(TrackField field) const
{
    switch (field) {
    case EW:
        return m_ew.size == 0;
    case NS:
        return m_ns.size == 0;
    case PATH:
        return path().empty();
    case FILENAME:
        return fileName().empty();
    case RESERVED:
        return reserved().empty();
    default:
        // Number fields keep their null state in the bit of m_nulls at the field's own index.
        return (m_nulls >> field) & 1u;
    }
}

void TrackRecord::setNull(TrackField field)
{
    switch (field) {
    case GPS_DATETIME:
        m_dateTime = 0;
        break;
    case LONGITUDE:
        m_longitude = 0;
        break;
    case LATITUDE:
        m_latitude = 0;
        break;
    case SPEED:
        m_speed = 0;
        break;
    case ALTITUDE:
        m_altitude = 0;
        break;
    case MODE:
        m_mode = 0;
        break;
    case JOURNEY_INDEX:
        m_journeyIndex = 0;
        break;
    case EW:
        // Text fields have no null bit: emptying them makes them null, hence the return before the
        // bit is set.
        setEw({});
        return;
    case NS:
        setNs({});
        return;
    case PATH:
        setPath({});
        return;
    case FILENAME:
        setFileName({});
        return;
    case RESERVED:
        setReserved({});
        return;
    default:
        return;
    }
    m_nulls = static_cast<uint16_t>(m_nulls | (1u << field));
}

const std::string& TrackRecord::path() const
{
    return m_texts ? m_texts->path : emptyText();
}
const std::string& TrackRecord::fileName() const
{
    return m_texts ? m_texts->fileName : emptyText();
}
const std::string& TrackRecord::reserved() const
{
    return m_texts ? m_texts->reserved : emptyText();
}

void TrackRecord::setEw(std::string_view v)
{
    setShort(m_ew, v);
}
void TrackRecord::setNs(std::string_view v)
{
    setShort(m_ns, v);
}

std::string& TrackRecord::longText(int which)
{
    if (!m_texts)
        m_texts = std::make_unique<LongTexts>();
    return which == 0 ? m_texts->path : which == 1 ? m_texts->fileName : m_texts->reserved;
}

void TrackRecord::setPath(std::string_view v)
{
    // Clearing a record that has no long texts allocates nothing; once made, the long texts stay
    // even when all three become empty.
    if (!v.empty() || m_texts)
        longText(0) = std::string(leftChars(v, kLongTextSize));
}

void TrackRecord::setFileName(std::string_view v)
{
    if (!v.empty() || m_texts)
        longText(1) = std::string(leftChars(v, kLongTextSize));
}

void TrackRecord::setReserved(std::string_view v)
{
    if (!v.empty() || m_texts)
        longText(2) = std::string(leftChars(v, kLongTextSize));
}

std::string TrackRecord::displayText(TrackField field) const
{
    if (isNull(field))
        return {};
    switch (field) {
    case GPS_DATETIME:
        return formatLogDateTime(m_dateTime);
    case LONGITUDE:
        return floatToStr(m_longitude);
    case LATITUDE:
        return floatToStr(m_latitude);
    case SPEED:
        return floatToStr(m_speed);
    case ALTITUDE:
        return std::to_string(m_altitude);
    case MODE:
        return std::to_string(m_mode);
    case JOURNEY_INDEX:
        return std::to_string(m_journeyIndex);
    case EW:
        return std::string(ew());
    case NS:
        return std::string(ns());
    case PATH:
        return path();
    case FILENAME:
        return fileName();
    case RESERVED:
        return reserved();
    default:
        return {};
    }
}

} // namespace corvanta
