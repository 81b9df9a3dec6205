#include "ReplacedFile.h"

#include "CurrentFolder.h"
#include "ExtendedAttributes.h"
#include "NewFile.h"
#include "OutputFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/statvfs.h>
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

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes `name` from `folder` only while it is still the file `st`, which this save named: the
// user or another program may have put something else there meanwhile.
void removeIfStill(int folder, const std::string& name, const struct stat& st)
{
    struct stat now {};
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, st))
        ::unlinkat(folder, name.c_str(), 0);
}

// Gives the new content `fd` the name `name` in `folder`, never over another entry: its
// temporary name `temporary` in `from` moves there (every file system can rename, not every one
// can link), and a file without a name is linked. The error number on failure, EEXIST when the
// name is taken.
int nameContent(int fd, int from, const std::string& temporary, int folder, const std::string& name)
{
    if (temporary.empty())
        return giveName(fd, folder, name);
    if (::renameat2(from, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // A file system that cannot refuse to replace in a rename (exFAT, network folders): an empty
    // file of this save's own takes the name first, and the rename replaces only that, once the
    // name is seen to hold it still. Held open meanwhile, its inode number cannot pass on.
    const int claim =
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claim < 0)
        return errno;
    struct stat claimed {
    }, now{};
    int error = ::fstat(claim, &claimed) == 0 ? 0 : errno;
    if (error == 0 && (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                       !sameFile(now, claimed)))
        error = EEXIST; // another program's now: the next name is tried
    else if (error == 0 && ::renameat(from, temporary.c_str(), folder, name.c_str()) != 0)
        error = errno;
    if (error != 0)
        removeIfStill(folder, name, claimed);
    ::close(claim);
    return error;
}

// Whether the file `out`, as `now`, can grow to `size` bytes: the room is taken where the file
// system can take it beforehand, else what it grows by, in whole blocks, must fit in the free
// space, which already counts the finished new content. The error number when it cannot.
int roomToGrow(int out, const struct stat& now, off_t size)
{
    if (size == 0 || ::fallocate(out, FALLOC_FL_KEEP_SIZE, 0, size) == 0)
        return 0;
    if (errno != EOPNOTSUPP)
        return errno;
    struct statvfs fs {};
    if (::fstatvfs(out, &fs) != 0)
        return errno;
    const uint64_t block = std::max<uint64_t>(fs.f_frsize, 1);
    const uint64_t needed = (static_cast<uint64_t>(size) + block - 1) / block;
    const uint64_t held = static_cast<uint64_t>(now.st_blocks) * 512 / block;
    return needed <= held || needed - held <= fs.f_bavail ? 0 : ENOSPC;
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
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        ::unlinkat(from, temporary.c_str(), 0);
        throw;
    }
    if (inPlace) {
        // The temporary name is writeInto's from here on, whatever happens.
        try {
            writeInto(fd, from, temporary);
        } catch (...) {
            ::close(fd);
            throw;
        }
        // Written into the file, the content is saved whatever its copy's close says.
        ::close(fd);
        return;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlinkat(from, temporary.c_str(), 0);
        throw FileCreateError(m_fileName, systemReason(error));
    }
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

void ReplacedFile::writeInto(int fd, int from, const std::string& temporary) const
{
    // Until the new content has a name of its own, its temporary name goes on every way out.
    const auto refuse = [&](int out, const std::string& reason) {
        if (out >= 0)
            ::close(out);
        if (!temporary.empty())
            ::unlinkat(from, temporary.c_str(), 0);
        throw FileCreateError(m_fileName, reason);
    };
    struct stat written {
    }, st{};
    if (::fstat(fd, &written) != 0)
        refuse(-1, systemReason(errno));
    const int out =
        ::openat(m_folder, m_name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (out < 0)
        refuse(-1, systemReason(errno));
    if (::fstat(out, &st) != 0)
        refuse(out, systemReason(errno));
    if (!sameFile(st, m_existing))
        refuse(out, "Another program replaced it while it was being saved");
    // Before the first byte goes into the file, the whole new content has a name of its own beside
    // it, on the disk: a save that fails or is killed part-way leaves it there for the user.
    int naming = 0;
    const std::string kept = giveFreeName(m_name, ".unsaved", [&](const std::string& free) {
        return naming = nameContent(fd, from, temporary, m_folder, free);
    });
    if (kept.empty())
        refuse(out, "Its new content cannot be kept beside it as \"" + m_name +
                        ".unsaved\" while it is written into it (" + systemReason(naming) + ")");
    int error = ::fsync(m_folder) == 0 ? 0 : errno;
    if (error == 0)
        error = roomToGrow(out, st, written.st_size);
    if (error != 0) {
        ::close(out);
        removeIfStill(m_folder, kept, written);
        throw FileCreateError(m_fileName, systemReason(error));
    }
    error = copyContent(fd, out, written.st_size);
    if (error == 0 && ::ftruncate(out, written.st_size) != 0)
        error = errno;
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error != 0)
        throw FileCreateError(m_fileName, systemReason(error) +
                                              "; it may now be incomplete, and its new content is "
                                              "kept in \"" +
                                              kept + "\" beside it");
    // The file holds it all, on the disk: its name beside it has served. Should that removal not
    // reach the disk, a crash brings back a copy of what the file holds, and nothing is lost.
    removeIfStill(m_folder, kept, written);
    ::fsync(m_folder);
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
