#pragma once
// The two readings of an EXIF capture-time text ("2008:05:12 14:33:20"): the matching's lenient
// one, which takes the numbers by position, and the photo labels' strict one.
#include "DateTime.h"

#include <stdexcept>
#include <string_view>

namespace corvanta {

class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Exactly 19 characters; year, month, day, hour, minute and second taken from characters 1-4,
// 6-7, 9-10, 12-13, 15-16 and 18-19 whatever stands between them. 0 when a part is not a whole
// number or reads as -1; numbers outside the calendar throw std::invalid_argument.
TDateTime exifCaptureTime(std::string_view text);

// A date with ":" between year, month and day, then optionally a blank and a time with ":"
// between hours, minutes and (optional) seconds. Throws ConvertError
// "'%s' is not a valid date and time" for anything else.
TDateTime colonDateTime(std::string_view text);

} // namespace corvanta
