/*
 * Builds the main window, its data module and the parameters window in a temporary folder. The
 * prompts, the file dialogs, the embedded browser and the program launcher are replaced by fakes
 * that record what they are asked. SetUp points the settings, the work folder and the language at
 * the test and installs the fakes. start() creates the windows, and TearDown waits for the worker
 * threads, deletes the windows and data module and removes the fakes. A test queues answers and
 * file names in the ScriptedPrompter before the action that asks for them, then checks what was
 * recorded. Tests that run several cases call TearDown and SetUp by hand between cases.
 */
#pragma once
// The program's windows as ProgramMain assembles them, in a fresh work folder with settings of
// their own; every question is answered by a script, the browser and the launcher are fakes.
#include "AssociatedProgram.h"
#include "CurrentFolder.h"
#include "DataModuleSetup.h"
#include "DataModuleTervin.h"
#include "EmbeddedBrowser.h"
#include "FormDownloadParams.h"
#include "LanguageId.h"
#include "LanguageTexts.h"
#include "Prompter.h"
#include "mainForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace corvanta::test {

// One message box as it would have been shown: its title and text.
struct Question {
    QString title, text;
};

// Answers come in order from the front of its queues; once a queue is empty, a fixed default is
// returned.
class ScriptedPrompter : public Prompter {
public:
    QMessageBox::StandardButton message(QWidget*, QMessageBox::Icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons,
                                        QMessageBox::StandardButton) override
    {
        // The question is recorded before it is answered, so messages answered by default can be
        // checked too.
        questions.push_back({title, text});
        if (answers.empty())
            return QMessageBox::Ok;
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // An open dialog answers with the next queued file name, or with an empty name when none is
    // queued; CancelledOpenChangesNothing relies on this to act as a cancelled dialog.
    QString openFileName(QWidget*, const QString& caption, const QString&, const QString&,
                         QString*) override
    {
        captions << caption;
        return next();
    }
    QString saveFileName(QWidget*, const QString& caption, const QString& dir, const QString&,
                         QString* selectedFilter) override
    {
        captions << caption;
        // The folder the caller offers is kept as its proposal, so tests can check where a save
        // was meant to go.
        proposals << dir;
        // The filter is handed back only when the caller asks for one and a test has set one.
        if (selectedFilter && !filter.isEmpty())
            *selectedFilter = filter;
        return next();
    }
    int exec(QWidget* dialog) override
    {
        // Every dialog's object name is recorded, including the ones that are not run.
        executed << dialog->objectName();
        // The progress dialogs close themselves; every other window is closed at once.
        if (dialog->objectName() == "JvProgressDialog2" ||
            dialog->objectName() == "JvProgressDialog1")
            return Prompter::exec(dialog);
        // Every dialog other than the two progress dialogs returns 0 without being shown.
        return 0;
    }
    QString next()
    {
        if (files.empty())
            return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }
    std::deque<QString> files;
    std::deque<QMessageBox::StandardButton> answers;
    QString filter;
    QStringList captions, proposals, executed;
    std::vector<Question> questions;
};

class FakeBrowser : public EmbeddedBrowser {
public:
    using EmbeddedBrowser::EmbeddedBrowser;
    void navigate(const QString& url) override { visited << url; }
    // The last URL visited; value() gives an empty string when nothing was visited.
    QString url() const override { return visited.value(visited.size() - 1); }
    QStringList visited;
};

class FakeLauncher : public AssociatedProgram {
public:
    // Holds a reference to the fixture's list, so the list must outlive the launcher; TearDown
    // removes the launcher before the fixture is destroyed.
    explicit FakeLauncher(QStringList& opened)
        : m_opened(opened)
    {
    }
    void open(const QString& fileName, OpenOutcome outcome) override
    {
        m_opened << fileName;
        // Each file is reported as opened at once and with success.
        outcome(true);
    }

private:
    QStringList& m_opened;
};

// Two journeys of modes 2 and 4, a photograph on the second record, a FILENAME of blanks, and a
// landmark.
inline const char* const kSmallLog =
    "2009/05/12 08:00:00,121.500000,E,25.000000,N,10,0.00,2,1,,,\r\n"
    "2009/05/12 08:00:10,121.501000,E,25.001000,N,12,30.00,2,1,/photos,a.jpg,\r\n"
    "2009/05/12 08:00:20,121.502000,E,25.002000,N,14,60.00,2,1,,,\r\n"
    "2009/05/12 09:00:00,121.600000,E,25.100000,N,20,10.00,4,2,,,\r\n"
    "2009/05/12 09:00:10,121.601000,E,25.101000,N,22,90.00,4,2,,   ,\r\n"
    "2009/05/12 10:00:00,121.700000,E,25.200000,N,5,0.00,-1,0,,,\r\n";

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary folder could not be made, the test stops before anything is written.
        ASSERT_TRUE(m_dir.isValid());
        work = m_dir.path() + "/work";
        QDir().mkpath(work);
        // Settings are read from a folder inside the temporary folder; the logger folder variable
        // is removed.
        qputenv("CORVANTA_CONFIG_DIR", (m_dir.path() + "/config").toUtf8());
        qunsetenv("CORVANTA_LOGGER_DIR");
        CurrentFolder::set(work.toStdString());
        // The language lookup answers de_DE for every variable it asks about.
        setLanguageEnvironment([](const char*) { return std::optional<std::string>("de_DE"); });
        messageTexts() = MessageTexts::defaults();
        // No Google Earth paths during a test unless the test sets some; TearDown puts back two
        // default paths.
        TdmTervin::GoogleEarthInstallPaths() = {};

