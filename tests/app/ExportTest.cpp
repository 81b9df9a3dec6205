// Saving the view in each file type and converting it into a KMZ archive.
#include "MainWindowFixture.h"
#include "PrivateDesktop.h"
#include "ProgressDialog.h"
#include "Registry.h"
#include "TestFiles.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeView>
#include <atomic>
#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Fixture that starts the window and opens a log in SetUp, then clears the prompter's questions
// and captions, so each test sees only what its own actions raise.
class ExportTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        start();
        openLog();
        prompter_->questions.clear();
        prompter_->captions.clear();
    }
    // Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
    // empty one compare alike.
    QByteArray read(const QString& name) const
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A file standing for the globe viewer's program.
    QString viewer() { return writeFile("viewer/google-earth-pro", "#!/bin/sh\n"); }
};

// Saves the opened view once per filter under one base name given without an extension. Each save
// is expected to add the filter's extension and to begin with the listed bytes; for csv only a
// non-empty file is required.
TEST_F(ExportTest, SaveFileWritesEachType)
{
    struct Case {
        const char* filter;
        const char* extension;
        const char* firstBytes;
    };
    const Case cases[] = {
        {"tlg (*.tlg)", ".tlg", "2009/05/12 09:00:00,"},
        {"csv (*.csv)", ".csv", ""},
        {"gpx (*.gpx)", ".gpx", "<?xml"},
        {"nmea (*.nmea)", ".nmea", "$GP"},
        {"kml (*.kml)", ".kml", "<?xml"},
    };
    // One name is queued for each click, so the queued files and the clicks must stay in step.
    const QString base = m_dir.path() + "/out/gpsdata";
    QDir().mkpath(m_dir.path() + "/out");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        prompter_->filter = c.filter;
        prompter_->files.push_back(base);
        FrmMain->ButtonSaveFile->click();
        const QByteArray written = read(base + c.extension);
        EXPECT_FALSE(written.isEmpty());
        EXPECT_TRUE(written.startsWith(c.firstBytes));
    }
    EXPECT_TRUE(prompter_->questions.empty()); // no file was there before
    // First the proposed name in the folder of the opened log, then the one chosen last.
    EXPECT_EQ(prompter_->proposals.front(), m_dir.path() + "/logs/gpsdata");
    EXPECT_EQ(prompter_->proposals.back(), m_dir.path() + "/out/gpsdata");
}

// The overwrite question concerns the name with the extension added, not the name as typed. A file
// with the bare name never triggers it, while an existing gpsdata.csv is asked about and replaced
// only on Yes.
TEST_F(ExportTest, SaveFileAsksAboutTheFileReallyWritten)
{
    const QString base = m_dir.path() + "/gpsdata";
    struct Case {
        const char* existing; // besides the name as typed
        QMessageBox::StandardButton answer;
        bool asked, replaced;
    };
    const Case cases[] = {
        {"", QMessageBox::Yes, false, true}, // only "gpsdata" exists: nothing to ask
        {".csv", QMessageBox::No, true, false},
        {".csv", QMessageBox::Yes, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.existing) + (c.answer == QMessageBox::Yes ? " yes" : " no"));
        // The bare-named file is rewritten each pass and checked at the end, which shows the save
        // never writes to the name as typed.
        writeFile("gpsdata", "typed name");
        QFile::remove(base + ".csv");
        if (*c.existing)
            writeFile("gpsdata.csv", "old");
        prompter_->questions.clear();
        // answers is assigned rather than appended, so an answer left unused by an earlier pass
        // cannot carry into this one.
        prompter_->answers = {c.answer};
        prompter_->filter = "csv (*.csv)";
        prompter_->files.push_back(base);
        FrmMain->ButtonSaveFile->click();
        ASSERT_EQ(prompter_->questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_TRUE(prompter_->questions[0].text.startsWith("gpsdata.csv already exists"));
            // Replaced means the content is no longer "old"; after No the old content stays.
            EXPECT_EQ(read(base + ".csv") != "old", c.replaced);
        }
        EXPECT_EQ(read(base), "typed name");
    }
}

