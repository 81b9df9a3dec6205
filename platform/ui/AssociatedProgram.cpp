#include "AssociatedProgram.h"

#include "CurrentFolder.h"

#include <QCoreApplication>
#include <QMimeDatabase>
#include <QProcess>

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

void xdgOpen(const QString& fileName, OpenOutcome outcome)
{
    // Owned by the application: it lives as long as the opener runs, and an opener still
    // running when the program ends is stopped then (the program it started goes on).
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({fileName});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, outcome](int exitCode, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         outcome(status == QProcess::NormalExit && exitCode == 0);
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, outcome](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return; // the end of a started opener comes with finished()
                         opener->deleteLater();
                         outcome(false);
                     });
    opener->start();
}

AssociatedProgram::AssociatedProgram(Lookup lookup, Launcher launch)
    : m_lookup(std::move(lookup))
    , m_launch(std::move(launch))
{
    if (!m_lookup)
        m_lookup = [](const QString& mimeType) { return xdgDefaultProgram(mimeType); };
    if (!m_launch)
        m_launch = xdgOpen;
}

QString AssociatedProgram::mimeTypeOf(const QString& fileName)
{
    return QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name();
}

void AssociatedProgram::open(const QString& fileName, OpenOutcome outcome)
{
    // Unknown counts as none: saying so is better than a launch that may fail unseen.
    if (m_lookup(mimeTypeOf(fileName)) != DefaultProgram::Found) {
        outcome(false);
        return;
    }
    // The opener's working folder is not the program's current folder; an absolute name also
    // never reads as one of its options.
    m_launch(QString::fromStdString(CurrentFolder::resolve(fileName.toStdString())),
             std::move(outcome));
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
