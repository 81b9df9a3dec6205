#include "class_NMEA.h"

#include "CheckedConvert.h"
#include "NumberText.h"
#include "OutputFile.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace corvanta {
namespace {

// 10 to the power of -decimals, as the rounding divides by it.
double negativePowerOfTen(int decimals)
{
    double p = 1;
    for (int i = 0; i < decimals; ++i)
        p *= 10;
    return 1 / p;
}

// "Rounded to n decimal places": divide by 10^-n, round halves to even, multiply.
double roundToDecimals(double value, int decimals)
{
    const double f = negativePowerOfTen(decimals);
    return roundHalfEven(value / f) * f;
}

void appendInteger(std::string& out, long long value)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

// The number text of a value in plain decimal notation (floatToPlainStr): NMEA readers take
// "2406E-6" for 2406 or refuse it. Whole values are written without the general formatter,
// which gives the same text for them.
void appendNumberText(std::string& out, double value)
{
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        appendInteger(out, truncOr<long long>(value, 0));
        return;
    }
    out += floatToPlainStr(value);
}

// The plain number text of roundToDecimals(value, decimals) (decimals 1 to 14). With k the
// rounded value times 10^decimals, a whole number, the text is k's digits with the point set in
// and trailing zeros dropped: the double k * 10^-decimals lies within a quarter unit of the 15th
// significant digit of that decimal, so floatToPlainStr gives exactly these digits. Values of 15
// digits and more go through floatToPlainStr.
void appendRoundedText(std::string& out, double value, int decimals)
{
    const double f = negativePowerOfTen(decimals);
    const double k = roundHalfEven(value / f);
    const double ak = std::fabs(k);
    if (k == 0) {
        out += '0';
        return;
    }
    if (!(ak < 1e15)) {
        out += floatToPlainStr(k * f);
        return;
    }
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, truncOr<long long>(ak, 0));
    const std::size_t len = static_cast<std::size_t>(r.ptr - digits);
    const std::size_t d = static_cast<std::size_t>(decimals);
    std::size_t end = len;
    std::size_t fracStart = len > d ? len - d : 0;
    while (end > fracStart && digits[end - 1] == '0')
        --end; // trailing zeros of the fraction
    if (k < 0)
        out += '-';
    if (len > d) {
        out.append(digits, len - d);
        if (end > len - d) {
            out += '.';
            out.append(digits + (len - d), end - (len - d));
        }
    } else {
        out += "0.";
        out.append(d - len, '0');
        out.append(digits, end);
    }
}

void appendTwoDigits(std::string& out, int part)
{
    if (part <= 9)
        out += '0';
    appendInteger(out, part);
}

template <class Out> void appendHexByte(Out& out, unsigned value)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    out.push_back(hex[(value >> 4) & 15]);
    out.push_back(hex[value & 15]);
}

unsigned checksumOf(std::string_view body)
{
    // Eight bytes at a time, then the bytes of the word folded together.
    const char* p = body.data();
    std::size_t n = body.size();
    std::uint64_t word = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        word ^= w;
    }
    unsigned sum = 0;
    for (; n > 0; ++p, --n)
        sum ^= static_cast<unsigned char>(*p);
    for (int i = 0; i < 8; ++i)
        sum ^= static_cast<unsigned>((word >> (8 * i)) & 0xFF);
    return sum;
}

// Plain decimal texts ("24.123456", "-0.5", "12") read exactly without the general parser: with
// at most 15 digits the digits form a whole number below 2^53 and a power of ten up to 10^22 is
// exact, so one division gives the correctly rounded value, the same as from_chars.
bool parsePlainDecimal(std::string_view t, double& value)
{
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::size_t i = 0;
    const bool negative = !t.empty() && t[0] == '-';
    if (negative)
        i = 1;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    bool point = false;
    bool any = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            any = true;
            if (mantissa == 0 && c == '0') {
                if (point)
                    ++fraction; // leading zeros count for the scale only
                continue;
            }
            if (++digits > 15)
                return false;
            mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
            if (point)
                ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!any || fraction > 22)
        return false;
    const double v = static_cast<double>(mantissa) / powers[fraction];
    value = negative ? -v : v;
    return true;
}

} // namespace

