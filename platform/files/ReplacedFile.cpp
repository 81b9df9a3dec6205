#include "ReplacedFile.h"

#include "CurrentFolder.h"
#include "OutputFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace corvanta {
namespace {

std::string systemReason(int error)
{
    return std::system_category().message(error);
}

const char* kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "It is a named pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "It is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "It is a socket, not a regular file";
    if (S_ISLNK(mode)) // put there after the link that stood there was followed
        return "It was replaced by a link while it was being saved";
    return "It is not a regular file";
}

// The path really replaced: a link's destination (a save writes through the link, never turning
// it into a file), else the name itself.
std::string followedOnce(const std::string& name)
{
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return name;
    std::error_code ec;
    const auto real = std::filesystem::canonical(name, ec);
    if (ec)
        throw FileCreateError(name, "It is a link to a file that does not exist (" +
                                        ec.message() + ")");
    return real.string();
}

} // namespace

ReplacedFile::ReplacedFile(const std::string& fileName)
    : m_fileName(CurrentFolder::resolve(fileName))
{
    const std::string target = followedOnce(m_fileName);
    const std::string dir = extractFileDir(target);
    m_name = extractFileName(target);
    const std::string folder = !dir.empty() ? dir : target.rfind('/', 0) == 0 ? "/" : ".";
    m_folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        throw FileCreateError(m_fileName, systemReason(errno));
    // From here on every check is made on the entry of the held folder that is replaced.
    try {
        if (::fstatat(m_folder, m_name.c_str(), &m_existing, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                throw FileCreateError(m_fileName, systemReason(errno));
            return; // a new file
        }
        m_exists = true;
        if (S_ISDIR(m_existing.st_mode))
            throw FileCreateError(m_fileName, systemReason(EISDIR));
        if (!S_ISREG(m_existing.st_mode))
            throw FileCreateError(m_fileName, kindOf(m_existing.st_mode));
        // A file nobody may write is read-only even for a process that could override it.
        if ((m_existing.st_mode & 0222) == 0 ||
            ::faccessat(m_folder, m_name.c_str(), W_OK, 0) != 0)
            throw FileCreateError(m_fileName, systemReason(EACCES));
    } catch (...) {
        ::close(m_folder);
        throw;
    }
}

ReplacedFile::~ReplacedFile()
{
    ::close(m_folder);
}

void ReplacedFile::commit(int from, const std::string& temporary, bool syncNew) const
{
    const bool sync = m_exists || syncNew;
    const int fd = ::openat(from, temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    if (error == 0 && m_exists)
        error = takeAttributes(fd, m_existing);
    if (error == 0 && sync && ::fsync(fd) != 0)
        error = errno;
    if (fd >= 0 && ::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(from, temporary.c_str(), 0);
        throw FileCreateError(m_fileName, systemReason(error));
    }
    renameOver(from, temporary, sync);
}

void ReplacedFile::renameOver(int from, const std::string& temporary, bool sync) const
{
    if (::renameat(from, temporary.c_str(), m_folder, m_name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(from, temporary.c_str(), 0);
        throw FileCreateError(m_fileName, systemReason(error));
    }
    if (sync && ::fsync(m_folder) != 0)
        throw FileCreateError(m_fileName, systemReason(errno));
}

std::string temporaryNameFor(const std::string& name, int folder)
{
    static std::atomic<unsigned> counter{0};
    const long longest = ::fpathconf(folder, _PC_NAME_MAX);
    const size_t nameMax = longest > 0 && longest < 255 ? static_cast<size_t>(longest) : 255;
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    unsigned long long seed = static_cast<unsigned long long>(
                                  std::chrono::steady_clock::now().time_since_epoch().count()) ^
                              (static_cast<unsigned long long>(::getpid()) << 32) ^
                              (static_cast<unsigned long long>(counter++) * 0x9E3779B97F4A7C15ULL);
    std::string suffix = ".";
    for (int i = 0; i < 8; ++i, seed /= 62)
        suffix += digits[seed % 62];
    size_t keep = std::min(name.size(), nameMax - 1 - suffix.size());
    // Never half of a character in a UTF-8 name.
    while (keep < name.size() && keep > 0 &&
           (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return "." + name.substr(0, keep) + suffix;
}

int takeAttributes(int fd, const struct stat& existing)
{
    // A user may not give a file away: where neither owner nor group can be kept, the file stays
    // the writer's own and only the mode is kept, as a copy would do.
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
    }
    return ::fchmod(fd, existing.st_mode & 07777) == 0 ? 0 : errno;
}

std::string pathOfDescriptor(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace corvanta
