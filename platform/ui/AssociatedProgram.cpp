#include "AssociatedProgram.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

namespace corvanta {
namespace {

std::unique_ptr<AssociatedProgram>& installed()
{
    static std::unique_ptr<AssociatedProgram> p;
    return p;
}

} // namespace

DefaultProgram xdgDefaultProgram(const QString& mimeType, int timeoutMs)
{
    // Without the system's MIME database (Qt carries none of its own here) a file has no type.
    if (mimeType.isEmpty())
        return DefaultProgram::Unknown;
    QProcess query;
    query.setProgram(QStringLiteral("xdg-mime"));
    query.setArguments({QStringLiteral("query"), QStringLiteral("default"), mimeType});
    query.setStandardInputFile(QProcess::nullDevice());
    query.setStandardErrorFile(QProcess::nullDevice());
    query.start();
    if (!query.waitForStarted(timeoutMs))
        return DefaultProgram::Unknown;
    if (!query.waitForFinished(timeoutMs)) {
        query.kill();
        query.waitForFinished(timeoutMs);
        return DefaultProgram::Unknown;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return DefaultProgram::Unknown;
    // It names the program's desktop entry, or prints nothing when there is none.
    return query.readAllStandardOutput().trimmed().isEmpty() ? DefaultProgram::None
                                                             : DefaultProgram::Found;
}

AssociatedProgram::AssociatedProgram(Lookup lookup, Launcher launch)
    : m_lookup(std::move(lookup))
    , m_launch(std::move(launch))
{
    if (!m_lookup)
        m_lookup = [](const QString& mimeType) { return xdgDefaultProgram(mimeType); };
    if (!m_launch)
        m_launch = [](const QString& fileName) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
        };
}

QString AssociatedProgram::mimeTypeOf(const QString& fileName)
{
    return QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name();
}

bool AssociatedProgram::open(const QString& fileName)
{
    // Unknown counts as none: saying so is better than a launch that may fail unseen.
    if (m_lookup(mimeTypeOf(fileName)) != DefaultProgram::Found)
        return false;
    return m_launch(fileName);
}

AssociatedProgram& AssociatedProgram::instance()
{
    static AssociatedProgram real;
    return installed() ? *installed() : real;
}

void AssociatedProgram::install(std::unique_ptr<AssociatedProgram> launcher)
{
    installed() = std::move(launcher);
}

} // namespace corvanta