bool TNMEA::parseNumber(std::string_view text, double& value)
{
    if (parsePlainDecimal(text, value))
        return true;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        i = 1;
    // A digit or the point must follow: no "inf", "nan", hexadecimal or second sign.
    if (i >= text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.'))
        return false;
    double v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data() + i, end, v);
    // Outside the range of a double (either way) counts as no number.
    if (r.ec != std::errc() || r.ptr != end)
        return false;
    value = negative ? -v : v;
    return true;
}

void TNMEA::appendCoordinate(std::string& out, std::string_view text, double& degree,
                             double& minutes, double& seconds)
{
    double v;
    if (!parseNumber(text, v))
        v = -9999;
    if (v == -9999) {
        out += '0';
        return;
    }
    const double deg = std::trunc(v);
    degree = deg;
    const double m = (v - deg) * 60;
    minutes = std::trunc(m);
    seconds = roundToDecimals((m - std::trunc(m)) * 60, 2);
    const double mr = roundToDecimals(m, 6);
    appendNumberText(out, deg);
    if (mr >= 0 && mr < 10)
        out += '0';
    appendRoundedText(out, m, 6);
}

void TNMEA::appendKnots(std::string& out, std::string_view text)
{
    double v;
    if (!parseNumber(text, v))
        v = 0;
    if (v == 0) {
        out += '0';
        return;
    }
    appendRoundedText(out, v / 1.852, 6);
}

std::string TNMEA::ConvertLatitude(std::string_view text)
{
    std::string out;
    appendCoordinate(out, cutToChars(text), LatitudeDegree, LatitudeMinutes, LatitudeSeconds);
    return out;
}

std::string TNMEA::ConvertLongitude(std::string_view text)
{
    std::string out;
    appendCoordinate(out, cutToChars(text), LongitudeDegree, LongitudeMinutes, LongitudeSeconds);
    return out;
}

std::string TNMEA::ConvertSpeedToKnots(std::string_view text)
{
    std::string out;
    appendKnots(out, cutToChars(text));
    return out;
}

std::string TNMEA::FormatNmeaDate(TDateTime value)
{
    const DateTimeParts p = decodeDateTime(value);
    std::string out;
    appendTwoDigits(out, p.day);
    appendTwoDigits(out, p.month);
    appendTwoDigits(out, p.year % 2000);
    return out;
}

std::string TNMEA::FormatNmeaTime(TDateTime value)
{
    const DateTimeParts p = decodeDateTime(value);
    std::string out;
    appendTwoDigits(out, p.hour);
    appendTwoDigits(out, p.minute);
    appendTwoDigits(out, p.second);
    return out;
}

std::string TNMEA::NmeaChecksum(std::string_view body)
{
    std::string out;
    appendHexByte(out, checksumOf(body));
    return out;
}

// The derived texts are at most 255 characters like every text of the writer; the number texts
// never come near that, but the rule is kept.
static void cutDerived(std::string& text)
{
    if (text.size() > ShortString::kMaxChars)
        text.resize(cutToChars(text).size());
}

void TNMEA::setLongitude(std::string_view value)
{
    m_longitude = value;
    m_nmeaLongitude.clear();
    appendCoordinate(m_nmeaLongitude, m_longitude, LongitudeDegree, LongitudeMinutes,
                     LongitudeSeconds);
    cutDerived(m_nmeaLongitude);
}

void TNMEA::setLatitude(std::string_view value)
{
    m_latitude = value;
    m_nmeaLatitude.clear();
    appendCoordinate(m_nmeaLatitude, m_latitude, LatitudeDegree, LatitudeMinutes, LatitudeSeconds);
    cutDerived(m_nmeaLatitude);
}

