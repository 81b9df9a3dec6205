#include "TiffGpsAppender.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace corvanta {
namespace {

constexpr uint16_t kGpsPointerTag = 0x8825;
constexpr uint16_t kLong = 4;
constexpr uint16_t kRational = 5;
constexpr uint16_t kIfd = 13;
constexpr size_t kHeaderSize = 8;
constexpr size_t kEntrySize = 12;

class ByteOrder {
public:
    explicit ByteOrder(bool little)
        : m_little(little)
    {
    }

    uint32_t get(std::string_view bytes, size_t at, size_t width) const
    {
        uint32_t value = 0;
        for (size_t i = 0; i < width; ++i) {
            const size_t from = m_little ? at + width - 1 - i : at + i;
            value = value << 8 | static_cast<unsigned char>(bytes[from]);
        }
        return value;
    }
    uint16_t u16(std::string_view bytes, size_t at) const
    {
        return static_cast<uint16_t>(get(bytes, at, 2));
    }
    uint32_t u32(std::string_view bytes, size_t at) const { return get(bytes, at, 4); }

    std::string bytes(uint32_t value, size_t width) const
    {
        std::string out(width, '\0');
        for (size_t i = 0; i < width; ++i) {
            const size_t to = m_little ? i : width - 1 - i;
            out[to] = static_cast<char>(value >> (8 * i) & 0xFF);
        }
        return out;
    }
    void put32(std::string& into, size_t at, uint32_t value) const
    {
        into.replace(at, 4, bytes(value, 4));
    }

private:
    bool m_little;
};

// A directory entry as the block holds it: its tag, its twelve bytes.
struct Entry {
    uint16_t tag = 0;
    std::string raw;
};

struct Directory {
    size_t offset = 0;
    std::vector<Entry> entries;
    std::string next; // the four bytes that link it to the next directory
    size_t end() const { return offset + 2 + entries.size() * kEntrySize + 4; }
    size_t entryAt(size_t index) const { return offset + 2 + index * kEntrySize; }
};

std::optional<Directory> readDirectory(std::string_view tiff, const ByteOrder& order,
                                       uint32_t offset, const std::string& what,
                                       std::string& problem)
{
    if (offset < kHeaderSize || offset > tiff.size() || tiff.size() - offset < 2) {
        problem = what + " lies outside it";
        return std::nullopt;
    }
    const size_t count = order.u16(tiff, offset);
    const size_t room = tiff.size() - offset - 2;
    if (room < 4 || (room - 4) / kEntrySize < count) {
        problem = what + " runs past its end";
        return std::nullopt;
    }
    Directory dir;
    dir.offset = offset;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = dir.entryAt(i);
        dir.entries.push_back({order.u16(tiff, at), std::string(tiff.substr(at, kEntrySize))});
    }
    dir.next = std::string(tiff.substr(dir.entryAt(count), 4));
    return dir;
}

