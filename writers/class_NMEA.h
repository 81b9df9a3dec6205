#pragma once
// TNMEA: NMEA 0183 sentences as lines of text: per point a "GPRMC", a "GPGGA" and
// the fixed "GPGSA" line. Its coordinate converters are also used for the EXIF GPS write.
//
// The lines are kept as one text, each followed by CR LF, which is exactly what a save writes;
// or, after streamTo(out), they go to `out` as they are made and finish() flushes them.
#include "DateTime.h"
#include "OutputBuffer.h"
#include "ShortString.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace corvanta {

class TNMEA {
public:
    TNMEA() = default;
    TNMEA(const TNMEA&) = delete;
    TNMEA& operator=(const TNMEA&) = delete;

    // --- properties (setters with work store the derived text as well) ---
    const ShortString& Longitude() const { return m_longitude; }
    void setLongitude(std::string_view value); // also the NMEA longitude (ConvertLongitude)
    const ShortString& Latitude() const { return m_latitude; }
    void setLatitude(std::string_view value); // also the NMEA latitude (ConvertLatitude)
    ShortString Altitude;
    TDateTime GPSDateTime() const { return m_dateTime; }
    void setGPSDateTime(TDateTime value); // also the date and time texts
    const ShortString& Speed() const { return m_speed; }
    void setSpeed(std::string_view value); // also the knots text (ConvertSpeedToKnots)
    ShortString WE;
    ShortString NS;
    double LongitudeDegree = 0;
    double LongitudeMinutes = 0;
    double LongitudeSeconds = 0;
    double LatitudeDegree = 0;
    double LatitudeMinutes = 0;
    double LatitudeSeconds = 0;

    // The derived texts, as the setters last left them.
    const std::string& nmeaLongitude() const { return m_nmeaLongitude; }
    const std::string& nmeaLatitude() const { return m_nmeaLatitude; }
    const std::string& dateText() const { return m_dateText; }
    const std::string& timeText() const { return m_timeText; }
    const std::string& knotsText() const { return m_knotsText; }

    // --- operations ---
    // The NMEA "dddmm.mmmmmm" text of a decimal-degree text; sets the three Latitude numbers
    // (unchanged, and "0" returned, when the text is not a number or is -9999).
    std::string ConvertLatitude(std::string_view text);
    std::string ConvertLongitude(std::string_view text);
    // Kilometres per hour to knots, rounded to 6 decimals; "0" for 0 or a text that is no number.
    static std::string ConvertSpeedToKnots(std::string_view text);
    // "ddmmyy" (the year modulo 2000) and "hhmmss".
    static std::string FormatNmeaDate(TDateTime value);
    static std::string FormatNmeaTime(TDateTime value);
    // Exclusive or of the body's bytes as two upper-case hexadecimal digits.
    static std::string NmeaChecksum(std::string_view body);
    // Appends the GPRMC, GPGGA and GPGSA lines of the current point.
    void AppendSentences();

    static constexpr std::string_view kGsaLine = "$GPGSA,A,3,,,,,,,,,,,,,0.0,0.0,0.0*32";

    // --- the list of lines ---
    std::size_t count() const { return m_count; }
    // Every line followed by CR LF (not available once streamed).
    std::string_view text() const;
    // The list's own save: creates (replaces) the file through a temporary file renamed over
    // it (see OutputFile). Throws FileCreateError.
    void SaveToFile(const std::string& fileName) const;
    void saveToStream(std::ostream& out) const;
    void streamTo(std::ostream& out);
    void finish();

    // Reads a number: optional blanks around, an optional sign, digits with an optional "."
    // and fraction, an optional exponent. False for anything else.
    static bool parseNumber(std::string_view text, double& value);

private:
    void beginSentence();
    void endSentence();
    static void appendCoordinate(std::string& out, std::string_view text, double& degree,
                                 double& minutes, double& seconds);
    static void appendKnots(std::string& out, std::string_view text);

    ShortString m_longitude;
    ShortString m_latitude;
    TDateTime m_dateTime = 0;
    ShortString m_speed;
    // Derived texts (made short, never cut in practice: see cutDerived in the .cpp).
    std::string m_nmeaLongitude;
    std::string m_nmeaLatitude;
    std::string m_dateText;
    std::string m_timeText;
    std::string m_knotsText;

    OutputBuffer m_lines;
    std::size_t m_lineStart = 0;
    std::size_t m_count = 0;
};

} // namespace corvanta