// The filter's extension is added only when the typed name does not already end with it, compared
// regardless of case. A different extension, as track.gpx saved as kml, gets the filter's
// extension appended after it.
TEST_F(ExportTest, SaveFileAddsTheExtensionOnlyToANameWithoutIt)
{
    struct Case {
        const char* typed;
        const char* filter;
        const char* written; // the only file in the folder afterwards
        bool existed;        // and the question names it
    };
    const Case cases[] = {
        {"track.gpx", "gpx (*.gpx)", "track.gpx", false},
        {"TRACK.GPX", "gpx (*.gpx)", "TRACK.GPX", false},
        {"track.Nmea", "nmea (*.nmea)", "track.Nmea", false},
        {"track.gpx", "kml (*.kml)", "track.gpx.kml", false},
        {"track", "csv (*.csv)", "track.csv", false},
        {"track.tlg", "tlg (*.tlg)", "track.tlg", true},
    };
    // Each case gets its own folder typed1, typed2 and so on, so the check that the folder holds
    // exactly one file ignores earlier cases.
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " as " + c.filter);
        const QString sub = "typed" + QString::number(++folder);
        const QString dir = m_dir.path() + "/" + sub;
        QDir().mkpath(dir);
        if (c.existed)
            writeFile(sub + "/" + c.written, "old");
        prompter_->questions.clear();
        prompter_->answers = {QMessageBox::Yes};
        prompter_->filter = c.filter;
        prompter_->files.push_back(dir + "/" + c.typed);
        FrmMain->ButtonSaveFile->click();
        EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{c.written});
        // The file was either newly written or, in the tlg case, replaced after the queued Yes.
        EXPECT_NE(read(dir + "/" + c.written), "old");
        ASSERT_EQ(prompter_->questions.size(), c.existed ? 1u : 0u);
        if (c.existed) {
            EXPECT_TRUE(prompter_->questions[0].text.startsWith(QString(c.written) + " already"));
        }
    }
}

