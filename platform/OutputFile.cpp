#include "OutputFile.h"

#include "CurrentFolder.h"
#include "ExtendedAttributes.h"
#include "FileExchange.h"
#include "HeldFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <streambuf>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta {
namespace {

std::string systemReason(int error)
{
    return std::system_category().message(error);
}

// A stream buffer over a file descriptor: large writes go straight to the file, small ones are
// gathered. The first failure is kept and every later write is dropped.
class FdStreamBuf : public std::streambuf {
public:
    explicit FdStreamBuf(int fd)
        : m_fd(fd)
        , m_buffer(kBufferSize)
    {
        setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    }

    int error() const { return m_error; }

    // Writes out what is gathered; false once any write has failed.
    bool drain()
    {
        const std::ptrdiff_t n = pptr() - pbase();
        if (n > 0)
            writeOut(pbase(), static_cast<std::size_t>(n));
        setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
        return m_error == 0;
    }

protected:
    int_type overflow(int_type ch) override
    {
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if (n < epptr() - pptr()) {
            traits_type::copy(pptr(), s, static_cast<std::size_t>(n));
            pbump(static_cast<int>(n));
            return n;
        }
        if (!drain())
            return 0;
        writeOut(s, static_cast<std::size_t>(n));
        return m_error ? 0 : n;
    }

    int sync() override { return drain() ? 0 : -1; }

private:
    static constexpr std::size_t kBufferSize = 1 << 16;

    void writeOut(const char* data, std::size_t n)
    {
        while (n > 0 && m_error == 0) {
            const ssize_t written = ::write(m_fd, data, n);
            if (written < 0) {
                if (errno != EINTR)
                    m_error = errno;
                continue;
            }
            data += written;
            n -= static_cast<std::size_t>(written);
        }
    }

    int m_fd;
    std::vector<char> m_buffer;
    int m_error = 0;
};

// A name, within the name length every usual file system allows, for a temporary file beside
// `name` that no other writer uses: a hidden name after the target's, cut short where needed.
std::string temporaryName(const std::string& name, int folder)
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

// The mode of the replaced file, and its owner and group where this process may set them (a
// user may not give a file away; only the mode is then kept, as a copy would do).
int takeAttributes(int fd, const struct stat& existing)
{
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
        // Neither owner nor group could be kept: the file stays the writer's own.
    }
    return ::fchmod(fd, existing.st_mode & 07777) == 0 ? 0 : errno;
}

const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return nullptr; // the system's own words: "Is a directory"
    if (S_ISFIFO(mode))
        return "It is a named pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "It is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "It is a socket, not a regular file";
    return "It is not a regular file";
}

} // namespace

std::string replaceTarget(const std::string& fileName)
{
    const std::string name = CurrentFolder::resolve(fileName);
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return name; // a new file; a missing folder fails when the file is made
        throw FileCreateError(name, systemReason(errno));
    }
    std::string target = name;
    if (S_ISLNK(st.st_mode)) {
        // Written through, as a plain save would, but never by turning the link into a file.
        std::error_code ec;
        const auto real = std::filesystem::canonical(name, ec);
        if (ec)
            throw FileCreateError(name, "It is a link to a file that does not exist (" +
                                            ec.message() + ")");
        target = real.string();
        if (::stat(target.c_str(), &st) != 0)
            throw FileCreateError(name, systemReason(errno));
    }
    if (S_ISDIR(st.st_mode))
        throw FileCreateError(name, systemReason(EISDIR));
    if (!S_ISREG(st.st_mode))
        throw FileCreateError(name, kindOf(st.st_mode));
    // A file nobody may write is read-only even for a process that could override it.
    if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
        throw FileCreateError(name, systemReason(EACCES));
    return target;
}

void commitReplacement(const std::string& temporaryPath, const std::string& fileName)
{
    const std::string name = CurrentFolder::resolve(fileName);
    auto fail = [&](int error) {
        ::unlink(temporaryPath.c_str());
        throw FileCreateError(name, systemReason(error));
    };
    std::string target;
    try {
        target = replaceTarget(name);
    } catch (...) {
        ::unlink(temporaryPath.c_str());
        throw;
    }
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
        const int fd = ::open(temporaryPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            fail(errno);
        const int error = takeAttributes(fd, existing);
        ::close(fd);
        if (error != 0)
            fail(error);
    }
    if (::rename(temporaryPath.c_str(), target.c_str()) != 0)
        fail(errno);
}

FileCreateError::FileCreateError(const std::string& fileName, const std::string& reason)
    : std::runtime_error("Cannot create file \"" + fileName + "\". " + reason)
    , m_fileName(fileName)
    , m_reason(reason)
{
}

struct OutputFile::Impl {
    Mode mode = Mode::Overwrite;
    bool syncToDisk = false;
    int fd = -1;
    int folder = -1;    // Replace: the folder of the file replaced (a symbolic link's destination)
    std::string target; // Replace: that file's name in folder
    std::string temporary;              // Replace: the name of the file written, in folder
    const HeldFile* original = nullptr; // the file read, when it is exchanged with the new one
    std::unique_ptr<FdStreamBuf> buffer;
    std::unique_ptr<std::ostream> stream;
    bool done = false;

    ~Impl()
    {
        if (folder >= 0)
            ::close(folder);
    }

