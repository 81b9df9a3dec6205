#include "OutputFile.h"

#include "CurrentFolder.h"
#include "ExtendedAttributes.h"
#include "FileExchange.h"
#include "FolderSaveLock.h"
#include "HeldFile.h"
#include "NewFile.h"
#include "ReplacedFile.h"
#include "SaveMark.h"

#include <cerrno>
#include <optional>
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

// Whether the open file already has the owner and group of `existing`: on file systems that keep
// none (exFAT, FAT, many network folders) every file has them, and setting them may fail.
bool hasOwner(int fd, const struct stat& existing)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_uid == existing.st_uid && st.st_gid == existing.st_gid;
}

} // namespace

FileCreateError::FileCreateError(const std::string& fileName, const std::string& reason)
    : std::runtime_error("Cannot create file \"" + fileName + "\". " + reason)
    , m_fileName(fileName)
    , m_reason(reason)
{
}

OtherVersionKeptAside::OtherVersionKeptAside(const std::string& fileName,
                                             const std::string& keptName, const std::string& reason)
    : std::runtime_error("\"" + fileName +
                         "\" was replaced, but another program saved it meanwhile "
                         "and that version could not be put back (" +
                         reason + "): it is now the file \"" + keptName + "\"")
    , m_fileName(fileName)
    , m_keptName(keptName)
    , m_reason(reason)
{
}

struct OutputFile::Impl {
    bool syncToDisk = false;
    int fd = -1;
    // The new file's first open description, which holds it as this save's own (SaveMark.h) for
    // as long as it exists: `fd` is opened anew once the file is named, and closed before the
    // rename.
    int hold = -1;
    // The file replaced, found once, when it is named; else the file read, whose folder's save
    // lock is held here.
    std::unique_ptr<ReplacedFile> replaced;
    const HeldFile* original = nullptr;
    std::optional<FolderSaveLock> heldLock;
    bool inPlace = false;  // the replaced file's owner cannot be kept: the content goes into it
    int folder = -1;       // the folder of the file replaced (a symbolic link's destination)
    std::string temporary; // the name of the file written, in folder, once it has one
    std::unique_ptr<FdStreamBuf> buffer;
    std::unique_ptr<std::ostream> stream;
    bool done = false;

    ~Impl() { release(); }

    // The file is gone or has taken the target's place: it is no longer held.
    void release()
    {
        if (hold >= 0)
            ::close(hold);
        hold = -1;
    }

    void discard()
    {
        // Removed while it is still held: no clean-up can take the name for a leftover meanwhile.
        if (!temporary.empty())
            ::unlinkat(folder, temporary.c_str(), 0);
        temporary.clear();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        release();
    }

    // Holds the new file `fd` as this save's own, before any other save's clean-up could take a
    // name it has for a leftover; the error number on failure.
    int holdNew()
    {
        holdAsSavesOwn(fd);
        hold = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        return hold >= 0 ? 0 : errno;
    }

    // A new file beside `target` (0666 less the umask, as for any new file; private when it is
    // to replace one), without a name where the file system allows; the error number on failure.
    int createTemporary(const std::string& target, bool replacing)
    {
        const mode_t mode = replacing ? 0600 : 0666;
        fd = openUnnamedFile(folder, mode);
        if (fd >= 0 || !noUnnamedFiles(errno))
            return fd >= 0 ? holdNew() : errno;
        for (int attempt = 0; fd < 0; ++attempt) {
            temporary = temporaryNameFor(target, folder);
            fd = ::openat(folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd < 0 && (errno != EEXIST || attempt > 100)) {
                temporary.clear();
                return errno;
            }
        }
        return holdNew();
    }

