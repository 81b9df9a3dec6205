#include "PrivateFolder.h"

#include "OutputFile.h"
#include "ReplacedFile.h"
#include "SaveMark.h"

#include <cerrno>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta {
namespace {

[[noreturn]] void fail(const ReplacedFile& beside, int error)
{
    throw FileCreateError(beside.fileName(), std::system_category().message(error));
}

} // namespace

PrivateFolder::PrivateFolder(const ReplacedFile& beside)
    : m_parent(::fcntl(beside.folder(), F_DUPFD_CLOEXEC, 0))
{
    if (m_parent < 0)
        fail(beside, errno);
    for (int attempt = 0;; ++attempt) {
        m_name = temporaryNameFor(beside.name(), m_parent);
        if (::mkdirat(m_parent, m_name.c_str(), 0700) == 0)
            break;
        if (errno != EEXIST || attempt > 100) {
            const int error = errno;
            ::close(m_parent);
            fail(beside, error);
        }
    }
    m_fd = ::openat(m_parent, m_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        ::unlinkat(m_parent, m_name.c_str(), AT_REMOVEDIR);
        ::close(m_parent);
        fail(beside, error);
    }
    // Until it is held, another save's clean-up may open it, but finds no mark on it.
    holdAsSavesOwn(m_fd);
    m_path = pathOfDescriptor(m_fd);
}

PrivateFolder::~PrivateFolder()
{
    // Only files are ever made here; each goes by its name in this folder, never through a link.
    const int listFd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd)) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                ::unlinkat(m_fd, name.c_str(), 0);
        }
        ::closedir(dir);
    } else if (listFd >= 0) {
        ::close(listFd);
    }
    // Removed while it is still held: no clean-up can take the name for a leftover meanwhile.
    ::unlinkat(m_parent, m_name.c_str(), AT_REMOVEDIR);
    ::close(m_fd);
    ::close(m_parent);
}

} // namespace corvanta
