/*
 * Makes a uniquely named hidden folder with mkdtemp beside a given file and removes it with
 * everything in it when the object is destroyed.
 */
#include "PrivateFolder.h"

#include "CurrentFolder.h"
#include "OutputFile.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace corvanta {

PrivateFolder::PrivateFolder(const std::string& besideFile, const std::string& errorName)
{
    const std::string folder = extractFileDir(besideFile);
    // For "out/a.zip" the pattern is "out/.a.zip.XXXXXX"; a bare name gets ".".
    std::string pattern = (folder.empty() ? std::string(".") : folder) + "/." +
                          extractFileName(besideFile) + ".XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        throw FileCreateError(errorName, std::system_category().message(errno));
    m_path = name.data();
}

PrivateFolder::~PrivateFolder()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(m_path, ec);
}

} // namespace corvanta
