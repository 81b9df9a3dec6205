#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta {

SingleInstance::SingleInstance(const QString& programFilePath)
{
    const QString folder = lockFolder();
    if (folder.isEmpty()) {
        qWarning("Single instance: no private folder for the lock; starting without one");
        return;
    }
    m_lock = std::make_unique<QLockFile>(folder + "/" + lockName(programFilePath));
    // Stale time 0: a lock is never old enough to steal while its owner lives; a lock left by a
    // process that died is still taken over.
    m_lock->setStaleLockTime(0);
    m_first = m_lock->tryLock(0);
    // A lock file that names no owner (left empty or damaged by a crash), or whose owner ran on
    // another host (the machine was renamed), is never stale by age with stale time 0, so it
    // would block every start for good. The lock folder belongs to this machine, so no process
    // elsewhere can hold it; removal still fails while a copy here holds the file.
    qint64 pid = 0;
    QString host, app;
    if (!m_first && m_lock->error() == QLockFile::LockFailedError &&
        (!m_lock->getLockInfo(&pid, &host, &app) || host != QSysInfo::machineHostName()) &&
        m_lock->removeStaleLockFile())
        m_first = m_lock->tryLock(0);
}

SingleInstance::~SingleInstance() = default;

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
