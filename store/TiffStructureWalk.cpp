#include "TiffStructureWalk.h"

#include "TiffLayout.h"

#include <optional>
#include <set>
#include <utility>

namespace corvanta::tiff {
namespace {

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

class StructureWalk {
public:
    StructureWalk(std::string_view tiff, bool little, std::string make)
        : m_tiff(tiff)
        , m_little(little)
        , m_make(std::move(make))
    {
    }

    std::map<size_t, OffsetWord> offsets; // by where the value stands
    std::vector<BlockStructure::StoredValue> stored;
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
            // The GPS fields' own values are the ones the write changes.
            if (size > 4 && kind != DirKind::Gps)
                stored.push_back(
                    {base + order.u32(m_tiff, at + 8), static_cast<size_t>(size),
                     (kind == DirKind::Exif && tag == 0x927C) || namesData(kind, tag)});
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

} // namespace

BlockStructure walkStructure(std::string_view tiff, bool little, std::string make, size_t first)
{
    StructureWalk walk(tiff, little, std::move(make));
    walk.walkChain(first);
    return {std::move(walk.offsets), std::move(walk.stored), walk.otherGps};
}

} // namespace corvanta::tiff
