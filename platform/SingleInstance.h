#pragma once
// The rule that one copy of the program runs at a time: a lock named "PREVINST:" followed by the
// program file's base name, so that copies started from differently named files run side by side.
#include <QLockFile>
#include <QString>
#include <memory>

namespace corvanta {

class SingleInstance {
public:
    // programFilePath: the running program's file (QCoreApplication::applicationFilePath()).
    explicit SingleInstance(const QString& programFilePath);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False for a second start, and when the lock cannot be written. A lock whose owner is not
    // alive here (dead, or named on another host), or that names no owner at all (empty,
    // damaged), is taken over.
    bool isFirstInstance() const { return m_first; }

    static QString lockName(const QString& programFilePath);
    // A folder of this user's alone: $XDG_RUNTIME_DIR when it names a folder, else
    // "corvanta-<uid>" in the temporary folder, kept at mode 0700. Empty when that name is taken
    // by anything but a folder of this user's.
    static QString lockFolder();

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_first = true;
};

} // namespace corvanta
