#include "FileLock.h"

#include <cerrno>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta {
namespace {

[[noreturn]] void fail(int error)
{
    throw FileLockError(error == EWOULDBLOCK
                            ? std::string("Another copy of the program keeps it locked")
                            : std::system_category().message(error));
}

// True when fd still is the file at name: a holder that finished may have removed the file we
// locked, and a lock on a removed file excludes nobody.
bool stillNamed(int fd, const std::string& name)
{
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && ::stat(name.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

FileLock::FileLock(const std::string& lockFileName, std::chrono::milliseconds wait)
    : m_name(lockFileName)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        m_fd = ::open(m_name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
        if (m_fd < 0)
            fail(errno);
        // Holders keep the lock for a few milliseconds, so a short poll hands it over at once.
        int error = 0;
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            error = errno;
            if (error != EINTR &&
                (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline))
                break;
            error = 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (error == 0 && stillNamed(m_fd, m_name))
            return;
        ::close(m_fd);
        m_fd = -1;
        if (error != 0)
            fail(error);
    }
}

FileLock::~FileLock()
{
    // Removed while still held, so that nobody locks a file that is about to disappear.
    ::unlink(m_name.c_str());
    ::close(m_fd);
}

} // namespace corvanta
