#include "ReplacedFile.h"

#include "CurrentFolder.h"
#include "ExtendedAttributes.h"
#include "NewFile.h"
#include "OutputFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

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
        throw FileCreateError(name,
                              "It is a link to a file that does not exist (" + ec.message() + ")");
    return real.string();
}

constexpr size_t kRandomPart = 8;
// After the random part: what no person's copy of a file is called.
constexpr char kTemporaryEnd[] = ".corvanta-save";
constexpr size_t kTemporaryEndSize = sizeof kTemporaryEnd - 1;

constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Copies the bytes of `from` into `to`, from the start; the error number on failure.
int copyContent(int from, int to, off_t size)
{
    std::vector<char> buffer(1 << 20);
    for (off_t at = 0; at < size;) {
        const ssize_t n = ::pread(
            from, buffer.data(),
            static_cast<size_t>(std::min<off_t>(static_cast<off_t>(buffer.size()), size - at)), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO; // shorter than it was
        for (ssize_t done = 0; done < n;) {
            const ssize_t w =
                ::pwrite(to, buffer.data() + done, static_cast<size_t>(n - done), at + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return errno;
            done += w;
        }
        at += n;
    }
    return 0;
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
    m_lock.emplace(m_folder, m_name);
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
        if ((m_existing.st_mode & 0222) == 0 || ::faccessat(m_folder, m_name.c_str(), W_OK, 0) != 0)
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
    int fd = ::openat(from, temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool inPlace = false;
    try {
        if (fd < 0)
            throw FileCreateError(m_fileName, systemReason(errno));
        inPlace = m_exists && !givesOwnerTo(fd);
        if (m_exists && !inPlace)
            giveAttributesTo(fd);
        if (sync && ::fsync(fd) != 0)
            throw FileCreateError(m_fileName, systemReason(errno));
        if (inPlace)
            writeInto(fd);
        // Written into the file, the content is saved whatever its copy's close says.
        if (::close(std::exchange(fd, -1)) != 0 && !inPlace)
            throw FileCreateError(m_fileName, systemReason(errno));
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        ::unlinkat(from, temporary.c_str(), 0);
        throw;
    }
    if (inPlace)
        ::unlinkat(from, temporary.c_str(), 0);
    else
        renameOver(from, temporary, sync);
}

bool ReplacedFile::givesOwnerTo(int fd) const
{
    // A user may not give a file away, nor to a group it is not in.
    return ::fchown(fd, m_existing.st_uid, m_existing.st_gid) == 0;
}

void ReplacedFile::giveAttributesTo(int fd) const
{
    if (::fchmod(fd, m_existing.st_mode & 07777) != 0)
        throw FileCreateError(m_fileName, systemReason(errno));
    // Read where the file stands, without opening it (the user may write it, not read it).
    const std::string lost = copyExtendedAttributes(pathOfDescriptor(m_folder) + "/" + m_name, fd);
    if (!lost.empty())
        throw FileCreateError(m_fileName, "Its extended attribute " + lost + " cannot be kept");
}

void ReplacedFile::writeInto(int fd) const
{
    struct stat written {
    }, st{};
    if (::fstat(fd, &written) != 0)
        throw FileCreateError(m_fileName, systemReason(errno));
    const int out =
        ::openat(m_folder, m_name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (out < 0)
        throw FileCreateError(m_fileName, systemReason(errno));
    int error = ::fstat(out, &st) == 0 ? 0 : errno;
    if (error == 0 && (st.st_dev != m_existing.st_dev || st.st_ino != m_existing.st_ino)) {
        ::close(out);
        throw FileCreateError(m_fileName, "Another program replaced it while it was being saved");
    }
    // Where the file system can tell beforehand, a full disk or quota stops the save here.
    if (error == 0 && written.st_size > 0 &&
        ::fallocate(out, FALLOC_FL_KEEP_SIZE, 0, written.st_size) != 0 && errno != EOPNOTSUPP)
        error = errno;
    if (error != 0) {
        ::close(out);
        throw FileCreateError(m_fileName, systemReason(error));
    }
    error = copyContent(fd, out, written.st_size);
    if (error == 0 && ::ftruncate(out, written.st_size) != 0)
        error = errno;
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error == 0)
        return;
    std::string reason = systemReason(error) + "; it may now be incomplete";
    const std::string kept = giveFreeName(
        m_name, ".unsaved", [&](const std::string& free) { return giveName(fd, m_folder, free); });
    if (!kept.empty())
        reason += ", and its new content is kept in \"" + kept + "\" beside it";
    throw FileCreateError(m_fileName, reason);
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
    unsigned long long seed = static_cast<unsigned long long>(
                                  std::chrono::steady_clock::now().time_since_epoch().count()) ^
                              (static_cast<unsigned long long>(::getpid()) << 32) ^
                              (static_cast<unsigned long long>(counter++) * 0x9E3779B97F4A7C15ULL);
    std::string random;
    for (size_t i = 0; i < kRandomPart; ++i, seed /= 62)
        random += kDigits[seed % 62];
    return temporaryPrefixFor(name, folder) + random + kTemporaryEnd;
}

std::string temporaryPrefixFor(const std::string& name, int folder)
{
    const long longest = ::fpathconf(folder, _PC_NAME_MAX);
    const size_t nameMax = longest > 0 && longest < 255 ? static_cast<size_t>(longest) : 255;
    size_t keep = std::min(name.size(), nameMax - 2 - kRandomPart - kTemporaryEndSize);
    // Never half of a character in a UTF-8 name.
    while (keep < name.size() && keep > 0 &&
           (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return "." + name.substr(0, keep) + ".";
}

bool isTemporaryName(const std::string& entry, const std::string& prefix)
{
    return entry.size() == prefix.size() + kRandomPart + kTemporaryEndSize &&
           entry.compare(0, prefix.size(), prefix) == 0 &&
           entry.compare(prefix.size() + kRandomPart, kTemporaryEndSize, kTemporaryEnd) == 0 &&
           entry.find_first_not_of(kDigits, prefix.size()) == prefix.size() + kRandomPart;
}

std::string pathOfDescriptor(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace corvanta
