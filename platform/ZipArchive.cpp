/*
 * Writes a zip archive in a private folder, then commits it over the target. Entries come either
 * from files on disk, which libzip reads and compresses by extension, or from DeflatedData already
 * compressed, served through DeflatedSource. That source reports its CRC and sizes so libzip
 * copies the bytes unchanged. On any failure writeArchiveFile discards the archive and throws
 * ZipError naming the target, and writeZipArchive turns FileCreateError from the folder or
 * ReplacedFile into ZipError as well.
 */
#include "ZipArchive.h"

#include "CurrentFolder.h"
#include "ParallelDeflate.h"
#include "PrivateFolder.h"
#include "ReplacedFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <ctime>
#include <zip.h>

namespace corvanta {
namespace {

// Hands libzip a raw deflate stream with its CRC and sizes: libzip copies such data into the
// entry unchanged, as long as the entry's compression is left at its default.
class DeflatedSource {
public:
    explicit DeflatedSource(std::shared_ptr<const DeflatedData> data)
        : m_data(std::move(data))
    {
        // The error must be initialised before zip_error_set or zip_error_to_data may use it.
        zip_error_init(&m_error);
    }
    ~DeflatedSource() { zip_error_fini(&m_error); }
    DeflatedSource(const DeflatedSource&) = delete;
    DeflatedSource& operator=(const DeflatedSource&) = delete;

    static zip_int64_t callback(void* self, void* data, zip_uint64_t length,
                                zip_source_cmd_t command)
    {
        return static_cast<DeflatedSource*>(self)->answer(data, length, command);
    }

private:
    // Answers libzip's source commands; libzip decides when each is sent.
    zip_int64_t answer(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            // Opening rewinds to the first byte of the first piece, so a source opened again reads
            // from the start.
            m_piece = m_offset = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return read(static_cast<char*>(data), length);
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                        ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
            st->size = m_data->size;
            st->comp_size = m_data->compressedSize;
            st->comp_method = ZIP_CM_DEFLATE;
            st->encryption_method = ZIP_EM_NONE;
            st->crc = m_data->crc;
            // The time is taken when the source is built, so each deflated entry carries the
            // moment it was added.
            st->mtime = m_time;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&m_error, data, length);
        case ZIP_SOURCE_FREE:
            // Once zip_source_function has accepted this object, libzip frees it only through this
            // command, so nothing else may delete it.
            delete this;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // The list is ended by -1; only the commands named here are sent.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            // Any other command fails, and ZIP_SOURCE_ERROR then reports this code.
            zip_error_set(&m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    // Copies across piece boundaries. For pieces of 5 and 3 bytes and a length of 6: 5 bytes come
    // from piece 0, 1 from piece 1, leaving an offset of 1. The next read gives 2 bytes, and the
    // one after gives 0, which ends the data.
    zip_int64_t read(char* out, zip_uint64_t length)
    {
        zip_uint64_t copied = 0;
        while (copied < length && m_piece < m_data->pieces.size()) {
            const std::string& piece = m_data->pieces[m_piece];
            const std::size_t k = static_cast<std::size_t>(
                std::min<zip_uint64_t>(length - copied, piece.size() - m_offset));
            std::memcpy(out + copied, piece.data() + m_offset, k);
            copied += k;
            m_offset += k;
            if (m_offset == piece.size()) {
                ++m_piece;
                m_offset = 0;
            }
        }
        return static_cast<zip_int64_t>(copied);
    }

    std::shared_ptr<const DeflatedData> m_data;
    std::size_t m_piece = 0, m_offset = 0;
    std::time_t m_time = std::time(nullptr);
    zip_error_t m_error;
};

zip_source_t* sourceOf(zip_t* zip, const ZipEntry& e)
{
    if (!e.deflated)
        return zip_source_file(zip, e.sourceFile.c_str(), 0, -1);
    auto* self = new DeflatedSource(e.deflated);
    zip_source_t* source = zip_source_function(zip, DeflatedSource::callback, self);
    if (!source)
        delete self;
    return source;
}

// The archive in its private folder; the caller renames it over the target.
void writeArchiveFile(const std::string& file, const std::string& archive,
                      const std::vector<ZipEntry>& entries)
{
    int error = 0;
    // With ZIP_EXCL the open fails if the name already exists.
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!zip) {
        zip_error_t ze;
        // zip_open gives only an error code; it is turned into a message through a zip_error_t.
        zip_error_init_with_code(&ze, error);
        const std::string message = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw ZipError(archive, message);
    }
    auto fail = [&](const std::string& what) {
        const std::string message = what + zip_strerror(zip);
        // Discarding writes nothing, so the partial archive never reaches the disk.
        zip_discard(zip);
        throw ZipError(archive, message);
    };
    for (const ZipEntry& e : entries) {
        zip_source_t* source = sourceOf(zip, e);
        if (!source)
            fail(e.sourceFile + ": ");
        const zip_int64_t index =
            zip_file_add(zip, e.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // After a failed add the source still belongs to the caller.
            zip_source_free(source);
            fail(e.name + ": ");
        }
        if (e.deflated)
            continue; // its data are final: a compression setting would inflate and redo them
        const bool store = isStoredExtension(e.name);
        // Stored kinds get no compression; all others are deflated at level 9.
        if (zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                                     store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, store ? 0 : 9) != 0)
            fail(e.name + ": ");
    }
    // Closing is when the sources are actually read and written, so an unreadable source file
    // fails here, with libzip's message alone.
    if (zip_close(zip) != 0)
        fail("");
}

} // namespace

bool isStoredExtension(const std::string& fileName)
{
    static const std::array<const char*, 26> stored = {
        "gif", "png",  "z",   "zip", "zoo", "arc", "lzh",    "arj", "taz",
        "tgz", "lha",  "rar", "ace", "cab", "gz",  "gzip",   "jar", "exe",
        "jpg", "jpeg", "7zp", "mp3", "wmv", "wma", "dvr-ms", "avi"};
    // Only a dot after the last '/' counts. For example, "Photo.JPG" gives "jpg" and is stored,
    // "a.tar.gz" gives "gz", and "dir.x/file" has no extension.
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos)
        return false;
    std::string ext = fileName.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(stored.begin(), stored.end(), ext) != stored.end();
}

void writeZipArchive(const ReplacedFile& archive, const std::vector<ZipEntry>& entries)
{
    try {
        PrivateFolder work(archive);
        // Any short name does inside the private folder; the library adds its own suffix to it.
        const std::string leaf = "archive.zip";
        writeArchiveFile(work.file(leaf), archive.fileName(), entries);
        archive.commit(work.fd(), leaf, false);
    } catch (const ZipError&) {
        throw;
    } catch (const FileCreateError& e) {
        throw ZipError(e.fileName(), e.reason());
    }
}

void writeZipArchive(const std::string& archive, const std::vector<ZipEntry>& entries)
{
    std::unique_ptr<ReplacedFile> target;
    // Only the constructor sits inside the try block, so ZipErrors from the call below pass
    // through unchanged.
    try {
        target = std::make_unique<ReplacedFile>(archive);
    } catch (const FileCreateError& e) {
        throw ZipError(e.fileName(), e.reason());
    }
    writeZipArchive(*target, entries);
}

} // namespace corvanta