    // The finished file gets its hidden name beside `target` only now, for the rename: killed in
    // between, the next save of the target removes it (FolderSaveLock.h). It is then reached by
    // that name, as a file written under its name is.
    int nameTemporary(const std::string& target)
    {
        if (!temporary.empty())
            return 0;
        for (int attempt = 0; temporary.empty(); ++attempt) {
            const std::string name = temporaryNameFor(target, folder);
            const int error = giveName(fd, folder, name);
            if (error == 0)
                temporary = name;
            else if (error != EEXIST || attempt > 100)
                return error;
        }
        const int named = ::openat(folder, temporary.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        struct stat a {
        }, b{};
        if (named >= 0 && ::fstat(named, &a) == 0 && ::fstat(fd, &b) == 0 && a.st_ino == b.st_ino &&
            a.st_dev == b.st_dev)
            ::dup3(named, fd, O_CLOEXEC);
        if (named >= 0)
            ::close(named);
        return 0;
    }
};

OutputFile::OutputFile(const std::string& fileName, bool syncToDisk)
    : m_fileName(CurrentFolder::resolve(fileName))
    , m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    d.replaced = std::make_unique<ReplacedFile>(m_fileName);
    // A replaced file was the user's: it is not given up before the new one is on the disk.
    d.syncToDisk = syncToDisk || d.replaced->exists();
    d.folder = d.replaced->folder();
    const int error = d.createTemporary(d.replaced->name(), d.replaced->exists());
    d.inPlace = error == 0 && d.replaced->exists() && !d.replaced->givesOwnerTo(d.fd);
    if (error != 0) {
        d.discard();
        throw FileCreateError(m_fileName, systemReason(error));
    }
    d.buffer = std::make_unique<FdStreamBuf>(d.fd);
    d.stream = std::make_unique<std::ostream>(d.buffer.get());
}

OutputFile::OutputFile(const HeldFile& original, bool syncToDisk)
    : m_fileName(original.fileName())
    , m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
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
    d.folder = original.folder();
    d.heldLock.emplace(d.folder, original.name());
    int error = d.createTemporary(original.name(), true);
    // The new file takes the photograph's place: made by a user who may not give it the old
    // owner and group, it would take the file from its owner.
    if (error == 0 && !hasOwner(d.fd, existing) &&
        ::fchown(d.fd, existing.st_uid, existing.st_gid) != 0) {
        d.discard();
        throw FileCreateError(m_fileName,
                              "It belongs to another user or group, which the file replacing it "
                              "could not keep");
    }
    if (error == 0 && ::fchmod(d.fd, existing.st_mode & 07777) != 0)
        error = errno;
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
    if (m_impl && !m_impl->done)
        m_impl->discard();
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
    const bool replacing = d.replaced && d.replaced->exists();
    try {
        if (replacing && !d.inPlace)
            d.replaced->giveAttributesTo(d.fd);
    } catch (...) {
        d.discard();
        throw;
    }
    if (d.inPlace) {
        if (::fsync(d.fd) != 0)
            fail(errno);
        try {
            d.replaced->writeInto(d.fd, d.folder, std::exchange(d.temporary, {}));
        } catch (...) {
            // What it left beside the file is the user's copy now, not a save's leftover.
            unmarkSavesOwn(d.fd);
            d.discard();
            throw;
        }
        d.discard(); // the copy, written into the file
        return;
    }
    if (const int error = d.nameTemporary(d.original ? d.original->name() : d.replaced->name()))
        fail(error);
    if (d.syncToDisk && ::fsync(d.fd) != 0)
        fail(errno);
    struct stat written {};
    if (::fstat(d.fd, &written) != 0)
        fail(errno);
    const int fd = d.fd;
    d.fd = -1;
    if (::close(fd) != 0)
        fail(errno);
    // Whatever happens now, the temporary name is no longer ours to remove.
    const std::string temporary = std::exchange(d.temporary, {});
    // The mark goes once the file has the target's name, also when a later step fails.
    const auto unmark = [&] {
        unmarkSavesOwn(d.hold);
        d.release();
    };
    try {
        if (d.original)
            exchangeWithHeld(*d.original, temporary, written.st_ino, d.syncToDisk);
        else
            d.replaced->renameOver(d.folder, temporary, d.syncToDisk);
    } catch (...) {
        unmark();
        throw;
    }
    unmark();
}

void writeWholeFile(const std::string& fileName, std::string_view bytes)
{
    OutputFile file(fileName);
    file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.commit();
}

} // namespace corvanta