// A read-only file, a named pipe or a dangling link at the target is reported with the reason
// text. Only the regular read-only file gets the overwrite question first, and in every case the
// entry that stood there is left as it was.
TEST_F(ExportTest, SaveFileReportsATargetItMayNotReplace)
{
    const QString base = m_dir.path() + "/gpsdata";
    const std::string target = (base + ".csv").toStdString();
    struct Case {
        const char* what;
        // Builds the object at the csv path; the lambdas capture the target and the fixture by
        // reference.
        std::function<void()> make;
        bool asked; // only about a regular file standing there
        const char* reason;
    };
    const Case cases[] = {
        {"a read-only file",
         [&] {
             writeFile("gpsdata.csv", "old");
             ::chmod(target.c_str(), 0444);
         },
         true, "Permission denied"},
        {"a named pipe", [&] { ::mkfifo(target.c_str(), 0600); }, false,
         "It is a named pipe, not a regular file"},
        {"a dangling link", [&] { ::symlink("nothing-here", target.c_str()); }, false,
         "It is a link to a file that does not exist (No such file or directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's object is removed before this case makes its own.
        QFile::remove(base + ".csv");
        c.make();
        // Taken after the object is made, so the final check compares against what this case
        // created.
        const auto made = entryAt(target);
        prompter_->questions.clear();
        prompter_->answers = {QMessageBox::Yes};
        prompter_->filter = "csv (*.csv)";
        prompter_->files.push_back(base);
        FrmMain->ButtonSaveFile->click();
        // The read-only case counts the overwrite question plus the error; the other two count
        // only the error.
        ASSERT_EQ(prompter_->questions.size(), c.asked ? 2u : 1u);
        EXPECT_EQ(prompter_->questions.back().text,
                  "Cannot create file \"" + base + ".csv\". " + c.reason);
        EXPECT_EQ(entryAt(target), made) << "what stood there is left whole";
    }
}

// With a record interval of 2 and the name "trip", the archive becomes trip.kmz, and the folder
// keeps its trailing slash. The progress dialog runs once and ends past its maximum of 2, and the
// archive is opened once.
TEST_F(ExportTest, ConvertToKmzThroughTheProgressDialog)
{
    // Listing an existing viewer file as the install path keeps the first-time viewer question
    // away, so only the "Convert to KMZ" caption appears.
    TdmTervin::GoogleEarthInstallPaths() = {viewer().toStdString()};
    FrmMain->ComboBoxRecordInterval->setCurrentText("2");
    prompter_->files.push_back(m_dir.path() + "/trip");
    FrmMain->ButtonKMZ->click();
    // The conversion runs on JvThread2; waiting for it and then settling lets its completion reach
    // the window before the checks.
    dmTervin->JvThread2.waitFor();
    settle();

    EXPECT_EQ(prompter_->captions, QStringList({"Convert to KMZ"})); // no viewer question
    EXPECT_EQ(prompter_->proposals, QStringList({m_dir.path() + "/logs/Corvanta"}));
    EXPECT_EQ(prompter_->executed, QStringList({"JvProgressDialog2"}));
    EXPECT_EQ(dmTervin->RecordInterval, 2);
    EXPECT_EQ(dmTervin->KmzFolder, (m_dir.path() + "/").toStdString());
    EXPECT_EQ(dmTervin->KmzFileName, "trip.kmz");
    EXPECT_GT(FrmMain->JvProgressDialog2->position(), FrmMain->JvProgressDialog2->maximum());
    EXPECT_EQ(FrmMain->JvProgressDialog2->maximum(), 2);
    EXPECT_EQ(opened, QStringList({m_dir.path() + "/trip.kmz"}));
    EXPECT_TRUE(QFile::exists(m_dir.path() + "/trip.kmz"));
    EXPECT_TRUE(FrmMain->ButtonKMZ->isEnabled());
}

// Once the archive is written, opening it goes through the AssociatedProgram in place. A report
// naming the path must appear when the launcher refuses or the desktop has no program for the
// type, and nothing when the launch is taken.
TEST_F(ExportTest, AnArchiveNoProgramOpensIsReportedWithItsPath)
{
    TdmTervin::GoogleEarthInstallPaths() = {viewer().toStdString()};
    // The name holds markup characters, and the report must contain the path exactly as written.
    const QString archive = m_dir.path() + "/<b>trip.kmz"; // shown as written
    const QString report =
        "The KMZ archive was written to:\n" + archive + "\n\nNo program was found to open it.";
    // The desktop's MIME database is asked for real where it says so; nothing is ever started.
    enum class Desktop { Fake, LaunchRefused, ProgramForKmz, NoProgramForKmz };
    struct Case {
        const char* name;
        Desktop desktop;
        bool launched;
        std::vector<QString> messages; // after the archive was written
    };
    const Case cases[] = {
        {"the launcher takes it", Desktop::Fake, true, {}},
        {"the launcher refuses it", Desktop::LaunchRefused, true, {report}},
        {"a desktop with a program for KMZ", Desktop::ProgramForKmz, true, {}},
        {"a desktop without a program for KMZ", Desktop::NoProgramForKmz, false, {report}},
    };
    // The cases with the real lookup need xdg-mime; without it they are skipped with a note on
    // stdout.
    const bool xdgMime = !QStandardPaths::findExecutable("xdg-mime").isEmpty();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool real =
            c.desktop == Desktop::ProgramForKmz || c.desktop == Desktop::NoProgramForKmz;
        if (real && !xdgMime) {
            std::cout << "[ skipped  ] " << c.name << ": xdg-mime is not installed\n";
            continue;
        }
        // Each case builds its own private desktop, which gives the real lookup either a
        // registration for the KMZ type or none.
        PrivateDesktop desktop;
        if (c.desktop == Desktop::ProgramForKmz)
            desktop.addProgramFor("application/vnd.google-earth.kmz");
        // In the Fake case the opener already in place must still record the archive. The others
        // install a lookup that is either the real one or always Found, and an opener that records
        // the file and reports success unless the case is LaunchRefused.
        if (c.desktop != Desktop::Fake)
            AssociatedProgram::install(std::make_unique<AssociatedProgram>(
                real ? AssociatedProgram::Lookup()
                     : [](const QString&) { return DefaultProgram::Found; },
                [this, &c](const QString& file, const OpenOutcome& outcome) {
                    opened << file;
                    outcome(c.desktop != Desktop::LaunchRefused);
                }));
        // The old archive is removed so the existence check reflects this run.
        QFile::remove(archive);
        opened.clear();
        prompter_->questions.clear();
        prompter_->files.push_back(archive);
        FrmMain->ButtonKMZ->click();
        dmTervin->JvThread2.waitFor();
        settle();

        // The opener is expected to go uncalled only where the real lookup finds no program.
        EXPECT_EQ(opened, c.launched ? QStringList({archive}) : QStringList());
        EXPECT_TRUE(QFile::exists(archive));
        std::vector<QString> messages;
        for (const Question& q : prompter_->questions) {
            EXPECT_EQ(q.title, "Convert to KMZ");
            messages.push_back(q.text);
        }
        EXPECT_EQ(messages, c.messages);
        EXPECT_TRUE(FrmMain->ButtonKMZ->isEnabled());
    }
}

