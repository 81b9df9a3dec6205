#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>

namespace corvanta {

SingleInstance::SingleInstance(const QString& programFilePath)
    : m_lock(std::make_unique<QLockFile>(lockFolder() + "/" + lockName(programFilePath)))
{
    // Stale time 0: a lock is never old enough to steal while its owner lives; a lock left by a
    // process that died is still taken over.
    m_lock->setStaleLockTime(0);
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
    return QDir::tempPath();
}

} // namespace corvanta
