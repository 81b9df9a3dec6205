#pragma once
// What the CSV data set's fuzz targets compare: its columns and every value of every row, as
// text, doubles bit for bit.
#include "JvCsvData.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace corvanta::fuzz {

// The separators a data set is used with; every one is read and written the same way.
constexpr char kCsvSeparators[] = {',', ';', '\t', '|', ' ', ':', '.'};

inline char csvSeparator(uint8_t choice)
{
    return kCsvSeparators[choice % std::size(kCsvSeparators)];
}

inline std::string valueText(const std::optional<CsvValue>& v)
{
    if (!v)
        return "null";
    if (const auto* s = std::get_if<std::string>(&*v))
        return "'" + *s + "'";
    if (const auto* i = std::get_if<int32_t>(&*v))
        return std::to_string(*i);
    if (const auto* b = std::get_if<bool>(&*v))
        return *b ? "true" : "false";
    char text[64];
    std::snprintf(text, sizeof text, "%a", std::get<double>(*v));
    return text;
}

// The columns (name, type letter, size, position) and the rows' values.
inline std::string snapshot(TJvCsvDataSet& ds)
{
    std::string all;
    for (const CsvColumn& c : ds.Columns())
        all += c.def.name + ":" + c.def.letter + std::to_string(c.def.size) + "@" +
               std::to_string(c.position) + "\x1f";
    for (int row = 0; row < ds.CsvRecordCount(); ++row) {
        ds.SetRowNumber(row);
        all += "\x1e";
        for (const CsvColumn& c : ds.Columns())
            all += valueText(ds.ReadFieldValue(c.def.name)) + "\x1f";
    }
    return all;
}

} // namespace corvanta::fuzz
