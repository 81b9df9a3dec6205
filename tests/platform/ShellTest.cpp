/*
 * Checks three platform helpers through their public calls: SingleInstance, which allows one
 * running copy per program name through a lock file in a per-user folder; the mapping from locale
 * names to language ids and from those to code pages; and moving a file to the trash. Each
 * SingleInstance test points XDG_RUNTIME_DIR at a fresh temporary folder in SetUp, so the lock
 * files land there and are removed with the fixture. The language tests hand
 * setLanguageEnvironment a fake lookup over a map, and hand it an empty function at the end.
 */
#include "LanguageId.h"
#include "RecycleBin.h"
#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvanta;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    // The third argument 1 overwrites any value the session already set, so the lock goes to this
    // test's folder; m_runtime is constructed before SetUp runs, so its path already exists here.
    void SetUp() override { setenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8().constData(), 1); }
    // Removed when the fixture is destroyed, taking every lock file the test left with it.
    QTemporaryDir m_runtime;
};

TEST_F(SingleInstanceTest, LockIsNamedAfterTheProgramFile)
{
    // The lock name keeps only the part after the last slash and drops the last extension:
    // corvanta.bin gives the same lock as corvanta, while my.tool.exe keeps my.tool.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/corvanta", "PREVINST:corvanta"},
        {"/opt/x/corvanta.bin", "PREVINST:corvanta"},
        {"/opt/x/my.tool.exe", "PREVINST:my.tool"},
    };
    for (const auto& [program, lock] : cases)
        EXPECT_EQ(SingleInstance::lockName(program), lock) << program;
    // lockFolder follows XDG_RUNTIME_DIR as set in SetUp, compared in cleaned form.
    EXPECT_EQ(SingleInstance::lockFolder(), QDir::cleanPath(m_runtime.path()));
}

TEST_F(SingleInstanceTest, SecondStartOfTheSameProgramIsRefused)
{
    {
        // All three live at once inside this block; since the lock depends on the name alone, the
        // copy started from another folder is refused and a different name is not.
        SingleInstance first("/usr/bin/corvanta");
        SingleInstance second("/elsewhere/corvanta");
        SingleInstance otherName("/usr/bin/corvanta2");
        EXPECT_TRUE(first.isFirstInstance());
        EXPECT_FALSE(second.isFirstInstance());
        EXPECT_TRUE(otherName.isFirstInstance());
        // The lock file exists while its holder lives.
        EXPECT_TRUE(QFile::exists(m_runtime.path() + "/PREVINST:corvanta"));
    }
    // Leaving the block destroyed all three, which frees the lock for a new start.
    SingleInstance afterExit("/usr/bin/corvanta");
    EXPECT_TRUE(afterExit.isFirstInstance());
}

