// The capture-time texts of photographs: read leniently by position or strictly for the labels,
// a text is a time, 0, or the one error each reading reports; a time read back from its own
// standard text is the same time.
#include "DateTime.h"
#include "ExifDateTime.h"
#include "FuzzScratch.h"

#include <stdexcept>
#include <string_view>

using namespace corvanta;
using corvanta::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        if (const TDateTime t = exifCaptureTime(text); t != 0) {
            const std::string standard = formatDateTime("yyyy:mm:dd hh:nn:ss", t);
            check(exifCaptureTime(standard) == t);
            check(colonDateTime(standard) == t);
        }
    } catch (const std::invalid_argument&) {
        // a date or time outside the calendar
    }
    try {
        const TDateTime t = colonDateTime(text);
        check(colonDateTime(formatDateTime("yyyy:mm:dd hh:nn:ss", t)) == t);
    } catch (const ConvertError&) {
    }
    return 0;
}
