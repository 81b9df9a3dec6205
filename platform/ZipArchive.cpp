#include "ZipArchive.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <zip.h>

namespace corvanta {

bool isStoredExtension(const std::string& fileName)
{
    static const std::array<const char*, 26> stored = {
        "gif", "png", "z",   "zip", "zoo", "arc",  "lzh", "arj", "taz", "tgz", "lha", "rar", "ace",
        "cab", "gz",  "gzip", "jar", "exe", "jpg", "jpeg", "7zp", "mp3", "wmv", "wma", "dvr-ms", "avi"};
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos)
        return false;
    std::string ext = fileName.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(stored.begin(), stored.end(), ext) != stored.end();
}

void writeZipArchive(const std::string& archive, const std::vector<ZipEntry>& entries)
{
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const std::string message = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw ZipError("Cannot create file \"" + archive + "\". " + message);
    }
    auto fail = [&](const std::string& what) {
        const std::string message = what + zip_strerror(zip);
        zip_discard(zip); // the archive of that name stays as it was
        throw ZipError("Cannot create file \"" + archive + "\". " + message);
    };
    for (const ZipEntry& e : entries) {
        zip_source_t* source = zip_source_file(zip, e.sourceFile.c_str(), 0, -1);
        if (!source)
            fail(e.sourceFile + ": ");
        const zip_int64_t index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail(e.name + ": ");
        }
        const bool store = isStoredExtension(e.name);
        if (zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                                     store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, store ? 0 : 9) != 0)
            fail(e.name + ": ");
    }
    if (zip_close(zip) != 0)
        fail("");
}

} // namespace corvanta
