// The CSV data set's key comparison and its searches.
#include "JvCsvData.h"

#include <cstring>

namespace corvanta {
namespace {

// Compares byte by byte as unsigned values, lower-casing each byte with tolower when asked. When
// one text is a prefix of the other, the shorter one sorts first: "ab" against "abc" gives -1.
int compareTexts(std::string_view a, std::string_view b, bool noCase)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (noCase) {
            ca = std::tolower(ca);
            cb = std::tolower(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// A prefix longer than the text never matches. Otherwise only the text's leading prefix.size()
// bytes are compared.
bool startsWith(std::string_view text, std::string_view prefix, bool noCase)
{
    return text.size() >= prefix.size() &&
           compareTexts(text.substr(0, prefix.size()), prefix, noCase) == 0;
}

// The field text of a row without copying it.
std::string_view rowField(const CsvRow& row, int position)
{
    CsvFieldStarts starts;
    starts.count = static_cast<int>(row.starts.size());
    // A position outside the row's fields gives an empty view rather than an error. The returned
    // view points into row.text, so it is valid only while that row is unchanged.
    if (position < 0 || position >= starts.count)
        return {};
    // Only the two starts that bound the field are needed.
    starts.start[static_cast<size_t>(position)] = row.starts[static_cast<size_t>(position)];
    if (position + 1 < starts.count)
        starts.start[static_cast<size_t>(position) + 1] =
            row.starts[static_cast<size_t>(position) + 1];
    return CsvFieldText(row.text, starts, position);
}

// Only int32, bool and double carry a number. Every other alternative reads as 0.
double asNumber(const CsvValue& v)
{
    if (const auto* i = std::get_if<int32_t>(&v))
        return *i;
    if (const auto* b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    return 0;
}

// A given value as the text and the number that a row's value is compared with.
void describe(const CsvValue& v, std::string& text, std::optional<double>& number,
              char decimalSeparator)
{
    // A string gets a number only when it parses and holds nothing but sign, digit, '.', exponent
    // and space characters. "1e3" gets 1000. "12,5" gets none, even with ',' as the separator,
    // because ',' is not in the set, so it can match only as text.
    if (const auto* s = std::get_if<std::string>(&v)) {
        text = *s;
        double d;
        if (TryFilteredTextToFloat(*s, d, decimalSeparator) &&
            s->find_first_not_of("+-.0123456789eE ") == std::string::npos)
            number = d;
    } else if (const auto* n = std::get_if<int32_t>(&v)) {
        number = *n;
        text = std::to_string(*n);
    } else if (const auto* d = std::get_if<double>(&v)) {
        number = *d;
        text = CsvFloatToStr(*d, decimalSeparator);
    } else {
        number = std::get<bool>(v) ? 1 : 0;
        text = std::get<bool>(v) ? "True" : "False";
    }
}

} // namespace

int TJvCsvDataSet::CompareKeyColumn(const CsvColumn& column, const CsvRow* a, const CsvRow* b) const
{
    if (!a || !b)
        named("InternalCompare. Nil value detected");
    const std::string_view ta = rowField(*a, column.position), tb = rowField(*b, column.position);
    // Number keys compare with a tolerance of 0.02: 1.00 against 1.015 gives diff -0.015 and
    // counts as equal. A text that does not parse counts as -99999.9, so two unparseable keys are
    // equal to each other.
    if (column.def.kind == CsvColumnKind::Number) {
        const double diff = FilteredTextToFloatDef(ta, -99999.9, m_decimalSeparator) -
                            FilteredTextToFloatDef(tb, -99999.9, m_decimalSeparator);
        return diff < -0.02 ? -1 : diff > 0.02 ? 1 : 0;
    }
    return compareTexts(ta, tb, CaseInsensitive);
}

int TJvCsvDataSet::InternalCompare(const CsvRow* a, const CsvRow* b) const
{
    if (!a || !b)
        named("InternalCompare. Nil value detected");
    // The first key column that differs decides the order. With no key columns every pair of rows
    // compares equal.
    for (int k : m_keyColumns) {
        if (k < 0 || k >= static_cast<int>(m_columns.size()))
            named("InternalCompare. Nil value detected");
        if (const int r = CompareKeyColumn(m_columns[static_cast<size_t>(k)], a, b))
            return r; // every key sorts ascending
    }
    return 0;
}

int TJvCsvDataSet::FindRowByKey(const CsvRow& record) const
{
    return findOtherRowByKey(record, -1);
}

// A linear scan in row order. skip leaves one index out, so a row can be checked against the
// others without finding itself. -1 skips nothing.
int TJvCsvDataSet::findOtherRowByKey(const CsvRow& record, int skip) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (static_cast<int>(i) != skip && InternalCompare(&m_rows[i], &record) == 0)
            return static_cast<int>(i);
    return -1;
}

bool TJvCsvDataSet::LocateRow(std::string_view fieldNames, const std::vector<CsvValue>& values,
                              const std::optional<CsvLocateOptions>& options)
{
    // Each value is wrapped as present, so this form never asks for a null field.
    return LocateRow(fieldNames, std::vector<std::optional<CsvValue>>(values.begin(), values.end()),
                     options);
}

bool TJvCsvDataSet::LocateRow(std::string_view fieldNames,
                              const std::vector<std::optional<CsvValue>>& values,
                              const std::optional<CsvLocateOptions>& options)
{
    if (!Active())
        return false;
    leaveEditing();
    // Names split on ',' whenever any comma is present, and on ';' otherwise.
    const char splitAt = fieldNames.find(',') != std::string_view::npos ? ',' : ';';
    std::vector<std::string_view> names = SplitPlain(fieldNames, splitAt);
    // Past 21 names the list is cut. If the values still number more than 21, the count check
    // below then fails and nothing is found.
    if (names.size() > 21)
        names.resize(21);
    if (names.empty() || names.size() != values.size() || names[0].empty())
        return false;

    // The given values are converted once to what each field's rows are compared with.
    struct Wanted {
        const CsvColumn* column;
        std::string text;
        std::optional<double> number;
        bool null = false;
    };
    std::vector<Wanted> wanted;
    for (size_t i = 0; i < names.size(); ++i) {
        if (FieldIndex(names[i]) < 0)
            named("Field '" + std::string(names[i]) + "' not found");
        // A null (absent) value is marked so that it matches rows whose field has no value, rather
        // than being described.
        Wanted w{&columnNamed(names[i]), {}, {}, !values[i]};
        if (values[i])
            describe(*values[i], w.text, w.number, m_decimalSeparator);
        if (w.column->position < 0)
            named("Physical location of CSV field " + w.column->def.name + " unknown");
        wanted.push_back(std::move(w));
    }

    const bool noCase = options && options->caseInsensitive;
    const bool partial = options && options->partialKey;
    // Reused across rows so dequoting a text field does not allocate each time. t may point into
    // it until the next dequote.
    std::string scratch;
    // An exact byte match always counts. Without options, nothing else does. With options, the
    // case and prefix flags decide, and options with neither flag set still require an exact
    // match.
    const auto textMatches = [&](std::string_view t, const std::string& given) {
        if (t == given)
            return true;
        return options &&
               (partial ? startsWith(t, given, noCase) : compareTexts(t, given, noCase) == 0);
    };
    const auto matches = [&](CsvRow& row, const Wanted& w) {
        const CsvFieldDefinition& def = w.column->def;
        if (w.null)
            return !valueOf(row, *w.column, true);
        // This path reads the field text itself instead of calling valueOf, and it is taken only
        // when no hook is set, since a hook could change the text.
        if (def.letter == '$' && !OnGetFieldData) {
            // The common case without a copy of the text.
            std::string_view t = rowField(row, w.column->position);
            if (t.size() >= 2 && t.front() == '"' && t.back() == '"') {
                scratch = DequoteText(t, EnquoteBackslash);
                t = scratch;
            }
            // A text no longer in bytes than the field's size is within it in characters too.
            const auto limit =
                static_cast<size_t>(std::min(def.size, static_cast<int>(kCsvTextCapacity)));
            return textMatches(t.size() > limit ? leftChars(t, limit) : t, w.text);
        }
        const auto v = valueOf(row, *w.column, true);
        if (!v)
            return false;
        if (const auto* s = std::get_if<std::string>(&*v))
            return textMatches(*s, w.text);
        // A non-text value matches only a given value that had a number, by exact equality after
        // both sides are read as doubles.
        return w.number && asNumber(*v) == *w.number;
    };
    // The first matching row in row order wins, and the cursor moves there. When nothing matches,
    // the cursor stays where it was after leaving editing.
    for (size_t r = 0; r < m_rows.size(); ++r) {
        bool all = true;
        for (const Wanted& w : wanted)
            if (!(all = matches(m_rows[r], w)))
                break;
        if (all) {
            SetRowNumber(static_cast<int>(r));
            return true;
        }
    }
    return false;
}

} // namespace corvanta
