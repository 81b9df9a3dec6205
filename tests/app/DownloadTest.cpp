// The download from an emulated logger, the erase of its memory and the port list.
#include "MainWindowFixture.h"
#include "Registry.h"
#include "SerialDeviceMap.h"
#include "TestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Fixture that points the application at an emulated logger kept in a folder of the temporary
// directory, and reads back the settings the application stores under the Corvanta key of the
// local machine.
class DownloadTest : public MainWindowTest {
protected:
    // The emulated logger's folder, which connectLogger fills and names in the environment.
    QString logger() const { return m_dir.path() + "/logger"; }
    // Writes the logger's memory image and its capacity file, then sets CORVANTA_LOGGER_DIR to
    // that folder; a test calls it before start() or before the click that reaches the logger.
    void connectLogger(const QByteArray& memory)
    {
        writeFile("logger/memory.tlg", memory);
        writeFile("logger/capacity", "10");
        qputenv("CORVANTA_LOGGER_DIR", logger().toUtf8());
    }
    Registry settings() const
    {
        // Opens the key with false, where the tests that write settings pass true, so a test reads
        // what the application stored.
        Registry reg(RegistryRoot::LocalMachine);
        reg.openKey("\\Software\\Corvanta", false);
        return reg;
    }
};

// Each case downloads through the button after choosing the parameters dialog's offset and unit
// items. It then checks the browser page, the one dialog executed, the usage label, the table and
// tree, and the values stored in both the registry and the data module.
TEST_F(DownloadTest, DownloadFromTheLogger)
{
    // One download scenario: whether a logger is connected, the dialog choices, and the expected
    // usage text, stored offset and unit, and number of table rows.
    struct Case {
        bool logger;
        int offsetItem; // of the parameters dialog: 9 "3.5", 27 the empty item
        int unit;
        const char* usage;
        double storedOffset;
        int storedUnit;
        int rows;
    };
    // The empty offset item of the second case is expected to be stored as 0.0, with unit 0.
    const Case cases[] = {
        {true, 9, 1, "60%", 3.5, 1, 2},
        {true, 27, 0, "60%", 0.0, 0, 2},
        {false, 9, 1, "0", 0.0, 0, 0}, // no logger: -1, nothing stored, nothing said
    };
    // Each pass ends with TearDown and SetUp, so every case starts from a freshly set up fixture
    // while staying inside one TEST_F.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usage + std::to_string(c.offsetItem));
        if (c.logger)
            connectLogger(kSmallLog);
        start();
        // A log is loaded first, so the checks on the table and tree show whether the download
        // replaced or dropped that view.
        openLog(); // an old view the download must drop
        // Questions raised while opening the log are cleared, so the later check that none was
        // asked covers only the download.
        prompter_->questions.clear();
        FrmParameters->ComboBoxDaylightSaving->setCurrentIndex(c.offsetItem);
        FrmParameters->ComboBoxUnit->setCurrentIndex(c.unit);

        FrmMain->ButtonDownload->click();
        // Lets queued work finish before the checks read the window.
        settle();
        EXPECT_EQ(browser->visited, QStringList({"about:blank"}));
        EXPECT_EQ(prompter_->executed, QStringList({"FrmParameters"}));
        EXPECT_TRUE(prompter_->questions.empty());
        EXPECT_EQ(FrmMain->slblUsage->text(), c.usage);
        EXPECT_EQ(dmTervin->CDSTervin.active(), c.logger);
        // kSmallLog is expected to give two rows; without a logger the expected count is 0, so the
        // opened log's rows do not survive either way.
        EXPECT_EQ(FrmMain->dbgrd1->model()->rowCount(), c.rows);
        EXPECT_EQ(FrmMain->treeNodes().roots().empty(), !c.logger);
        if (c.logger) {
            // A successful download leaves its copy as gps_log.tlg in the work folder and selects
            // the tree node "Sport".
            EXPECT_TRUE(QFile::exists(work + "/gps_log.tlg"));
            EXPECT_EQ(FrmMain->treeNodes().selected()->text(), "Sport");
        }
        Registry reg = settings();
        // Exact float equality holds here because 3.5 and 0.0 are exactly representable.
        EXPECT_EQ(reg.readFloat("DayLightSavingTime"), c.storedOffset);
        EXPECT_EQ(reg.readInteger("MesureUnit"), c.storedUnit);
        EXPECT_EQ(dmTervin->MesureUnit, c.storedUnit);
        TearDown();
        SetUp();
    }
}