        auto prompter = std::make_unique<ScriptedPrompter>();
        // The raw pointer is kept before ownership passes to Prompter::install and is used until
        // TearDown installs nullptr.
        prompter_ = prompter.get();
        Prompter::install(std::move(prompter));
        AssociatedProgram::install(std::make_unique<FakeLauncher>(opened));
        // The factory keeps the browser it made last in browser.
        EmbeddedBrowser::setFactory([this](QWidget* parent) {
            browser = new FakeBrowser(parent);
            return browser;
        });
        QApplication::setApplicationName("Corvanta");
    }
    // Start-up in ProgramMain's order; tests that prepare files first call it themselves.
    void start()
    {
        // FrmMain, dmTervin and FrmParameters are the program's globals; they are set here and
        // cleared in TearDown.
        FrmMain = new TFrmMain;
        createDataModule();
        FrmParameters = new TFrmParameters(FrmMain);
        FrmMain->show();
        settle();
    }
    void TearDown() override
    {
        // Both worker threads are waited for before anything is deleted, so no worker is still
        // running when the data module goes.
        if (dmTervin) {
            dmTervin->JvThread2.waitFor();
            dmTervin->JvThread1.waitFor();
        }
        delete FrmMain;
        FrmMain = nullptr;
        // FrmParameters was created with FrmMain as its argument; here it is only cleared, not
        // deleted.
        FrmParameters = nullptr;
        delete dmTervin;
        dmTervin = nullptr;
        Prompter::install(nullptr);
        AssociatedProgram::install(nullptr);
        EmbeddedBrowser::setFactory({});
        setLanguageEnvironment({});
        TdmTervin::GoogleEarthInstallPaths() = {"/opt/google/earth/pro/google-earth-pro",
                                                "/usr/bin/google-earth-pro"};
    }
    // Queued resets and finish handlers arrive.
    static void settle() { QCoreApplication::processEvents(); }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // Names are relative to the temporary folder, and missing folders are created. A file that
        // cannot be opened fails the test without stopping it, and the full path is returned.
        const QString path = m_dir.path() + "/" + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Opens a log through the answered open dialog.
    void openLog(const QByteArray& log = kSmallLog)
    {
        // The queued path is the answer to the open dialog that the click brings up.
        prompter_->files.push_back(writeFile("logs/small.tlg", log));
        FrmMain->ButtonOpenFile->click();
        settle();
    }
    TreeNode* node(const std::vector<std::string>& path) const
    {
        // Follows the texts from the roots down. When siblings share a text, the last one wins;
        // the first text not found, or an empty path, gives nullptr.
        const TreeNode* parent = nullptr;
        TreeNode* found = nullptr;
        for (const std::string& text : path) {
            found = nullptr;
            const auto& list = parent ? parent->children() : FrmMain->treeNodes().roots();
            for (const auto& n : list) {
                if (n->text() == text)
                    found = n.get();
            }
            if (!found)
                return nullptr;
            parent = found;
        }
        return found;
    }
    // The texts of the tree, depth first, indented by level.
    QStringList treeTexts() const
    {
        QStringList texts;
        TreeNodes& tree = FrmMain->treeNodes();
        for (int i = 0; TreeNode* n = tree.nodeAt(i); ++i)
            texts << QString(n->level() * 2, ' ') + QString::fromStdString(n->text());
        return texts;
    }

    // Made once for each fixture object, so the same folder serves every case that calls TearDown
    // and SetUp by hand.
    QTemporaryDir m_dir;
    QString work;
    ScriptedPrompter* prompter_ = nullptr;
    FakeBrowser* browser = nullptr;
    // Files handed to the FakeLauncher, in order.
    QStringList opened;
};

} // namespace corvanta::test
