// Opening a file with the desktop's program: asked first, launched only when the desktop has one,
// and opened only when the opener says so.
#include "AssociatedProgram.h"
#include "PrivateDesktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Ten minutes: a bound that ends a hung helper process, not a time any case is expected to take.
constexpr int HangMs = 10 * 60 * 1000;
const QString Kmz = "application/vnd.google-earth.kmz";

TEST(AssociatedProgram, LaunchesOnlyWhatTheDesktopKnowsAProgramFor)
{
    struct Case {
        const char* name;
        DefaultProgram answer;
        bool launchTaken;
        bool launched, opened;
    } cases[] = {
        {"a program", DefaultProgram::Found, true, true, true},
        {"a program, the request not taken", DefaultProgram::Found, false, true, false},
        {"no program", DefaultProgram::None, true, false, false},
        {"the desktop cannot tell", DefaultProgram::Unknown, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The upper-case name must give the same type, so the type follows the extension
        // regardless of its case.
        for (const QString name : {"/tmp/trip.kmz", "/tmp/TRIP.KMZ"}) {
            QStringList asked, launched;
            // The first callback answers which program the desktop has for a type; the second
            // launches a file and reports through outcome whether the launch was taken.
            AssociatedProgram program(
                [&](const QString& type) {
                    asked << type;
                    return c.answer;
                },
                [&](const QString& file, const OpenOutcome& outcome) {
                    launched << file;
                    outcome(c.launchTaken);
                });
            std::vector<bool> outcomes;
            program.open(name, [&](bool opened) { outcomes.push_back(opened); });
            // One result per open in every case: Unknown counts as no program, and a launch not
            // taken reports false even though the launch happened.
            EXPECT_EQ(outcomes, std::vector<bool>{c.opened});
            EXPECT_EQ(asked, QStringList{Kmz});
            EXPECT_EQ(launched, c.launched ? QStringList{name} : QStringList{});
        }
    }
}

// The opener outside a desktop session: it types the archive by its content (a zip) and opens it
// only with a program for that type; its exit status says which.
TEST(AssociatedProgram, TheOpenersExitStatusTellsWhetherTheFileWasOpened)
{
    enum class Setup { ProgramForKmz, ProgramForKmzAndZip, NoOpener };
    struct Case {
        const char* name;
        Setup setup;
        bool opened;
    } cases[] = {
        {"a program for the type by name only", Setup::ProgramForKmz, false},
        {"a program for the archive's content too", Setup::ProgramForKmzAndZip, true},
        {"no opener", Setup::NoOpener, false},
    };
    const bool installed = !QStandardPaths::findExecutable("xdg-open").isEmpty() &&
                           !QStandardPaths::findExecutable("file").isEmpty();
    QTemporaryDir dir;
    // The space in the name checks that the path reaches the viewer as one argument: the viewer
    // records "$1", which must equal the whole path.
    const QString archive = dir.filePath("my trip.kmz");
    QFile zip(archive);
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    zip.write(QByteArray("PK\x05\x06") + QByteArray(18, '\0')); // an empty zip archive
    zip.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Printed and passed over with continue rather than GTEST_SKIP, so the case without an
        // opener still runs.
        if (c.setup != Setup::NoOpener && !installed) {
            std::cout << "[ skipped  ] " << c.name << ": xdg-open or file is not installed\n";
            continue;
        }
        PrivateDesktop desktop;
        desktop.withoutSession();
        const QString handled = dir.filePath("handled.txt");
        // Removed for each case so a launch from an earlier case cannot count.
        QFile::remove(handled);
        const QString viewer =
            desktop.addTool("viewer", "printf '%s\\n' \"$1\" >> '" + handled.toUtf8() + "'\n");
        const QByteArray exec = viewer.toUtf8() + " %f";
        if (c.setup == Setup::ProgramForKmz)
            desktop.addProgramFor(Kmz, exec);
        if (c.setup == Setup::ProgramForKmzAndZip)
            desktop.addProgramFor(Kmz + ";application/zip", exec);
        if (c.setup == Setup::NoOpener)
            desktop.pathWithoutTools();

        std::optional<bool> opened;
        xdgOpen(archive, [&](bool result) { opened = result; });
        // xdgOpen reports through its callback later, so events are processed until it has, or
        // until the bound expires.
        const QDeadlineTimer hang(HangMs);
        while (!opened && !hang.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(*opened, c.opened);
        QFile record(handled);
        // No record file means the viewer never ran, which matches the empty expectation.
        const QByteArray started = record.open(QIODevice::ReadOnly) ? record.readAll() : "";
        EXPECT_EQ(started, c.opened ? archive.toUtf8() + "\n" : QByteArray());
    }
}

TEST(AssociatedProgram, AsksTheDesktopsMimeDatabase)
{
    const bool installed = !QStandardPaths::findExecutable("xdg-mime").isEmpty();
    enum class Setup { Nothing, ProgramForKmz, ProgramForOtherType, NoXdgMime, FailingXdgMime };
    struct Case {
        const char* name;
        Setup setup;
        QString type;
        DefaultProgram expected;
    } cases[] = {
        {"no program at all", Setup::Nothing, Kmz, DefaultProgram::None},
        {"a program for the type", Setup::ProgramForKmz, Kmz, DefaultProgram::Found},
        {"a program for another type", Setup::ProgramForOtherType, Kmz, DefaultProgram::None},
        {"xdg-mime missing", Setup::NoXdgMime, Kmz, DefaultProgram::Unknown},
        {"xdg-mime failing", Setup::FailingXdgMime, Kmz, DefaultProgram::Unknown},
        {"a file of no known type", Setup::ProgramForKmz, "", DefaultProgram::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that replace or remove xdg-mime, and the empty type, do not need the real tool
        // installed.
        const bool needsXdgMime =
            c.setup != Setup::NoXdgMime && c.setup != Setup::FailingXdgMime && !c.type.isEmpty();
        if (needsXdgMime && !installed) {
            std::cout << "[ skipped  ] " << c.name << ": xdg-mime is not installed\n";
            continue;
        }
        PrivateDesktop desktop;
        if (c.setup == Setup::ProgramForKmz)
            desktop.addProgramFor(Kmz);
        if (c.setup == Setup::ProgramForOtherType)
            desktop.addProgramFor("application/gpx+xml");
        if (c.setup == Setup::NoXdgMime)
            desktop.pathWithoutTools();
        if (c.setup == Setup::FailingXdgMime) {
            desktop.pathWithoutTools();
            // This xdg-mime prints a program name but exits with 4; a failing exit must give
            // Unknown despite the output.
            desktop.addTool("xdg-mime", "echo viewer.desktop\nexit 4\n");
        }
        // An empty type gives Unknown even though a program for the KMZ type is installed.
        EXPECT_EQ(xdgDefaultProgram(c.type, HangMs), c.expected);
    }
}

} // namespace