// Registry values written before start() decide which offset, unit and time-zone items the window
// selects as it is built; in the second case 2.25, unit 7 and zone 13 are expected to leave empty
// texts and a unit index of -1.
TEST_F(DownloadTest, SettingsChooseTheDialogsItems)
{
    struct Case {
        double offset;
        int unit, timeZone;
        const char *offsetText, *timeZoneText;
        int unitIndex;
    };
    const Case cases[] = {
        {3.5, 2, -5, "3.5", "-5", 2}, {2.25, 7, 13, "", "", -1}, // no such items: nothing selected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        {
            // The key is written and closed inside its own scope, before start() reads it.
            Registry reg(RegistryRoot::LocalMachine);
            reg.openKey("\\Software\\Corvanta", true);
            reg.writeFloat("DayLightSavingTime", c.offset);
            reg.writeInteger("MesureUnit", c.unit);
            reg.writeInteger("TimeZoneDifferent", c.timeZone);
            reg.closeKey();
        }
        start();
        EXPECT_EQ(FrmParameters->ComboBoxDaylightSaving->currentText(), c.offsetText);
        EXPECT_EQ(FrmParameters->ComboBoxUnit->currentIndex(), c.unitIndex);
        EXPECT_EQ(FrmMain->ComboBoxTimeZone->currentText(), c.timeZoneText);
        TearDown();
        SetUp();
    }
}

// Cancel leaves the memory file and the 60% usage with a single question. Ok empties the file,
// then shows a second message and the usage read again as 0%.
TEST_F(DownloadTest, DeleteLogAsksFirstAndConfirmsWithTheMemoryUse)
{
    connectLogger(kSmallLog);
    start();
    FrmMain->ButtonDownload->click();
    settle();
    ASSERT_EQ(FrmMain->slblUsage->text(), "60%");
    // Cancel runs before Ok, so the Cancel pass still finds the full memory file and only the Ok
    // pass erases it.
    for (const auto answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
        prompter_->questions.clear();
        prompter_->answers.push_back(answer);
        FrmMain->ButtonDeleteLogClick();
        ASSERT_FALSE(prompter_->questions.empty());
        EXPECT_EQ(prompter_->questions[0].title, "Deletion confirmation");
        EXPECT_EQ(prompter_->questions[0].text, "Are you sure to delete the log data?");
        // The memory file has size zero exactly when the answer was Ok.
        EXPECT_EQ(QFileInfo(logger() + "/memory.tlg").size() == 0, answer == QMessageBox::Ok);
        if (answer == QMessageBox::Cancel) {
            EXPECT_EQ(prompter_->questions.size(), 1u);
            EXPECT_EQ(FrmMain->slblUsage->text(), "60%");
            continue;
        }
        ASSERT_EQ(prompter_->questions.size(), 2u);
        EXPECT_EQ(prompter_->questions[1].title, "Data Operation");
        EXPECT_EQ(prompter_->questions[1].text, "The log data has been deleted.");
        EXPECT_EQ(FrmMain->slblUsage->text(), "0%") << "what the logger holds now";
    }

    // Without a logger nothing is erased, and nothing claims it was.
    qunsetenv("CORVANTA_LOGGER_DIR");
    // With the variable removed, the test still expects the confirmation and then a failure
    // message. The usage shows "0" without a percent sign, as in the no-logger download case.
    prompter_->questions.clear();
    FrmMain->ButtonDeleteLogClick();
    ASSERT_EQ(prompter_->questions.size(), 2u);
    EXPECT_EQ(prompter_->questions[1].text, "The log data could not be deleted.");
    EXPECT_EQ(FrmMain->slblUsage->text(), "0");
}