void TNMEA::setGPSDateTime(TDateTime value)
{
    m_dateTime = value;
    const DateTimeParts p = decodeDateTime(value);
    m_dateText.clear();
    appendTwoDigits(m_dateText, p.day);
    appendTwoDigits(m_dateText, p.month);
    appendTwoDigits(m_dateText, p.year % 2000);
    m_timeText.clear();
    appendTwoDigits(m_timeText, p.hour);
    appendTwoDigits(m_timeText, p.minute);
    appendTwoDigits(m_timeText, p.second);
}

void TNMEA::setSpeed(std::string_view value)
{
    m_speed = value;
    m_knotsText.clear();
    appendKnots(m_knotsText, m_speed);
    cutDerived(m_knotsText);
}

// A sentence is written in place: "$", the body, then endSentence() cuts the body to 255
// characters, adds "*" and its checksum, cuts the line to 255 characters and ends it.
void TNMEA::beginSentence()
{
    m_lineStart = m_lines.size();
    m_lines.put('$');
}

void TNMEA::endSentence()
{
    const std::size_t bodyStart = m_lineStart + 1;
    std::string_view body = m_lines.view().substr(bodyStart);
    if (body.size() > ShortString::kMaxChars) {
        m_lines.truncate(bodyStart + cutToChars(body).size());
        body = m_lines.view().substr(bodyStart);
    }
    const unsigned sum = checksumOf(body);
    m_lines.put('*');
    appendHexByte(m_lines, sum);
    const std::string_view line = m_lines.view().substr(m_lineStart);
    if (line.size() > ShortString::kMaxChars)
        m_lines.truncate(m_lineStart + cutToChars(line).size());
    m_lines.put("\r\n", 2);
    ++m_count;
}

void TNMEA::AppendSentences()
{
    OutputBuffer& o = m_lines;
    beginSentence();
    o.put("GPRMC,", 6);
    o.put(m_timeText);
    o.put(",A,", 3);
    o.put(m_nmeaLatitude);
    o.put(',');
    o.put(NS.view());
    o.put(',');
    o.put(m_nmeaLongitude);
    o.put(',');
    o.put(WE.view());
    o.put(',');
    o.put(m_knotsText);
    o.put(",0.000000,", 10);
    o.put(m_dateText);
    o.put(",,", 2);
    endSentence();

    beginSentence();
    o.put("GPGGA,", 6);
    o.put(m_timeText);
    o.put(',');
    o.put(m_nmeaLatitude);
    o.put(',');
    o.put(NS.view());
    o.put(',');
    o.put(m_nmeaLongitude);
    o.put(',');
    o.put(WE.view());
    o.put(",1,00,0.0,", 10);
    o.put(Altitude.view());
    o.put(",M,0.0,M,,", 10);
    endSentence();

    o.put(kGsaLine);
    o.put("\r\n", 2);
    ++m_count;
    o.flushIfFull();
}

std::string_view TNMEA::text() const
{
    if (m_lines.sink())
        throw std::logic_error("TNMEA: the lines of a streamed list are written out");
    return m_lines.view();
}

void TNMEA::saveToStream(std::ostream& out) const
{
    const std::string_view t = text();
    out.write(t.data(), static_cast<std::streamsize>(t.size()));
}

void TNMEA::SaveToFile(const std::string& fileName) const
{
    writeWholeFile(fileName, text());
}

void TNMEA::streamTo(std::ostream& out)
{
    if (m_lines.sink())
        throw std::logic_error("TNMEA: the list is already streamed");
    m_lines.setSink(&out);
    m_lines.flush();
}

void TNMEA::finish()
{
    if (!m_lines.sink())
        throw std::logic_error("TNMEA: finish() needs streamTo()");
    m_lines.flush();
    m_lines.sink()->flush();
}

} // namespace corvanta