// A desktop without a session, with a program registered for the KMZ type: the desktop's opener
// types the archive by its content, and opens it only when a program takes that type too.
TEST_F(ExportTest, AnArchiveTheDesktopsOpenerCannotOpenIsReported)
{
    // Both tools must be present for the desktop's own opener to work here; otherwise the test
    // returns early.
    if (QStandardPaths::findExecutable("xdg-open").isEmpty() ||
        QStandardPaths::findExecutable("file").isEmpty()) {
        std::cout << "[ skipped  ] xdg-open or file is not installed\n";
        return;
    }
    TdmTervin::GoogleEarthInstallPaths() = {viewer().toStdString()};
    // A folder name with a space checks that the path reaches the program as one argument, since
    // handled.txt must hold it on one line.
    const QString archive = m_dir.path() + "/my trips/trip.kmz";
    QDir().mkpath(m_dir.path() + "/my trips");
    const QString handled = m_dir.path() + "/handled.txt";
    struct Case {
        const char* name;
        QString types; // the program's
        bool opened;
    };
    const Case cases[] = {
        {"the program takes the KMZ type only", "application/vnd.google-earth.kmz", false},
        {"the program takes zip archives too", "application/vnd.google-earth.kmz;application/zip",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateDesktop desktop;
        // The program is a shell script that appends its first argument to handled.txt, registered
        // for the case's types with %f as its argument.
        desktop.withoutSession();
        const QString program =
            desktop.addTool("viewer", "printf '%s\\n' \"$1\" >> '" + handled.toUtf8() + "'\n");
        desktop.addProgramFor(c.types, program.toUtf8() + " %f");
        // The desktop's own lookup and opener, watched for the opener's answer.
        std::vector<bool> outcomes;
        // Keeps the real lookup and opens with xdgOpen, recording each outcome before passing it
        // on.
        AssociatedProgram::install(std::make_unique<AssociatedProgram>(
            AssociatedProgram::Lookup(), [&outcomes](const QString& file, OpenOutcome outcome) {
                xdgOpen(file, [&outcomes, outcome](bool taken) {
                    outcomes.push_back(taken);
                    outcome(taken);
                });
            }));
        QFile::remove(archive);
        QFile::remove(handled);
        prompter_->questions.clear();
        prompter_->files.push_back(archive);
        FrmMain->ButtonKMZ->click();
        dmTervin->JvThread2.waitFor();
        // The outcome arrives as an event after the worker ends, so events are processed until one
        // is recorded or ten minutes pass.
        const QDeadlineTimer hang(10 * 60 * 1000);
        while (outcomes.empty() && !hang.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);

        // Exactly one outcome, true only when the program also takes zip archives.
        EXPECT_EQ(outcomes, std::vector<bool>{c.opened});
        EXPECT_EQ(read(handled), c.opened ? archive.toUtf8() + "\n" : QByteArray());
        std::vector<QString> messages;
        for (const Question& q : prompter_->questions)
            messages.push_back(q.title + ": " + q.text);
        const QString report = "Convert to KMZ: The KMZ archive was written to:\n" + archive +
                               "\n\nNo program was found to open it.";
        EXPECT_EQ(messages, c.opened ? std::vector<QString>{} : std::vector<QString>{report});
    }
}

// While the KMZ worker runs, every listed command is disabled, and each is enabled again once it
// ends.
TEST_F(ExportTest, CommandsWaitForTheKmzWorker)
{
    bool release = false;
    // The worker body spins until release is set, keeping the worker running during the first
    // checks.
    dmTervin->JvThread2.onExecute = [&release] {
        while (!release)
            std::this_thread::yield();
    };
    // Returns while the worker is still spinning, so the checks below see the commands as the
    // worker holds them.
    FrmMain->JvProgressDialog2Show();
    const QWidget* waiting[] = {FrmMain->ButtonSaveFile, FrmMain->ButtonKMZ,
                                FrmMain->ButtonPOI,      FrmMain->ButtonOpenFile,
                                FrmMain->ButtonDownload, FrmMain->TreeView1,
                                FrmMain->ButtonFiltering};
    for (const QWidget* w : waiting)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    release = true;
    // Once waitFor returns the worker has ended, and the commands are expected to be enabled with
    // no settle call.
    dmTervin->JvThread2.waitFor();
    for (const QWidget* w : waiting)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
}

// An exception thrown in the worker becomes a single "Application Error" question with its
// message, and no archive is opened.
TEST_F(ExportTest, AFailingWorkerClosesTheDialog)
{
    TdmTervin::GoogleEarthInstallPaths() = {viewer().toStdString()};
    dmTervin->JvThread2.onExecute = [] { throw std::runtime_error("disk full"); };
    prompter_->files.push_back(m_dir.path() + "/trip.kmz");
    FrmMain->ButtonKMZ->click(); // returns: the dialog does not wait for a worker that ended
    dmTervin->JvThread2.waitFor();
    ASSERT_EQ(prompter_->questions.size(), 1u);
    EXPECT_EQ(prompter_->questions[0].title, "Application Error");
    EXPECT_EQ(prompter_->questions[0].text, "disk full");
    EXPECT_TRUE(opened.isEmpty());
}

// With a stored viewer path that does not exist, the first-time path question comes first.
// Cancelling still leads on to the export dialog, choosing a missing file ends silently, and
// choosing an existing file stores the path in the registry and in the data module.
TEST_F(ExportTest, GlobeViewerQuestion)
{
    struct Case {
        bool choose, exists;
        bool exportAsked, stored;
    };
    const Case cases[] = {
        {false, false, true, false}, // cancelled: the export goes on
        {true, false, false, false}, // a file that is not there: silently ends
        {true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.choose) + std::to_string(c.exists));
        prompter_->captions.clear();
        // Reset each pass to a missing file, so the first-time question is asked every time.
        dmTervin->GoogleEarthPath = "/nowhere/google-earth-pro";
        const QString chosen = c.exists ? viewer() : m_dir.path() + "/missing/google-earth-pro";
        // The archive dialog gets no queued name after this one, and so is cancelled.
        prompter_->files = {c.choose ? chosen : QString()}; // then the archive: cancelled
        FrmMain->ButtonKMZ->click();
        EXPECT_EQ(prompter_->captions.first(),
                  "First Time Initialization. Please Select Path of Google Earth!");
        EXPECT_EQ(prompter_->captions.size(), c.exportAsked ? 2 : 1);
        Registry reg(RegistryRoot::LocalMachine);
        reg.openKey("\\Software\\Corvanta", false);
        EXPECT_EQ(reg.valueExists("GoogleEarthPath"), c.stored);
        if (c.stored) {
            EXPECT_EQ(dmTervin->GoogleEarthPath, chosen.toStdString());
        }
    }
}