// After one real download, an empty or missing memory file makes the next download report that
// there are no records. The downloaded file's entry, the table, the tree and the stored unit of 1
// all stay as they were.
TEST_F(DownloadTest, ALoggerWithoutRecordsKeepsTheLastLogAndSaysSo)
{
    connectLogger(kSmallLog);
    start();
    FrmParameters->ComboBoxUnit->setCurrentIndex(1);
    FrmMain->ButtonDownload->click();
    settle();
    const QString log = work + "/gps_log.tlg";
    const auto downloaded = test::entryAt(log.toStdString());
    ASSERT_EQ(FrmMain->dbgrd1->model()->rowCount(), 2);

    // The logger erased, or a new one: the download brings nothing and destroys nothing.
    for (const char* memory : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(memory ? "erased" : "new");
        QFile::remove(logger() + "/memory.tlg");
        if (memory)
            writeFile("logger/memory.tlg", memory);
        prompter_->questions.clear();
        // Unit 2 is chosen before each download, yet the stored unit must still read 1.
        FrmParameters->ComboBoxUnit->setCurrentIndex(2);
        FrmMain->ButtonDownload->click();
        settle();
        EXPECT_EQ(test::entryAt(log.toStdString()), downloaded);
        ASSERT_EQ(prompter_->questions.size(), 1u);
        EXPECT_EQ(prompter_->questions[0].title, "Data Operation");
        EXPECT_EQ(prompter_->questions[0].text, "The logger holds no records.");
        EXPECT_EQ(FrmMain->slblUsage->text(), "0%");
        EXPECT_EQ(FrmMain->dbgrd1->model()->rowCount(), 2) << "the view stays";
        EXPECT_FALSE(FrmMain->treeNodes().roots().empty());
        EXPECT_EQ(settings().readInteger("MesureUnit"), 1) << "no download, no new settings";
    }
}

// Writes five device map entries, including a duplicate COM3, a COM300 and a name without the COM
// form. The port box must list bare numbers in ascending order, once each, without 300.
TEST_F(DownloadTest, PortListFromTheSerialDeviceMap)
{
    {
        Registry reg(RegistryRoot::LocalMachine);
        reg.openKey(SerialDeviceMap::MapKey, true);
        const char* const ports[][2] = {{"\\Device\\A", "COM3"},
                                        {"\\Device\\B", "COM1"},
                                        {"\\Device\\C", "COM3"},
                                        {"\\Device\\D", "COM300"},
                                        {"\\Device\\E", "XYZ"}};
        for (const auto& p : ports)
            reg.writeString(p[0], p[1]);
        reg.closeKey();
    }
    start();
    QStringList items;
    for (int i = 0; i < FrmMain->ComboBoxComport->count(); ++i)
        items << FrmMain->ComboBoxComport->itemText(i);
    // The machine's own ports may join the stored ones; the list stays ascending and single.
    EXPECT_TRUE(items.contains("1") && items.contains("3")) << items.join(",").toStdString();
    EXPECT_FALSE(items.contains("300"));
    // removeDuplicates returns how many items it removed, so 0 proves each port appears once.
    EXPECT_EQ(items.removeDuplicates(), 0);
    for (int i = 1; i < items.size(); ++i)
        EXPECT_LT(items[i - 1].toInt(), items[i].toInt());
    EXPECT_EQ(FrmMain->ComboBoxComport->currentIndex(), 0);

    // The manual choice: the list is usable only while the box is checked, and names the port.
    FrmMain->CheckBoxEnableManualDownload->click();
    EXPECT_TRUE(FrmMain->ComboBoxComport->isEnabled());
    FrmMain->ComboBoxComport->setCurrentText("3");
    EXPECT_EQ(FrmMain->downloadPort(), 3);
    FrmMain->CheckBoxEnableManualDownload->click();
    EXPECT_FALSE(FrmMain->ComboBoxComport->isEnabled());
    EXPECT_EQ(FrmMain->downloadPort(), 0);
}

} // namespace
