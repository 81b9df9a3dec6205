// Opening a file with the desktop's program: asked first, launched only when the desktop has one.
#include "AssociatedProgram.h"
#include "PrivateDesktop.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::test;

namespace {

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
        for (const QString name : {"/tmp/trip.kmz", "/tmp/TRIP.KMZ"}) {
            QStringList asked, launched;
            AssociatedProgram program(
                [&](const QString& type) {
                    asked << type;
                    return c.answer;
                },
                [&](const QString& file) {
                    launched << file;
                    return c.launchTaken;
                });
            EXPECT_EQ(program.open(name), c.opened);
            EXPECT_EQ(asked, QStringList{Kmz});
            EXPECT_EQ(launched, c.launched ? QStringList{name} : QStringList{});
        }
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
            const QString bin = desktop.pathWithoutTools();
            QFile tool(bin + "/xdg-mime");
            ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
            tool.write("#!/bin/sh\necho viewer.desktop\nexit 4\n");
            tool.close();
            tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        }
        EXPECT_EQ(xdgDefaultProgram(c.type, HangMs), c.expected);
    }
}

} // namespace
