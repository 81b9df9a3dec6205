#include "TiffGpsAppender.h"

#include "TiffLayout.h"
#include "TiffStructureWalk.h"

#include <algorithm>
#include <optional>

namespace corvanta {
namespace {

using namespace tiff;

uint32_t fieldCount(const TiffField& field)
{
    return static_cast<uint32_t>(field.type == kRational ? field.words.size() / 2
                                                         : field.bytes.size());
}

std::string encodedValue(const TiffField& field, const ByteOrder& order)
{
    if (field.type != kRational)
        return field.bytes;
    std::string out;
    for (uint32_t word : field.words)
        out += order.bytes(word, 4);
    return out;
}

// The entry's count and value field for a value of `size` bytes; a longer value stands at
// valueOffset.
std::string entryBytes(const TiffField& field, const ByteOrder& order, const std::string& value,
                       uint32_t valueOffset)
{
    std::string raw =
        order.bytes(field.tag, 2) + order.bytes(field.type, 2) + order.bytes(fieldCount(field), 4);
    if (value.size() <= 4)
        return raw + value + std::string(4 - value.size(), '\0');
    return raw + order.bytes(valueOffset, 4);
}

std::string directoryBytes(const std::vector<Entry>& entries, const std::string& next,
                           const ByteOrder& order)
{
    std::string out = order.bytes(static_cast<uint32_t>(entries.size()), 2);
    for (const Entry& e : entries)
        out += e.raw;
    return out + next;
}

// Inserted before the first entry with a larger tag, so that sorted entries stay sorted.
void insertByTag(std::vector<Entry>& entries, Entry entry)
{
    const auto at = std::find_if(entries.begin(), entries.end(),
                                 [&](const Entry& e) { return e.tag > entry.tag; });
    entries.insert(at, std::move(entry));
}

// The block with the new values written where the GPS directory's own fields keep theirs; none
// when a field is missing, repeated, of another type or count, or its value's place is shared
// with the structure of the block.
std::optional<std::string> setInPlace(std::string_view tiff, const ByteOrder& order,
                                      const Directory& first, const Directory& gps,
                                      const std::vector<TiffField>& fields)
{
    std::string out(tiff);
    std::vector<std::pair<size_t, size_t>> taken = {
        {0, kHeaderSize}, {first.offset, first.end()}, {gps.offset, gps.end()}};
    for (const TiffField& field : fields) {
        const auto matches = [&](const Entry& e) { return e.tag == field.tag; };
        if (std::count_if(gps.entries.begin(), gps.entries.end(), matches) != 1)
            return std::nullopt;
        const size_t index = static_cast<size_t>(
            std::find_if(gps.entries.begin(), gps.entries.end(), matches) - gps.entries.begin());
        const std::string& raw = gps.entries[index].raw;
        if (order.u16(raw, 2) != field.type || order.u32(raw, 4) != fieldCount(field))
            return std::nullopt;
        const std::string value = encodedValue(field, order);
        const size_t valueField = gps.entryAt(index) + 8;
        if (value.size() <= 4) {
            out.replace(valueField, 4, value + std::string(4 - value.size(), '\0'));
            continue;
        }
        const size_t at = order.u32(tiff, valueField);
        if (at > tiff.size() || tiff.size() - at < value.size())
            return std::nullopt;
        for (const auto& [start, end] : taken) {
            if (at < end && start < at + value.size())
                return std::nullopt;
        }
        taken.emplace_back(at, at + value.size());
        out.replace(at, value.size(), value);
    }
    return out;
}

// The block with a new GPS directory (and, without a GPS entry in `first`, a copy of `first`
// with one) at its end.
std::string appended(std::string_view tiff, const ByteOrder& order, const Directory& first,
                     std::optional<size_t> pointerIndex, const std::optional<Directory>& gps,
                     const std::vector<TiffField>& fields)
{
    std::string out(tiff);
    if (out.size() % 2 != 0) // directories and values start on a word boundary
        out.push_back('\0');
    const size_t firstCopy = out.size();
    const size_t gpsOffset =
        pointerIndex ? firstCopy : firstCopy + 2 + (first.entries.size() + 1) * kEntrySize + 4;

    std::vector<Entry> entries;
    if (gps) {
        for (const Entry& e : gps->entries) {
            if (std::none_of(fields.begin(), fields.end(),
                             [&](const TiffField& f) { return f.tag == e.tag; }))
                entries.push_back(e);
        }
    }
    const size_t valuesStart = gpsOffset + 2 + (entries.size() + fields.size()) * kEntrySize + 4;
    std::string values;
    for (const TiffField& field : fields) {
        const std::string value = encodedValue(field, order);
        const auto valueOffset = static_cast<uint32_t>(valuesStart + values.size());
        if (value.size() > 4) {
            values += value;
            if (values.size() % 2 != 0)
                values.push_back('\0');
        }
        insertByTag(entries, {field.tag, entryBytes(field, order, value, valueOffset)});
    }

    if (pointerIndex) {
        order.put32(out, first.entryAt(*pointerIndex) + 8, static_cast<uint32_t>(gpsOffset));
    } else {
        std::vector<Entry> copy = first.entries;
        insertByTag(copy, {kGpsPointerTag, order.bytes(kGpsPointerTag, 2) + order.bytes(kLong, 2) +
                                               order.bytes(1, 4) +
                                               order.bytes(static_cast<uint32_t>(gpsOffset), 4)});
        out += directoryBytes(copy, first.next, order);
        order.put32(out, 4, static_cast<uint32_t>(firstCopy));
    }
    return out + directoryBytes(entries, order.bytes(0, 4), order) + values;
}

// The first directory's Make, as far as it is text; empty when it has none.
std::string makeOf(std::string_view tiff, const ByteOrder& order, const Directory& first)
{
    for (const Entry& e : first.entries) {
        if (e.tag != 0x010F || order.u16(e.raw, 2) != 2)
            continue;
        const size_t count = order.u32(e.raw, 4);
        const std::string_view text =
            count <= 4 ? std::string_view(e.raw).substr(8, count)
                       : tiff.substr(std::min<size_t>(order.u32(e.raw, 8), tiff.size()));
        return std::string(text.substr(0, std::min(count, text.find('\0'))));
    }
    return {};
}

// The block with the fields, its structure sound and walked.
TiffWithGps withFields(std::string_view tiff, const ByteOrder& order,
                       const std::vector<TiffField>& fields)
{
    TiffWithGps result;
    const auto first =
        readDirectory(tiff, order, order.u32(tiff, 4), "its first directory", result.problem);
    if (!first)
        return result;

    std::optional<size_t> pointerIndex;
    for (size_t i = 0; i < first->entries.size(); ++i) {
        if (first->entries[i].tag != kGpsPointerTag)
            continue;
        if (pointerIndex) {
            result.problem = "its first directory names more than one GPS directory";
            return result;
        }
        pointerIndex = i;
    }
    std::optional<Directory> gps;
    if (pointerIndex) {
        const std::string& raw = first->entries[*pointerIndex].raw;
        const uint16_t type = order.u16(raw, 2);
        if ((type != kLong && type != kIfd) || order.u32(raw, 4) != 1) {
            result.problem = "its GPS entry is no directory offset";
            return result;
        }
        gps = readDirectory(tiff, order, order.u32(raw, 8), "its GPS directory", result.problem);
        if (!gps)
            return result;
        if (auto inPlace = setInPlace(tiff, order, *first, *gps, fields)) {
            result.tiff = std::move(*inPlace);
            return result;
        }
    }
    result.tiff = appended(tiff, order, *first, pointerIndex, gps, fields);
    return result;
}

} // namespace

TiffWithGps tiffWithGps(std::string_view tiff, const std::vector<TiffField>& fields,
                        size_t following)
{
    TiffWithGps result;
    const bool little = tiff.substr(0, 4) == std::string_view("II*\0", 4);
    if (tiff.size() < kHeaderSize ||
        (!little && tiff.substr(0, 4) != std::string_view("MM\0*", 4))) {
        result.problem = "it does not start with a TIFF header";
        return result;
    }
    const ByteOrder order(little);
    result = withFields(tiff, order, fields);
    if (!result.problem.empty())
        return result;

    const BlockStructure walk = walkStructure(
        tiff, little,
        makeOf(tiff, order, *readDirectory(tiff, order, order.u32(tiff, 4), {}, result.problem)),
        order.u32(tiff, 4));
    if (walk.otherGps) {
        result = TiffWithGps();
        result.refusal = std::string("Besides its first directory, ") + walk.otherGps +
                         " names a GPS directory, from which other readers would still read the "
                         "old position";
        return result;
    }
    // The block grows at its end, and all that follows it in the file moves by as much: what
    // it names there must be named where it will stand.
    const size_t growth = result.tiff.size() - tiff.size();
    std::string moved(tiff);
    for (const auto& [at, word] : walk.offsets) {
        const ByteOrder wordOrder(word.little);
        const uint64_t value = wordOrder.u32(tiff, at);
        if (growth == 0 || word.base + value < tiff.size())
            continue;
        // Named past the end of the file, it names nothing a reader could find; where it would
        // then lead once the file grows, readers disagree.
        if (word.base + value - tiff.size() >= following) {
            result = TiffWithGps();
            result.problem = "it names data past the end of the file";
            return result;
        }
        if (value + growth > UINT32_MAX) {
            result = TiffWithGps();
            result.refusal = "Its EXIF block names data after it too far away to be named "
                             "where the GPS fields would move it";
            return result;
        }
        wordOrder.put32(moved, at, static_cast<uint32_t>(value + growth));
    }
    if (moved != tiff)
        result = withFields(moved, order, fields);
    if (!result.problem.empty() || result.tiff.size() < tiff.size()) {
        result.moved = std::move(moved);
        return result;
    }
    // A value stored over what the write changes would read otherwise: grown, the block names its
    // new directories from its header or from the entry that named the GPS directory; else the
    // GPS fields change where they stand. A value within the block is checked where it stands,
    // and the tag named; one that runs on past the block's end only this walk sees whole. An
    // offset that moves with what follows the block changes only the values that hold it as
    // theirs (the maker's note, a list of places).
    const bool grown = result.tiff.size() > tiff.size();
    // How many bytes the write changes, and how many a moved offset changes, before each place.
    std::vector<size_t> written(tiff.size() + 1, 0), movedBefore(tiff.size() + 1, 0);
    for (size_t i = 0; i < tiff.size(); ++i) {
        written[i + 1] = written[i] + (result.tiff[i] != moved[i] ? 1 : 0);
        movedBefore[i + 1] = movedBefore[i] + (moved[i] != tiff[i] ? 1 : 0);
    }
    for (const BlockStructure::StoredValue& value : walk.stored) {
        const size_t from = std::min(value.at, tiff.size());
        const bool pastEnd = value.size > tiff.size() - from;
        const size_t to = pastEnd ? tiff.size() : from + value.size;
        if (((grown || pastEnd) && written[to] != written[from]) ||
            (!value.holdsOffsets && movedBefore[to] != movedBefore[from])) {
            result = TiffWithGps();
            result.refusal = "Its EXIF block stores a value over bytes that the GPS fields "
                             "would change";
            return result;
        }
    }
    result.moved = std::move(moved);
    return result;
}

} // namespace corvanta
