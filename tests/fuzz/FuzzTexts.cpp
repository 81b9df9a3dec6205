// The date and number texts of the log and the golf course: reading never fails hard, and what
// is read is written so that it reads back to itself.
#include "CoordinateText.h"
#include "DateTime.h"
#include "FuzzScratch.h"
#include "JvCsvParse.h"
#include "NumberText.h"

#include <cmath>
#include <cstring>
#include <string_view>

using namespace corvanta;
using corvanta::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const TDateTime t = ParseCsvDateTime(text); t != 0)
        check(ParseCsvDateTime(formatLogDateTime(t)) == t);
    ParseCsvDate(text);
    ParseCsvTime(text);
    TryStrToInt(text);

    double v = 0;
    if (TryFilteredTextToFloat(text, v)) {
        const std::string written = floatToStr(v);
        double back = 0;
        check(TryFilteredTextToFloat(written, back));
        check(floatToStr(back) == written);
    }
    if (const auto c = golf::parseCoordinate(std::string(text)))
        check(std::isfinite(*c));

    // Any eight bytes as a date-time, formatted with the rest as the pattern.
    if (size >= 8) {
        TDateTime any;
        std::memcpy(&any, data, 8);
        formatDateTime(text.substr(8), any);
        formatIsoDateTime(addHours(any, static_cast<int8_t>(data[0])));
    }
    return 0;
}
