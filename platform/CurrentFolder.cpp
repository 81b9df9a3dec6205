/*
 * Keeps one process-wide folder string behind a mutex, filled on first use from the working
 * directory, or "." when that cannot be read. Setters and readers go through the same lock.
 * resolve joins relative names to the folder, and moveToFolderOf sets the folder from a file
 * name's directory part.
 */
#include "CurrentFolder.h"

#include <filesystem>
#include <mutex>

namespace corvanta {
namespace {

std::mutex& folderMutex()
{
    static std::mutex m;
    return m;
}

std::string& folder()
{
    // The lambda runs once, on the first call from any thread; function-local statics are
    // initialised under the language's own guard.
    static std::string f = [] {
        std::error_code ec;
        std::string cwd = std::filesystem::current_path(ec).string();
        return ec ? std::string(".") : cwd;
    }();
    return f;
}

} // namespace

std::string CurrentFolder::get()
{
    std::lock_guard lock(folderMutex());
    return folder();
}

void CurrentFolder::set(const std::string& f)
{
    std::lock_guard lock(folderMutex());
    // Drops one trailing slash: "/data/" becomes "/data". "/" keeps its slash because its size is
    // 1.
    folder() = f.size() > 1 && f.back() == '/' ? f.substr(0, f.size() - 1) : f;
}

void CurrentFolder::moveToFolderOf(const std::string& fileName)
{
    const std::string dir = extractFileDir(fileName);
    // A bare name such as "x.txt" has no slash, so the folder stays as it was.
    if (!dir.empty())
        set(dir);
}

std::string CurrentFolder::resolve(const std::string& name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    // An empty name yields the folder followed by "/".
    return get() + "/" + name;
}

std::string extractFileDir(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

std::string extractFileName(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

} // namespace corvanta
