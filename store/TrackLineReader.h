#pragma once
// The track log's own lines on a short road: a line as the logger writes it (no double quotes,
// at most the twelve fields, nothing around a field's text that trimming would remove) becomes
// its record in one pass, with the same conversions as TJvCsvDataSet::ParseLine and the same
// record as a result. Any other line is left to ParseLine.
#include "DateTime.h"
#include "TrackRecord.h"

#include <string_view>

namespace corvanta {

class TrackLineReader {
public:
    // Fills r (a fresh record) from line and returns true, or returns false, r untouched, when
    // the line takes the general road.
    bool read(std::string_view line, TrackRecord& r);

private:
    TDateTime dateTime(std::string_view text);

    // The date of the last date-time read: a log's consecutive records nearly always share it.
    char m_dateText[10] = {};
    double m_date = 0;
};

} // namespace corvanta