TEST_F(SingleInstanceTest, LockOfADeadProcessIsTakenOver)
{
    // Plants a lock file by hand, in the same process id, program, host layout the other tests
    // write, here with an empty program line.
    QFile lock(m_runtime.path() + "/PREVINST:corvanta");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("999999999\n\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    // The test treats the process id written as one that is not running, so the file must not
    // block a start.
    EXPECT_TRUE(SingleInstance("/usr/bin/corvanta").isFirstInstance());
}

TEST_F(SingleInstanceTest, LockHeldHereIsKeptWhateverHostItNames)
{
    // A copy that started before the machine was renamed still runs and holds its lock.
    SingleInstance running("/usr/bin/corvanta");
    // running holds the real lock; its file is then overwritten with this process's id and a
    // different host name.
    ASSERT_TRUE(running.isFirstInstance());
    QFile lock(m_runtime.path() + "/PREVINST:corvanta");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lock.write(QByteArray::number(::getpid()) + "\ncorvanta\nold-name-of-this-machine\n");
    lock.close();
    // running still holds the lock, so the host name in the file does not decide the outcome: a
    // second start is refused.
    EXPECT_FALSE(SingleInstance("/usr/bin/corvanta").isFirstInstance());
}

TEST_F(SingleInstanceTest, LeftOverLockFilesNeverBlockAStart)
{
    // Whatever a lock file says, only a living holder counts: a crash leaves any of these.
    const QByteArray contents[] = {
        "",
        "garbage\x01\xff",
        "1\n\n" + QSysInfo::machineHostName().toUtf8() +
            "\n", // a living process id, not holding it
        "999999999\ncorvanta\n" + QSysInfo::machineHostName().toUtf8() + "\n",
        // Written before the machine was renamed; the process ids may be alive under the new
        // name, but none of them holds the lock.
        "1\ncorvanta\nold-name-of-this-machine\n",
        QByteArray::number(::getpid()) + "\ncorvanta\nold-name-of-this-machine\n",
    };
    // Each pass rewrites the file that the previous pass's holders left behind after they were
    // destroyed.
    for (const QByteArray& content : contents) {
        QFile lock(m_runtime.path() + "/PREVINST:corvanta");
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(content);
        lock.close();
        SingleInstance first("/usr/bin/corvanta");
        // Printed as hex because some contents are not printable.
        EXPECT_TRUE(first.isFirstInstance()) << content.toHex().constData();
        // Once first has taken the lock over it refuses further starts, which shows the old file
        // was taken over rather than ignored.
        EXPECT_FALSE(SingleInstance("/usr/bin/corvanta").isFirstInstance());
    }
}

TEST_F(SingleInstanceTest, WithoutRuntimeFolderAPrivateFolderInTheTemporaryFolderHoldsTheLock)
{
    QTemporaryDir tmp;
    setenv("TMPDIR", tmp.path().toUtf8().constData(), 1);
    // Expected fallback: cleaned TMPDIR plus corvanta- and the user id, e.g. /t/corvanta-1000 for
    // a TMPDIR of /t and user id 1000.
    const QString own = QDir::cleanPath(tmp.path()) + "/corvanta-" + QString::number(getuid());
    // A runtime folder that does not exist and no variable at all must both lead to the same
    // fallback folder.
    for (const char* runtime :
         {static_cast<const char*>("absent"), static_cast<const char*>(nullptr)}) {
        if (runtime)
            setenv("XDG_RUNTIME_DIR", (m_runtime.path() + "/" + runtime).toUtf8().constData(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(SingleInstance::lockFolder(), own);
        // In Qt's permission flags 0x0077 covers every group and other bit, so only the owner may
        // have access.
        EXPECT_EQ(QFile::permissions(own) & 0x0077, 0) << "not open to others";
        EXPECT_TRUE(SingleInstance("/usr/bin/corvanta").isFirstInstance());
    }
    // A folder made open to others is made private again; a file in its place gives no folder,
    // and the program then starts without a lock rather than never.
    ASSERT_EQ(chmod(QFile::encodeName(own).constData(), 0777), 0);
    // Calling lockFolder again after the chmod to 0777 must make the folder private again.
    EXPECT_EQ(SingleInstance::lockFolder(), own);
    EXPECT_EQ(QFile::permissions(own) & 0x0077, 0);
    ASSERT_TRUE(QDir(own).removeRecursively());
    QFile planted(own);
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.close();
    // With a plain file at that path there is no folder and the empty string comes back, yet the
    // start below still succeeds.
    EXPECT_EQ(SingleInstance::lockFolder(), QString());
    EXPECT_TRUE(SingleInstance("/usr/bin/corvanta").isFirstInstance());
    // Later tests must not inherit this temporary folder.
    unsetenv("TMPDIR");
}

TEST(LanguageIdTest, LocaleNamesGiveWindowsLanguageIds)
{
    // Codeset and @modifier suffixes are ignored; an unknown territory falls back to its
    // language's default (de_LU gives what de_DE gives), and an unknown language, C, POSIX and the
    // empty name all give 1033.
    const std::pair<const char*, uint16_t> cases[] = {
        {"en_US.UTF-8", 1033},
        {"en_GB", 2057},
        {"de_DE.UTF-8@euro", 1031},
        {"fr_FR", 1036},
        {"es_ES.UTF-8", 3082},
        {"zh_TW.UTF-8", 1028},
        {"zh_CN.GB2312", 2052},
        {"ja_JP.eucJP", 1041},
        {"sv_FI", 2077},
        // an unknown territory takes the language's default, an unknown language English
        {"de_LU", 1031},
        {"pt", 1046},
        {"xx_YY", 1033},
        {"C", 1033},
        {"C.UTF-8", 1033},
        {"POSIX", 1033},
        {"", 1033},
    };
    for (const auto& [locale, id] : cases)
        EXPECT_EQ(languageIdOfLocale(locale), id) << locale;
}

TEST(LanguageIdTest, MessagesLocaleIsChosenLikeTheCLibraryDoes)
{
    struct Case {
        std::map<std::string, std::string> env;
        uint16_t id;
    };
    // Order as in the C library: a non-empty LC_ALL wins, an empty one is passed over for
    // LC_MESSAGES, then LANG, and nothing set gives 1033.
    const Case cases[] = {
        {{{"LC_ALL", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "ja_JP"}}, 1031},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "ja_JP"}}, 1036},
        {{{"LANG", "ja_JP.UTF-8"}}, 1041},
        {{}, 1033},
    };
    for (const Case& c : cases) {
        // nullopt means unset, which differs from a variable set to the empty string, as LC_ALL is
        // in the second case.
        setLanguageEnvironment([&](const char* name) -> std::optional<std::string> {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional(it->second);
        });
        EXPECT_EQ(systemDefaultLanguageId(), c.id);
    }
    setLanguageEnvironment({});
}

TEST(LanguageIdTest, CodePageFollowsTheLanguage)
{
    const std::pair<uint16_t, int> cases[] = {{1033, 1252}, {1031, 1252}, {1045, 1250},
                                              {1049, 1251}, {1032, 1253}, {1041, 932},
                                              {2052, 936},  {1028, 950},  {1042, 949}};
    for (const auto& [id, codePage] : cases)
        EXPECT_EQ(windowsCodePage(id), codePage) << id;
}

TEST(RecycleBinTest, FileGoesToTheTrash)
{
    QTemporaryDir dir;
    // Puts the trash inside the temporary folder, so the file is expected under
    // XDG_DATA_HOME/Trash/files.
    setenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8().constData(), 1);
    const QString file = dir.path() + "/photo.jpg";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(moveToRecycleBin(file));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(dir.path() + "/data/Trash/files/photo.jpg"));
    // Moving the same, now absent, name a second time reports failure.
    EXPECT_FALSE(moveToRecycleBin(file));
}

} // namespace
