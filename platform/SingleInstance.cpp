#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta {

// The lock is an flock() on the file, not its content: the kernel drops it when its owner ends
// however it ends, so a lock left by a crash, an empty file or one of other text never blocks a
// start, and no process id has to be trusted.
SingleInstance::SingleInstance(const QString& programFilePath)
{
    const QString folder = lockFolder();
    if (folder.isEmpty()) {
        qWarning("Single instance: no private folder for the lock; starting without one");
        return;
    }
    const QByteArray path = QFile::encodeName(folder + "/" + lockName(programFilePath));
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        qWarning("Single instance: cannot open the lock file; starting without one");
        return;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        m_first = errno != EWOULDBLOCK;
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    // The owner's process id, for a person who looks; nothing reads it.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(m_fd, 0) == 0 && ::write(m_fd, pid.data(), pid.size()) < 0)
        qWarning("Single instance: cannot note the process id in the lock file");
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString SingleInstance::lockName(const QString& programFilePath)
{
    return QStringLiteral("PREVINST:") + QFileInfo(programFilePath).completeBaseName();
}

QString SingleInstance::lockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir::cleanPath(runtime);
    // The shared temporary folder lets every user make and keep files there: a folder of our
    // own keeps another user's lock (or a planted link) out of the way.
    const QString folder = QDir::tempPath() + "/corvanta-" + QString::number(::getuid());
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    if ((st.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return {};
    return folder;
}

} // namespace corvanta
