#pragma once
// One row of the track log and of the in-memory table, with a null mark per field. Kept compact
// (a million of them are loaded at once): the three long texts, nearly always empty, live
// behind one pointer.
#include "DateTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace corvanta {

enum TrackField : int {
    GPS_DATETIME,
    LONGITUDE,
    EW,
    LATITUDE,
    NS,
    ALTITUDE,
    SPEED,
    MODE,
    JOURNEY_INDEX,
    PATH,
    FILENAME,
    RESERVED,
    TrackFieldCount
};

// Field names in file order.
extern const char* const kTrackFieldNames[TrackFieldCount];
constexpr size_t kLongTextSize = 256;

class TrackRecord {
public:
    TrackRecord() = default;
    TrackRecord(const TrackRecord& other);
    TrackRecord& operator=(const TrackRecord& other);
    TrackRecord(TrackRecord&&) noexcept = default;
    TrackRecord& operator=(TrackRecord&&) noexcept = default;

    // A null number reads as 0; isNull tells them apart. A text is null exactly when empty.
    bool isNull(TrackField field) const;
    void setNull(TrackField field);

    TDateTime gpsDateTime() const { return m_dateTime; }
    double longitude() const { return m_longitude; }
    double latitude() const { return m_latitude; }
    double speed() const { return m_speed; }
    int32_t altitude() const { return m_altitude; }
    int32_t mode() const { return m_mode; }
    int32_t journeyIndex() const { return m_journeyIndex; }
    std::string_view ew() const { return {m_ew.bytes, m_ew.size}; }
    std::string_view ns() const { return {m_ns.bytes, m_ns.size}; }
    const std::string& path() const;
    const std::string& fileName() const;
    const std::string& reserved() const;

    void setGpsDateTime(TDateTime v) { setNumber(GPS_DATETIME, m_dateTime, v); }
    void setLongitude(double v) { setNumber(LONGITUDE, m_longitude, v); }
    void setLatitude(double v) { setNumber(LATITUDE, m_latitude, v); }
    void setSpeed(double v) { setNumber(SPEED, m_speed, v); }
    void setAltitude(int32_t v) { setNumber(ALTITUDE, m_altitude, v); }
    void setMode(int32_t v) { setNumber(MODE, m_mode, v); }
    void setJourneyIndex(int32_t v) { setNumber(JOURNEY_INDEX, m_journeyIndex, v); }
    // Texts are cut to their field's size in characters (1 for EW and NS, 256 for the others).
    void setEw(std::string_view v);
    void setNs(std::string_view v);
    void setPath(std::string_view v);
    void setFileName(std::string_view v);
    void setReserved(std::string_view v);
    // The field as a text for the grid: empty when null, else the number text.
    std::string displayText(TrackField field) const;

private:
    struct LongTexts {
        std::string path, fileName, reserved;
    };
    template <typename T> void setNumber(TrackField f, T& slot, T v)
    {
        slot = v;
        m_nulls = static_cast<uint16_t>(m_nulls & ~(1u << f));
    }
    std::string& longText(int which);
    struct ShortText;
    static void setShort(ShortText& slot, std::string_view v);

    double m_dateTime = 0, m_longitude = 0, m_latitude = 0, m_speed = 0;
    int32_t m_altitude = 0, m_mode = 0, m_journeyIndex = 0;
    // One character: up to four bytes of UTF-8, or one byte of anything else (a NUL included).
    struct ShortText {
        char bytes[4] = {};
        uint8_t size = 0;
    };
    ShortText m_ew, m_ns;
    uint16_t m_nulls = (1u << GPS_DATETIME) | (1u << LONGITUDE) | (1u << LATITUDE) |
                       (1u << ALTITUDE) | (1u << SPEED) | (1u << MODE) | (1u << JOURNEY_INDEX);
    std::unique_ptr<LongTexts> m_texts;
};

// The first n characters of a text: a well-formed UTF-8 sequence is one character, and so is
// every byte that is not part of one.
std::string_view leftChars(std::string_view text, size_t n);

} // namespace corvanta