// With no time-zone item selected, the export stores the record interval of 5, then stops with one
// conversion error about the empty text before any dialog is executed.
TEST_F(ExportTest, TimeZoneWithoutItemStopsAfterTheRecordInterval)
{
    TdmTervin::GoogleEarthInstallPaths() = {viewer().toStdString()};
    FrmMain->ComboBoxTimeZone->setCurrentIndex(-1); // a stored difference of 13 selects none
    FrmMain->ComboBoxRecordInterval->setCurrentText("5");
    prompter_->files.push_back(m_dir.path() + "/trip");
    FrmMain->ButtonKMZ->click();
    ASSERT_EQ(prompter_->questions.size(), 1u);
    EXPECT_EQ(prompter_->questions[0].text, "'' is not a valid integer value");
    EXPECT_EQ(dmTervin->RecordInterval, 5);
    EXPECT_TRUE(prompter_->executed.isEmpty());
}

TEST_F(ExportTest, EmptyViewExportsNothing)
{
    // After the dataset is closed, neither save nor KMZ shows a file dialog, as the captions stay
    // empty.
    FrmMain->ButtonPOI->click(); // the log has a landmark; a view without one:
    dmTervin->CDSTervin.close();
    FrmMain->ButtonSaveFile->click();
    FrmMain->ButtonKMZ->click();
    EXPECT_TRUE(prompter_->captions.isEmpty());
}

// Ending the program while the KMZ worker still runs (its progress dialog was cancelled): the
// worker is joined before the table it walks is destroyed.
TEST_F(ExportTest, ClosingDuringACancelledKmzExportWaitsForTheWorker)
{
    // The real export, held until the window and the data module are on their way out, so that
    // it walks the table while they go, however busy the machine.
    std::atomic<bool> started{false}, closing{false};
    // A local copy keeps the data module reachable from the worker after the fixture's pointer is
    // nulled.
    TdmTervin* dm = dmTervin;
    dm->KmzFolder = m_dir.path().toStdString() + "/";
    dm->KmzFileName = "late.kmz";
    // The worker waits for the closing flag, then runs the real JvThread2Execute while the window
    // and the module are being destroyed.
    dm->JvThread2.onExecute = [dm, &started, &closing] {
        started = true;
        // Only a hang reaches the deadline: the closing below sets the flag at once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (!closing && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        dm->JvThread2Execute();
    };
    FrmMain->JvProgressDialog2Show();
    // The main thread waits until the worker has started, so the closing below is sure to find it
    // running.
    while (!started)
        std::this_thread::yield();

    // What the program does when its window closes: the window first, then the data module.
    closing = true;
    delete FrmMain;
    FrmMain = nullptr;
    dmTervin->DataModuleDestroy();
    delete dmTervin;
    dmTervin = nullptr;
    // The archive exists once the module is gone, which shows the worker finished writing it
    // before destruction completed.
    EXPECT_TRUE(QFile::exists(m_dir.path() + "/late.kmz"));
}

} // namespace