// The width of one value of a TIFF type; 0 for a type no reader knows.
size_t typeWidth(uint16_t type)
{
    static const size_t widths[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < std::size(widths) ? widths[type] : 0;
}

// The directories the metadata library reads, by what their entries mean.
enum class DirKind {
    First,
    Chained, // after the first: the thumbnail's and any further one
    Exif,
    Gps,
    Interop,
    SubImage,
    Note, // a maker's note without entries that name other places
    Minolta,
    Pentax,
    Nikon,
    NikonPreview,
    Samsung,
    SamsungPreview,
    Sony,
    Olympus,
    OlympusSettings,
};

// Entries whose value says where a picture's data stands, its length held by another entry.
bool namesData(DirKind kind, uint16_t tag)
{
    switch (kind) {
    case DirKind::First:
    case DirKind::Chained:
    case DirKind::SubImage:
        return tag == 0x0111 || tag == 0x0144 || tag == 0x0201;
    case DirKind::Minolta:
        return tag == 0x0088;
    case DirKind::Pentax:
        return tag == 0x0004;
    case DirKind::NikonPreview:
    case DirKind::SamsungPreview:
        return tag == 0x0201;
    case DirKind::OlympusSettings:
        return tag == 0x0101;
    default:
        return false;
    }
}

// The directory an entry leads into, as the metadata library follows it.
std::optional<DirKind> subDirectory(DirKind kind, uint16_t tag)
{
    const std::map<std::pair<DirKind, uint16_t>, DirKind> subs = {
        {{DirKind::First, 0x8769}, DirKind::Exif},
        {{DirKind::First, kGpsPointerTag}, DirKind::Gps},
        {{DirKind::First, 0x014A}, DirKind::SubImage},
        {{DirKind::Chained, 0x014A}, DirKind::SubImage},
        {{DirKind::Exif, 0xA005}, DirKind::Interop},
        {{DirKind::Nikon, 0x0011}, DirKind::NikonPreview},
        {{DirKind::Samsung, 0x0035}, DirKind::SamsungPreview},
        {{DirKind::Sony, 0xB028}, DirKind::Minolta},
        {{DirKind::Olympus, 0x2020}, DirKind::OlympusSettings},
    };
    const auto it = subs.find({kind, tag});
    return it == subs.end() ? std::nullopt : std::optional(it->second);
}

// What the block says of its own GPS directory where a directory other than the first names
// one: readers that take that one would keep reading the old position.
const char* otherGpsHolder(DirKind kind, size_t chainIndex)
{
    switch (kind) {
    case DirKind::Chained:
        return chainIndex == 1 ? "its thumbnail's directory" : "a further directory of its chain";
    case DirKind::Exif:
        return "its Exif directory";
    case DirKind::Interop:
        return "its interoperability directory";
    case DirKind::SubImage:
        return "the directory of a further image in it";
    default:
        return nullptr;
    }
}

// How a maker's note lays out its directory, known by the bytes it starts with: where the
// directory starts in the note and what its offsets count from.
struct NoteLayout {
    std::string_view signature;
    size_t directoryAt;
    enum class Base { Tiff, Note, OwnHeader } base;
    bool littleEndian; // whatever the block's byte order (a note with its own header says its own)
    DirKind kind;
};

// The notes with a directory the metadata library decodes, as it decodes them.
const NoteLayout kNoteLayouts[] = {
    {{"SONY DSC \0\0\0", 12}, 12, NoteLayout::Base::Tiff, false, DirKind::Sony},
    {{"SONY CAM \0\0\0", 12}, 12, NoteLayout::Base::Tiff, false, DirKind::Sony},
    {{"SONY MOBILE\0", 12}, 12, NoteLayout::Base::Tiff, false, DirKind::Sony},
    {{"Panasonic\0\0\0", 12}, 12, NoteLayout::Base::Tiff, false, DirKind::Note},
    {{"AOC\0", 4}, 6, NoteLayout::Base::Tiff, false, DirKind::Pentax},
    {{"SIGMA\0\0\0", 8}, 10, NoteLayout::Base::Tiff, false, DirKind::Note},
    {{"FOVEON\0\0", 8}, 10, NoteLayout::Base::Tiff, false, DirKind::Note},
    {{"Nikon\0\2", 7}, 18, NoteLayout::Base::OwnHeader, false, DirKind::Nikon},
    {{"Nikon\0\1", 7}, 8, NoteLayout::Base::Tiff, false, DirKind::Note},
    {{"OM SYSTEM\0\0\0II", 14}, 16, NoteLayout::Base::Note, true, DirKind::Olympus},
    {{"OLYMPUS\0II", 10}, 12, NoteLayout::Base::Note, true, DirKind::Olympus},
    {{"OLYMP\0", 6}, 8, NoteLayout::Base::Tiff, false, DirKind::Note},
    {{"FUJIFILM", 8}, 12, NoteLayout::Base::Note, true, DirKind::Note},
};

// A note that is a bare directory with offsets from the TIFF header, known by the make.
std::optional<DirKind> bareNote(std::string_view make)
{
    const std::pair<std::string_view, DirKind> makes[] = {{"Canon", DirKind::Note},
                                                          {"SONY", DirKind::Sony},
                                                          {"SAMSUNG", DirKind::Samsung},
                                                          {"Minolta", DirKind::Minolta},
                                                          {"KONICA MINOLTA", DirKind::Minolta}};
    for (const auto& [prefix, kind] : makes) {
        if (make.substr(0, prefix.size()) == prefix)
            return kind;
    }
    return std::nullopt;
}

// A four-byte value in the block that says where other bytes stand: at base plus the value.
struct OffsetWord {
    size_t base = 0;
    bool little = true;
};

// The directories of a block walked as the metadata library walks them, maker's notes among
// them: every value that says where other bytes stand, and the first directory other than the
// first that names a GPS directory.
class StructureWalk {
public:
    StructureWalk(std::string_view tiff, bool little, std::string make)
        : m_tiff(tiff)
        , m_little(little)
        , m_make(std::move(make))
    {
    }

    std::map<size_t, OffsetWord> offsets; // by where the value stands
    const char* otherGps = nullptr;

    void walkChain(size_t first)
    {
        size_t offset = first;
        for (size_t index = 0; offset != 0; ++index) {
            const auto next =
                walk(offset, 0, m_little, index == 0 ? DirKind::First : DirKind::Chained, index);
            if (!next)
                return;
            offset = *next;
        }
    }

private:
    // The offset of the next directory in the chain; none when this one cannot be read or was.
    std::optional<size_t> walk(size_t offset, size_t base, bool little, DirKind kind,
                               size_t chainIndex = 0)
    {
        const ByteOrder order(little);
        if (!m_seen.insert(offset).second || offset > m_tiff.size() || m_tiff.size() - offset < 6)
            return std::nullopt;
        const size_t count = order.u16(m_tiff, offset);
        if ((m_tiff.size() - offset - 6) / kEntrySize < count)
            return std::nullopt;
        for (size_t i = 0; i < count; ++i) {
            const size_t at = offset + 2 + i * kEntrySize;
            const uint16_t tag = order.u16(m_tiff, at);
            const uint16_t type = order.u16(m_tiff, at + 2);
            const uint64_t values = order.u32(m_tiff, at + 4);
            const uint64_t size = values * typeWidth(type);
            if (size > 4)
                offsets[at + 8] = {base, little};
            if (tag == kGpsPointerTag && !otherGps)
                otherGps = otherGpsHolder(kind, chainIndex);
            const bool longs = type == kLong || type == kIfd;
            if (longs && namesData(kind, tag))
                places(at, base, little, values, true);
            if (const auto sub = subDirectory(kind, tag); sub && longs) {
                for (size_t where : places(at, base, little, values, false))
                    walk(where, base, little, *sub);
            }
            if (kind == DirKind::Exif && tag == 0x927C && size > 4)
                note(base + order.u32(m_tiff, at + 8), static_cast<size_t>(size));
        }
        return order.u32(m_tiff, offset + 2 + count * kEntrySize);
    }

    // The places an entry of offsets names: its value, or the values its value points at;
    // each noted as a value to keep pointing where it points when `keep`.
    std::vector<size_t> places(size_t at, size_t base, bool little, uint64_t values, bool keep)
    {
        const ByteOrder order(little);
        size_t first = at + 8;
        if (values > 1) {
            first = base + order.u32(m_tiff, at + 8);
            if (first > m_tiff.size() || (m_tiff.size() - first) / 4 < values)
                return {};
        }
        std::vector<size_t> found;
        for (size_t i = 0; i < values; ++i) {
            found.push_back(base + order.u32(m_tiff, first + 4 * i));
            if (keep)
                offsets[first + 4 * i] = {base, little};
        }
        return found;
    }

    void note(size_t at, size_t size)
    {
        if (at > m_tiff.size() || m_tiff.size() - at < size)
            return;
        const std::string_view bytes = m_tiff.substr(at, size);
        for (const NoteLayout& layout : kNoteLayouts) {
            if (bytes.substr(0, layout.signature.size()) != layout.signature)
                continue;
            if (size < layout.directoryAt)
                return;
            bool little = layout.littleEndian || m_little;
            size_t base = layout.base == NoteLayout::Base::Tiff ? 0 : at;
            size_t directory = layout.directoryAt;
            if (layout.signature == "FUJIFILM") {
                directory = ByteOrder(true).u32(bytes, 8);
            } else if (layout.base == NoteLayout::Base::OwnHeader) {
                little = bytes.substr(10, 2) == "II";
                base = at + 10;
                directory = 10 + ByteOrder(little).u32(bytes, 14);
            }
            walk(at + directory, base, little, layout.kind);
            return;
        }
        if (const auto kind = bareNote(m_make))
            walk(at, 0, m_little, *kind);
    }

    std::string_view m_tiff;
    bool m_little;
    std::string m_make;
    std::set<size_t> m_seen;
};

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

TiffWithGps tiffWithGps(std::string_view tiff, const std::vector<TiffField>& fields)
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

    StructureWalk walk(
        tiff, little,
        makeOf(tiff, order, *readDirectory(tiff, order, order.u32(tiff, 4), {}, result.problem)));
    walk.walkChain(order.u32(tiff, 4));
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
    result.moved = std::move(moved);
    return result;
}

} // namespace corvanta