    void discard()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!temporary.empty())
            ::unlinkat(folder, temporary.c_str(), 0);
        temporary.clear();
    }

    // A new file beside the target (0666 less the umask, as for any new file), given the
    // attributes of `existing` when there is one; the error number on failure.
    int createTemporary(const struct stat* existing)
    {
        for (int attempt = 0; fd < 0; ++attempt) {
            temporary = temporaryName(target, folder);
            fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          existing ? 0600 : 0666);
            if (fd < 0 && (errno != EEXIST || attempt > 100)) {
                temporary.clear();
                return errno;
            }
        }
        return existing ? takeAttributes(fd, *existing) : 0;
    }
};

OutputFile::OutputFile(const std::string& fileName, Mode mode, bool syncToDisk)
    : m_fileName(CurrentFolder::resolve(fileName))
    , m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    d.mode = mode;
    d.syncToDisk = syncToDisk;
    if (mode == Mode::Overwrite) {
        d.fd = ::open(m_fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (d.fd < 0)
            throw FileCreateError(m_fileName, systemReason(errno));
    } else {
        const std::string target = replaceTarget(m_fileName);
        const std::string dir = extractFileDir(target);
        d.target = extractFileName(target);
        const std::string folder = !dir.empty() ? dir : target.rfind('/', 0) == 0 ? "/" : ".";
        d.folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (d.folder < 0)
            throw FileCreateError(m_fileName, systemReason(errno));
        struct stat existing {};
        const bool hasExisting = ::fstatat(d.folder, d.target.c_str(), &existing, 0) == 0;
        const int error = d.createTemporary(hasExisting ? &existing : nullptr);
        if (error != 0) {
            d.discard();
            throw FileCreateError(m_fileName, systemReason(error));
        }
    }
    d.buffer = std::make_unique<FdStreamBuf>(d.fd);
    d.stream = std::make_unique<std::ostream>(d.buffer.get());
}

OutputFile::OutputFile(const HeldFile& original, bool syncToDisk)
    : m_fileName(original.fileName())
    , m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    d.mode = Mode::Replace;
    d.syncToDisk = syncToDisk;
    d.original = &original;
    const struct stat& existing = original.status();
    // Another name of the same file would keep the old bytes: the file would be split.
    if (existing.st_nlink > 1)
        throw FileCreateError(m_fileName, "It has " + std::to_string(existing.st_nlink) +
                                              " names (hard links), and the others would keep "
                                              "the old content");
    // A file nobody may write is read-only even for a process that could override it.
    if ((existing.st_mode & 0222) == 0 ||
        ::faccessat(original.folder(), original.name().c_str(), W_OK, 0) != 0)
        throw FileCreateError(m_fileName, systemReason(EACCES));
    d.folder = ::fcntl(original.folder(), F_DUPFD_CLOEXEC, 0);
    if (d.folder < 0)
        throw FileCreateError(m_fileName, systemReason(errno));
    d.target = original.name();
    const int error = d.createTemporary(&existing);
    const std::string lost = error == 0 ? copyExtendedAttributes(original.fd(), d.fd) : "";
    if (error != 0 || !lost.empty()) {
        d.discard();
        throw FileCreateError(m_fileName,
                              error != 0 ? systemReason(error)
                                         : "Its extended attribute " + lost + " cannot be kept");
    }
    d.buffer = std::make_unique<FdStreamBuf>(d.fd);
    d.stream = std::make_unique<std::ostream>(d.buffer.get());
}

OutputFile::~OutputFile()
{
    if (!m_impl || m_impl->done)
        return;
    if (m_impl->mode == Mode::Overwrite) {
        // The plain save: what was written stays.
        m_impl->buffer->drain();
        ::close(m_impl->fd);
        m_impl->fd = -1;
    } else {
        m_impl->discard();
    }
}

std::ostream& OutputFile::stream()
{
    return *m_impl->stream;
}

void OutputFile::commit()
{
    Impl& d = *m_impl;
    if (d.done)
        return;
    d.done = true;
    auto fail = [&](int error) {
        d.discard();
        throw FileCreateError(m_fileName, systemReason(error));
    };
    if (!d.buffer->drain())
        fail(d.buffer->error());
    if (!d.stream->good())
        fail(EIO);
    if (d.syncToDisk && ::fsync(d.fd) != 0)
        fail(errno);
    struct stat written {};
    if (::fstat(d.fd, &written) != 0)
        fail(errno);
    const int fd = d.fd;
    d.fd = -1;
    if (::close(fd) != 0)
        fail(errno);
    if (d.mode == Mode::Overwrite)
        return;
    if (d.original) {
        // Whatever happens now, the temporary name is no longer ours to remove.
        const std::string temporary = std::exchange(d.temporary, {});
        exchangeWithHeld(*d.original, temporary, written.st_ino, d.syncToDisk);
        return;
    }
    if (::renameat(d.folder, d.temporary.c_str(), d.folder, d.target.c_str()) != 0)
        fail(errno);
    d.temporary.clear();
    if (d.syncToDisk && ::fsync(d.folder) != 0)
        fail(errno);
}

void writeWholeFile(const std::string& fileName, std::string_view bytes, OutputFile::Mode mode)
{
    OutputFile file(fileName, mode);
    file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.commit();
}

} // namespace corvanta
