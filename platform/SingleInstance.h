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

    // False for a second start; a lock that cannot be taken for any reason counts as one.
    bool isFirstInstance() const { return m_first; }

    static QString lockName(const QString& programFilePath);
    // $XDG_RUNTIME_DIR when it names a folder, else the temporary folder.
    static QString lockFolder();

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_first = false;
};

} // namespace corvanta
