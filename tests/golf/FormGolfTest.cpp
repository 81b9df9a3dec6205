/*
 * Drives the golf window TFrmGolf through its own widgets under gtest, with every real outside
 * party replaced: ScriptedPrompter answers file dialogs and records message boxes, a temporary
 * folder serves as both the current folder and the settings folder, FakeSerialLink stands in for
 * the serial port, and ManualClock drives the transfer timers. SetUp installs the prompter before
 * any window exists, because the window reports a missing club list while it is being built. A
 * Write test calls prepareWrite, clicks Write, then alternates between link.deliver of device
 * replies and m_clock.advance. It checks the status panels, the sent counter, the progress bar and
 * which controls are enabled. main runs everything offscreen unless a platform is already chosen.
 */
#include "FormGolf.h"
#include "CourseGridModel.h"
#include "CurrentFolder.h"
#include "FakeSerialLink.h"
#include "FileErrors.h"
#include "GolfStatusBar.h"
#include "GolfTestGrid.h"
#include "HexView.h"
#include "ManualClock.h"
#include "Prompter.h"
#include "Registry.h"
#include "SerialDeviceMap.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::golf;
using namespace corvanta::golf::test;

namespace {

// Answers the window's questions: file dialogs from a script, message boxes recorded.
class ScriptedPrompter : public Prompter {
public:
    // Records the text and always answers Ok, so a test sees every message the window showed and
    // the window always takes its Ok path.
    QMessageBox::StandardButton message(QWidget*, QMessageBox::Icon, const QString&,
                                        const QString& text, QMessageBox::StandardButtons,
                                        QMessageBox::StandardButton) override {
        messages << text;
        return QMessageBox::Ok;
    }
    // Counts the dialog and returns the same scripted name on every call, so a test sets fileName
    // before each click that opens a dialog.
    QString openFileName(QWidget*, const QString&, const QString&, const QString&,
                         QString*) override {
        ++dialogs;
        return fileName;
    }
    // Counted together with the open dialog in one tally, so FileCommands can add up every dialog
    // the window opened.
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&,
                         QString*) override {
        ++dialogs;
        return fileName;
    }
    QStringList messages;
    QString fileName;
    int dialogs = 0;
};

class FormGolfTest : public ::testing::Test {
protected:
    // Runs before each test's window is built: the constructor already reads the club list from
    // the current folder and reports failures through the installed prompter.
    void SetUp() override {
        auto prompter = std::make_unique<ScriptedPrompter>();
        // Ownership passes to Prompter::install; the raw pointer is kept only to read messages and
        // set fileName.
        m_prompter = prompter.get();
        Prompter::install(std::move(prompter));
        // Settings stores go under the temporary folder, so a file such as
        // config/HKEY_LOCAL_MACHINE.reg belongs to this test alone.
        qputenv("CORVANTA_CONFIG_DIR", m_dir.filePath("config").toUtf8());
        CurrentFolder::set(m_dir.path().toStdString());
    }
    // Installs nullptr in place of this test's ScriptedPrompter, which m_prompter points into.
    void TearDown() override { Prompter::install(nullptr); }
    void writeFile(const QString& name, const QByteArray& bytes) {
        // Creates the parent folders first, so names such as "Clubs/1.bin" can be written.
        QDir(m_dir.path()).mkpath(QFileInfo(m_dir.filePath(name)).path());
        writeWholeFile(m_dir.filePath(name).toStdString(), bytes.toStdString());
    }
    // Two clubs with CRLF line ends: club 1 is a 256-byte file, and club 2 is five bytes so its
    // hex view is short enough to compare whole.
    void writeClubs() {
        writeFile("List.clubs", "Driver\r\nIron\r\n");
        writeFile("Clubs/1.bin", QByteArray(256, '\x11'));
        writeFile("Clubs/2.bin", QByteArray("\x01\x02\x03\x04\x05", 5));
    }
    // A window ready to Write a one-point course with club 1 over the fixed port, its transfer
    // timed by the test's clock.
    void prepareWrite(TFrmGolf& form, FakeSerialLink& link,
                      TransferClock clock = {1000, 5000, 0, 0})
    {
        // Forwards the fake link as a pointer to the overload below.
        prepareWrite(form, &link, clock);
    }
    // A null link: the real serial port.
    void prepareWrite(TFrmGolf& form, SerialLink* link, TransferClock clock = {1000, 5000, 0, 0})
    {
        // Every transfer timer runs on the test's ManualClock, so nothing fires until the test
        // calls m_clock.advance.
        clock.timers = &m_clock;
        form.setSerialLink(link, clock);
        // Index 0 selects the first club listed, "Driver", whose image comes from Clubs/1.bin.
        form.scbbClub->setCurrentIndex(0);
        // After this the course has "121.5" in cell (1,2), which the closing test checks is still
        // there.
        setPoint(form.courseGrid(), 1, 0, "121.5", "E", "25.03", "N");
        // Ticks the fixed-port checkbox; without it, Write ends with "Invalid Com Port", as
        // WriteChecksClubCourseAndPort shows.
        form.chkComport->click();
    }
    // The panel's full text, which can differ from what the panel shows once it is cut.
    static QString status(TFrmGolf& form, int panel) { return form.stsbrStatus->panelText(panel); }
    // The panel shows its text whole, or cut visibly ("…") with the whole text as its tooltip:
    // never cut so that it reads as another text.
    static void expectWholeOrVisiblyCut(TFrmGolf& form, int panel)
    {
        // The window's layout must settle first; before that, panelWidth and shownText can still
        // reflect an earlier size.
        QApplication::processEvents(); // the layout settles
        const GolfStatusBar& bar = *form.stsbrStatus;
        const QString text = bar.panelText(panel), shown = bar.shownText(panel);
        // The shown text, plus 4 pixels, must fit inside the panel.
        EXPECT_LE(QFontMetrics(bar.font()).horizontalAdvance(shown) + 4, bar.panelWidth(panel))
            << shown.toStdString();
        if (shown == text) {
            EXPECT_EQ(bar.panelToolTip(panel), "");
            return;
        }
        // Either side of the ellipsis must match the whole text. For "Cannot open port COM12.", a
        // shown "Cannot op…COM12." passes, while "Cannot open port COM1" fails because it has no
        // ellipsis.
        const qsizetype cut = shown.indexOf(QChar(0x2026));
        ASSERT_GE(cut, 0) << shown.toStdString() << " for " << text.toStdString();
        EXPECT_TRUE(text.startsWith(shown.left(cut))) << shown.toStdString();
        EXPECT_TRUE(text.endsWith(shown.mid(cut + 1))) << shown.toStdString();
        EXPECT_EQ(bar.panelToolTip(panel), text);
    }

    // A fresh folder for each test, removed when the fixture goes.
    QTemporaryDir m_dir;
    ScriptedPrompter* m_prompter = nullptr;
    ManualClock m_clock;
};

} // namespace

// With no List.clubs file, building the window gives exactly one "Cannot open file" message and an
// empty club box.
TEST_F(FormGolfTest, CreationLaysOutTheWindowAndReportsAMissingClubList) {
    TFrmGolf form;
    ASSERT_EQ(m_prompter->messages.size(), 1);
    EXPECT_TRUE(m_prompter->messages[0].startsWith("Cannot open file"));
    EXPECT_EQ(form.scbbClub->count(), 0);
    EXPECT_EQ(form.GolfAppPath(), m_dir.path());

    const CourseGridModel& model = form.gridModel();
    // 128 columns hold 32 holes of 4 columns each, so column 127 falls in hole 32.
    ASSERT_EQ(model.columnCount(), 128);
    ASSERT_EQ(model.rowCount(), 128);
    const auto header = [&](int section, int role) {
        return model.headerData(section, Qt::Horizontal, role).toString();
    };
    EXPECT_EQ(header(0, CourseGridModel::HoleMarkupRole), "<P align=\"center\"> Hole 1 </P>");
    EXPECT_EQ(header(127, CourseGridModel::HoleMarkupRole), "<P align=\"center\"> Hole 32 </P>");
    const char* columns[] = {"Longitude", "Direction", "Latitude", "Direction"};
    // Columns 4 to 7 carry both markup and plain headers; the plain text is the same caption
    // without the paragraph tags.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(header(4 + i, CourseGridModel::HeaderMarkupRole),
                  QString("<P align=\"center\"> %1 </P>").arg(columns[i]));
        EXPECT_EQ(header(4 + i, Qt::DisplayRole), columns[i]);
    }
    // Row 0 is labelled "Green"; the other rows are labelled with their own number.
    EXPECT_EQ(model.headerData(0, Qt::Vertical, Qt::DisplayRole), "Green");
    EXPECT_EQ(model.headerData(127, Qt::Vertical, Qt::DisplayRole), "127");
    // One merge for each of the 32 holes.
    EXPECT_EQ(form.courseGrid().merges().size(), 32u);
    EXPECT_EQ(form.courseGrid().merges().back(), (CellMerge{125, 0, 4, 1}));
    // Every data cell, from row 2 and column 1 onward, starts empty.
    for (int r = 2; r < GridRows; ++r)
        for (int c = 1; c < GridColumns; ++c)
            ASSERT_EQ(form.courseGrid().cell(c, r), "");

    // The window is shown first, so that isVisible and the status bar's layout reflect a window on
    // screen.
    form.show();
    EXPECT_EQ(form.windowTitle(), QApplication::applicationName() + " 1.1.1.42");
    EXPECT_EQ(status(form, 0), "File Name:");
    // The fixed widths of the four status panels, in pixels.
    const int widths[] = {80, 600, 150, 50};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form.stsbrStatus->panelWidth(i), widths[i]);
    EXPECT_EQ(form.sprgrsbr1->width(), 35);
    // Validate and Convert stay hidden, though Convert still works when clicked from code.
    EXPECT_FALSE(form.btnValidate->isVisible());
    EXPECT_FALSE(form.btnConvert->isVisible());
    // The port box stays disabled until the fixed-port checkbox is ticked. Its 20 entries run from
    // COM1 to COM20, so index n selects COM(n+1).
    EXPECT_FALSE(form.cbbComport->isEnabled());
    EXPECT_EQ(form.cbbComport->count(), 20);
}

// Columns 6 and 8 are edited with combo boxes; columns 5 and 7 use a line editor. All four are
// tried on row 3.
TEST_F(FormGolfTest, EditorsOfferDirectionsAndKeepNumbersAsTyped) {
    TFrmGolf form;
    QAbstractItemDelegate* delegate = form.advstrngrdGolf->itemDelegate();
    QWidget* parent = form.advstrngrdGolf->viewport();
    struct Case {
        int gridColumn;
        QStringList items; // empty: the number editor
    } cases[] = {{6, {"E", "W", ""}}, {8, {"N", "S", ""}}, {5, {}}, {7, {}}};
    for (const Case& c : cases) {
        const QModelIndex index = form.gridModel().indexOf(c.gridColumn, 3);
        std::unique_ptr<QWidget> editor(delegate->createEditor(parent, {}, index));
        delegate->setEditorData(editor.get(), index);
        if (c.items.isEmpty()) {
            auto* line = qobject_cast<QLineEdit*>(editor.get());
            ASSERT_TRUE(line) << c.gridColumn;
            // The trailing "x" is refused, but "-121.50" is kept exactly as typed, with its
            // trailing zero.
            QTest::keyClicks(line, "-121.50x");
            delegate->setModelData(line, &form.gridModel(), index);
            EXPECT_EQ(form.courseGrid().cell(c.gridColumn, 3), "-121.50");
        } else {
            auto* combo = qobject_cast<QComboBox*>(editor.get());
            ASSERT_TRUE(combo) << c.gridColumn;
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            EXPECT_EQ(items, c.items);
            EXPECT_FALSE(combo->isEditable());
            // Item 1 is "W" or "S", and the cell receives exactly that item's text.
            combo->setCurrentIndex(1);
            delegate->setModelData(combo, &form.gridModel(), index);
            EXPECT_EQ(form.courseGrid().cell(c.gridColumn, 3), c.items[1].toStdString());
        }
    }
}

// Runs Save, Save again, New and Open in order on one window, counting the dialogs as it goes.
TEST_F(FormGolfTest, FileCommands) {
    TFrmGolf form;
    // setPoint writes the course grid directly, so gridChanged tells the window that the grid
    // changed outside its views.
    setPoint(form.courseGrid(), 1, 0, "121.5", "E", "25.03", "N");
    form.gridChanged();

    // Save with no course file asks for a name and adds the extension.
    m_prompter->fileName = m_dir.filePath("sub/course");
    QDir(m_dir.path()).mkpath("sub");
    // The scripted name has no extension, so ".csv" is added. The current folder moves to "sub".
    form.sbtbtnSave->click();
    EXPECT_EQ(m_prompter->dialogs, 1);
    const QString saved = m_dir.filePath("sub/course.csv");
    EXPECT_EQ(form.GolfFileName(), saved);
    EXPECT_EQ(status(form, 1), saved);
    EXPECT_EQ(QString::fromStdString(CurrentFolder::get()), m_dir.filePath("sub"));
    // The saved file starts with the point's four cells, followed by an empty quoted field.
    EXPECT_TRUE(readWholeFile(saved.toStdString()).starts_with("121.5,E,25.03,N,\"\""));

    // A second Save writes without asking.
    form.courseGrid().setCell(1, 2, "121.6");
    // The course now has an existing file, so this Save opens no dialog.
    form.sbtbtnSave->click();
    EXPECT_EQ(m_prompter->dialogs, 1);
    EXPECT_TRUE(readWholeFile(saved.toStdString()).starts_with("121.6,"));

    // New empties the course and forgets the file.
    form.sbtbtnNew->click();
    // New clears the course but keeps the "Green" label in column 0.
    EXPECT_EQ(form.courseGrid().cell(1, 2), "");
    EXPECT_EQ(form.courseGrid().cell(0, 2), "Green");
    EXPECT_EQ(form.GolfFileName(), "");
    EXPECT_EQ(status(form, 1), "");

    // Open reads the file; a missing one leaves the grid, shows nothing, and takes the name.
    m_prompter->fileName = saved;
    form.sbtbtnLoadFile->click();
    EXPECT_EQ(form.courseGrid().cell(1, 2), "121.6");
    const QString missing = m_dir.filePath("missing.csv");
    m_prompter->fileName = missing;
    // A missing file leaves the grid as it was and takes the name. The only "Cannot open" message
    // is still the one from building the window, since this test wrote no club list.
    form.sbtbtnLoadFile->click();
    EXPECT_EQ(form.courseGrid().cell(1, 2), "121.6");
    EXPECT_EQ(status(form, 1), missing);
    EXPECT_TRUE(m_prompter->messages.filter("Cannot open").size() == 1); // the club list only

    // Save to a name whose file does not exist asks again.
    m_prompter->fileName = QString();
    // Dialog count: the first Save, the two Opens and this Save make 4.
    form.sbtbtnSave->click();
    EXPECT_EQ(m_prompter->dialogs, 4);
}

// With a club list present, the window shows no messages and selects no club, so no club file is
// read until the user picks one.
TEST_F(FormGolfTest, ClubListAndClubFiles) {
    writeClubs();
    TFrmGolf form;
    EXPECT_TRUE(m_prompter->messages.isEmpty());
    ASSERT_EQ(form.scbbClub->count(), 2);
    EXPECT_EQ(form.scbbClub->currentIndex(), -1);
    form.scbbClub->setCurrentIndex(1);
    // Club 2's five bytes appear in the hex view four per line, each line starting with its
    // 8-digit hex offset.
    EXPECT_EQ(form.mphxdtr2->bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(form.mphxdtr2->toPlainText(), "00000000  01 02 03 04\n00000004  05");

    // The club file is removed after the list was loaded, so selecting club 1 fails: the view
    // empties and one message is shown.
    QFile::remove(m_dir.filePath("Clubs/1.bin"));
    form.scbbClub->setCurrentIndex(0);
    EXPECT_TRUE(form.mphxdtr2->bytes().empty());
    ASSERT_EQ(m_prompter->messages.size(), 1);
    EXPECT_TRUE(m_prompter->messages[0].startsWith("Cannot open file"));
}

// Write checks the club first, then the course, then the port, and stops at the first failure.
TEST_F(FormGolfTest, WriteChecksClubCourseAndPort) {
    writeClubs();
    TFrmGolf form;
    // A direction in cell (2,2) with no number in (1,2) makes the record invalid.
    form.courseGrid().setCell(2, 2, "E"); // an invalid course
    form.sbtbtnTransfer->click();
    EXPECT_EQ(status(form, 2), "Please select the club.");

    form.scbbClub->setCurrentIndex(0);
    form.sbtbtnTransfer->click();
    EXPECT_EQ(status(form, 2), "Invalid Record");
    // The cursor is moved to the cell that made the record invalid.
    EXPECT_EQ(form.advstrngrdGolf->currentIndex(), form.gridModel().indexOf(1, 2));

    setPoint(form.courseGrid(), 1, 0, "121.5", "E", "25.03", "N");
    form.sbtbtnTransfer->click();
    // The transfer image is written before the port is checked, so temp.bin exists even though
    // Write stopped here.
    EXPECT_EQ(status(form, 2), "Invalid Com Port");
    EXPECT_EQ(QFileInfo(m_dir.filePath("temp.bin")).size(), 33024);

    form.btnConvert->click();
    EXPECT_EQ(m_prompter->messages, QStringList{"OK!"});
}

// Runs a whole Write over the fake link, from the first reply to the final one.
TEST_F(FormGolfTest, WriteRunsTheExchangeAndReleasesEveryControl) {
    writeClubs();
    FakeSerialLink link; // outlives the window, which closes it
    TFrmGolf form;
    prepareWrite(form, link);
    // Index 4 selects COM5.
    form.cbbComport->setCurrentIndex(4);
    form.sbtbtnTransfer->click();
    EXPECT_EQ(link.lastPort, "COM5");
    EXPECT_EQ(status(form, 2), "Waiting for device");

    // The first reply moves the window on and locks the club box and the grid for the rest of the
    // transfer.
    link.deliver("$OK!\r\n");
    EXPECT_EQ(status(form, 2), "Reset Device.");
    EXPECT_FALSE(form.scbbClub->isEnabled());
    EXPECT_FALSE(form.advstrngrdGolf->isEnabled());

    // A course file dialog between Write and sending moves the current folder; the image is
    // still sent from where it was written.
    m_prompter->fileName = QString();
    CurrentFolder::set(m_dir.filePath("Clubs").toStdString());
    // The second and third replies start the sending.
    link.deliver("$FINISH\r\n$OK!\r\n");
    EXPECT_EQ(status(form, 2), "Transfering..");
    const QByteArray image =
        QByteArray::fromStdString(readWholeFile(m_dir.filePath("temp.bin").toStdString()));
    // The window sends on a zero-delay timer, which only advance makes fire.
    m_clock.advance(0);
    // The first 8 bytes written are the two 4-byte commands; everything after them is the image,
    // byte for byte.
    EXPECT_EQ(link.written.mid(8), image);
    // The image is 33024 bytes, so the counter shows all of it and the progress bar is full.
    EXPECT_EQ(form.slblSent->text(), "33024");
    EXPECT_EQ(form.sprgrsbr1->value(), form.sprgrsbr1->maximum());

    // The last reply ends the Write: one message box, the port closed, and every control enabled
    // again.
    link.deliver("$FINISH\r\n");
    EXPECT_EQ(status(form, 2), "Transfer completed.");
    EXPECT_EQ(m_prompter->messages, QStringList{"Transfer Completed!"});
    EXPECT_FALSE(link.isOpen());
    for (QWidget* w :
         std::initializer_list<QWidget*>{form.sbtbtnNew, form.sbtbtnTransfer, form.advstrngrdGolf,
                                         form.scbbClub, form.cbbComport})
        EXPECT_TRUE(w->isEnabled());
}

// Each case first leaves the status in another state, either from a completed Write or an invalid
// record. It then checks that a Write whose port will not open shows only its own outcome.
TEST_F(FormGolfTest, WriteStartsFromAClearedStatusAndNamesAPortItCannotOpen)
{
    enum class Before { Completed, InvalidRecord };
    struct Case {
        const char* name;
        Before before; // what the earlier Write left in the status
        bool realPort; // else the fake link, its logger unplugged
        int fixedPort;
        const char* machineStore; // replaces the serial device map, which knows COM7's device
        QString status;
        QString message; // the start of the error shown
    } cases[] = {
        {"unplugged after a completed Write", Before::Completed, false, 1, nullptr,
         "Cannot open port COM1.", ""},
        {"COM12 unplugged after a completed Write", Before::Completed, false, 12, nullptr,
         "Cannot open port COM12.", ""},
        {"unplugged after the course was corrected", Before::InvalidRecord, false, 1, nullptr,
         "Cannot open port COM1.", ""},
        {"a fixed port no device is known at", Before::InvalidRecord, true, 20, nullptr,
         "Cannot open port COM20.", ""},
        {"a fixed port whose device is gone", Before::InvalidRecord, true, 7, nullptr,
         "Cannot open port COM7.", ""},
        {"a damaged serial device map", Before::InvalidRecord, true, 7, "damaged\r\n", "",
         "The settings file"},
    };
    writeClubs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new machine store that maps COM7 to a path that does not exist.
        QFile::remove(m_dir.filePath("config/HKEY_LOCAL_MACHINE.reg"));
        {
            // The block ends the Registry's life before the window is built.
            Registry reg(RegistryRoot::LocalMachine);
            ASSERT_TRUE(reg.openKey(SerialDeviceMap::NumberingKey, true));
            reg.writeString("COM7", m_dir.filePath("gone-tty").toStdString());
        }
        FakeSerialLink link; // outlives the window, which closes it
        TFrmGolf form;
        form.show();
        // realPort passes nullptr, so the window uses the real serial port.
        prepareWrite(form, c.realPort ? nullptr : &link);
        // fixedPort 12 gives index 11, which is COM12.
        form.cbbComport->setCurrentIndex(c.fixedPort - 1);
        if (c.before == Before::Completed) {
            form.sbtbtnTransfer->click();
            // Two deliveries and a timer run carry the earlier Write to completion, leaving the
            // counter at 33024 for the next Write to clear.
            link.deliver("$OK!\r\n$FINISH\r\n$OK!\r\n");
            m_clock.advance(0);
            link.deliver("$FINISH\r\n");
            ASSERT_EQ(status(form, 2), "Transfer completed.");
            ASSERT_EQ(form.slblSent->text(), "33024");
        } else {
            // Emptying (1,2) makes this Write fail; restoring it lets the next Write pass the
            // course check.
            form.courseGrid().setCell(1, 2, "");
            form.sbtbtnTransfer->click();
            ASSERT_EQ(status(form, 2), "Invalid Record");
            form.courseGrid().setCell(1, 2, "121.5");
        }
        // From here the fake link refuses to open; the real-port cases fail to open on their own.
        link.openable = false;
        // A damaged map gives an error message starting "The settings file" and leaves the status
        // empty.
        if (c.machineStore)
            writeFile("config/HKEY_LOCAL_MACHINE.reg", c.machineStore);
        m_prompter->messages.clear();

        // The Write under test.
        form.sbtbtnTransfer->click();
        EXPECT_EQ(status(form, 2).toStdString(), c.status.toStdString());
        expectWholeOrVisiblyCut(form, 2);
        // Nothing of this Write was sent.
        EXPECT_EQ(form.slblSent->text(), "0");
        EXPECT_EQ(form.sprgrsbr1->value(), 0);
        EXPECT_EQ(m_prompter->messages.size(), c.message.isEmpty() ? 0 : 1);
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(m_prompter->messages.value(0).startsWith(c.message));
        }
        EXPECT_FALSE(link.isOpen());
        EXPECT_TRUE(form.sbtbtnTransfer->isEnabled());
    }
}

// Every case is checked at two font sizes and two window widths.
TEST_F(FormGolfTest, StatusTextsAreWholeOrVisiblyCut)
{
    struct Case {
        const char* name;
        int panel;
        QString text;
    } cases[] = {
        {"the file name caption", 0, "File Name:"},
        {"a port the status panel once cut into another", 2, "Cannot open port COM12."},
        {"a port that cannot be written", 2, "Cannot write to port COM20."},
        {"the club question", 2, "Please select the club."},
        {"a long status", 2, QString("Transfering.. ").repeated(12)},
        {"a deep file name", 1,
         "/home/golfer/" + QString("Courses of the season/").repeated(8) + "Hole layouts.csv"},
        {"a file name that looks like markup", 1, "/tmp/<b>course.csv"},
    };
    writeClubs();
    // A point size of 0 keeps the window's own font.
    for (const int pointSize : {0, 16}) { // the window's own font, and a large desktop font
        for (const bool narrow : {false, true}) {
            TFrmGolf form;
            if (pointSize) {
                QFont font = form.font();
                font.setPointSize(pointSize);
                form.setFont(font);
            }
            form.show();
            // At the minimum width, the long texts must be cut.
            if (narrow)
                form.resize(form.minimumSizeHint().width(), form.height());
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (narrow ? ", narrow" : "") +
                             (pointSize ? ", large font" : ""));
                // Whether or not it is cut, the panel keeps the full text as given, including the
                // markup-like file name.
                form.stsbrStatus->setPanelText(c.panel, c.text);
                expectWholeOrVisiblyCut(form, c.panel);
                EXPECT_EQ(status(form, c.panel), c.text);
            }
            // At the window's size the caption and a port's name are whole.
            if (!narrow) {
                // At the window's normal size, the caption and a port status fit without cutting,
                // at either font.
                form.stsbrStatus->setPanelText(2, "Cannot open port COM12.");
                QApplication::processEvents();
                EXPECT_EQ(form.stsbrStatus->shownText(0), "File Name:");
                EXPECT_EQ(form.stsbrStatus->shownText(2), "Cannot open port COM12.");
            }
        }
    }
}

// Closing after the first reply ends the transfer, releases the controls and keeps the course.
TEST_F(FormGolfTest, ClosingDuringATransferEndsIt) {
    writeClubs();
    FakeSerialLink link; // outlives the window, which closes it
    TFrmGolf form;
    prepareWrite(form, link);
    form.show();
    form.sbtbtnTransfer->click();
    link.deliver("$OK!\r\n");
    ASSERT_FALSE(form.sbtbtnTransfer->isEnabled());
    form.close();
    EXPECT_FALSE(link.isOpen());
    EXPECT_TRUE(form.sbtbtnTransfer->isEnabled());
    EXPECT_TRUE(form.scbbClub->isEnabled());
    EXPECT_EQ(form.courseGrid().cell(1, 2), "121.5"); // the course stays for the next showing
}

// Destroys the shown window while a cell editor holds typed text; the test passes if destruction
// and the events after it finish.
TEST_F(FormGolfTest, DestroyedWhileShownWithACellBeingEdited) {
    // The views outlive the dialog's own members unless it takes them down first; an open editor
    // hands its text to the model when it goes, and the model writes the course grid.
    auto form = std::make_unique<TFrmGolf>();
    form->show();
    // The ten-minute wait only catches a hang.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 10 * 60 * 1000)); // only a hang fails
    const QModelIndex cell = form->gridModel().indexOf(1, 2);
    form->advstrngrdGolf->setCurrentIndex(cell); // every trigger edits: this opens the editor
    QApplication::processEvents();
    // The open editor has the focus.
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "121.5");
    // The window goes while the editor still holds "121.5".
    form.reset();
    QApplication::processEvents();
}

// A device that stops answering ends the Write with "Device did not answer.", resets the counters
// and shows no message box.
TEST_F(FormGolfTest, StoppedTransferSaysTheDeviceDidNotAnswer)
{
    struct Case {
        const char* name;
        QByteArray replies;
        // The clock given here makes each stop fall exactly at runMs: at runMs-1 the link is still
        // open.
        int runMs;             // how long the clock runs up to the stop
        int writtenBeforeStop; // commands and image bytes
    } cases[] = {
        {"no answer to the first command", "", 16 * 1000, 4},
        {"silence after the first reply", "$OK!\r\n", 100, 4},
        {"silence after the image", "$OK!\r\n$FINISH\r\n$OK!\r\n", 100, 8 + 33024},
    };
    writeClubs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSerialLink link; // outlives the window, which closes it
        TFrmGolf form;
        prepareWrite(form, link, {1000, 100, 0, 0});
        int highest = 0;
        // Records the highest progress value reached, since the bar is reset to 0 by the stop.
        QObject::connect(form.sprgrsbr1, &QProgressBar::valueChanged,
                         [&highest](int v) { highest = std::max(highest, v); });
        form.sbtbtnTransfer->click();
        link.deliver(c.replies);
        m_clock.advance(c.runMs - 1);
        ASSERT_TRUE(link.isOpen());
        EXPECT_NE(status(form, 2), "Device did not answer.");
        m_clock.advance(1);
        // A further minute shows that no timer of the stopped Write changes anything afterwards.
        m_clock.advance(60 * 1000);
        // 4 bytes is the first command alone; 8 + 33024 is both commands and the whole image.
        EXPECT_EQ(link.written.size(), c.writtenBeforeStop);
        // Image bytes are the bytes written minus the 8 command bytes. In the first two cases 4 -
        // 8 is negative, so that check always passes.
        EXPECT_GE(highest, c.writtenBeforeStop - 8); // what the counter showed before the stop
        EXPECT_EQ(status(form, 2), "Device did not answer.");
        EXPECT_LE(form.fontMetrics().horizontalAdvance(status(form, 2)) + 4,
                  form.stsbrStatus->panelWidth(2)); // whole in its panel
        EXPECT_FALSE(link.isOpen());
        EXPECT_EQ(form.sprgrsbr1->value(), 0);
        EXPECT_EQ(form.slblSent->text(), "0");
        EXPECT_TRUE(form.sbtbtnTransfer->isEnabled());
        EXPECT_TRUE(m_prompter->messages.isEmpty());
    }
}

// Closing the window, by its close box or by Escape, stops a Write and reports how far it got
// instead of blaming the device.
TEST_F(FormGolfTest, ClosingTheWindowStopsAWriteWithoutBlamingTheDevice)
{
    enum class Close { CloseBox, Escape };
    const QString beforeSent = "Write stopped on close: course not sent.";
    // The three replies that start the image going out.
    const QByteArray toImage = "$OK!\r\n$FINISH\r\n$OK!\r\n";
    struct Case {
        const char* name;
        bool afterCompletedWrite; // an earlier Write of the same showing sent every byte
        QByteArray replies;
        int runMs;       // the image goes out one byte a millisecond
        QByteArray last; // delivered after that
        Close close;
        QString status; // what the window says when shown again
    } cases[] = {
        {"waiting for the first reply", false, "", 0, "", Close::CloseBox, beforeSent},
        {"waiting again after a completed Write", true, "", 0, "", Close::CloseBox, beforeSent},
        {"between the replies", false, "$OK!\r\n", 0, "", Close::CloseBox, beforeSent},
        {"while sending", false, toImage, 5257, "", Close::CloseBox,
         "Write stopped on close: 5257 of 33024 bytes sent."},
        {"Escape while sending", false, toImage, 20, "", Close::Escape,
         "Write stopped on close: 20 of 33024 bytes sent."},
        {"before the last reply", false, toImage, 33024, "", Close::CloseBox,
         "Write stopped on close: 33024 of 33024 bytes sent."},
        // A Write that had ended keeps what it said.
        {"after the last reply", false, toImage, 33024, "$FINISH\r\n", Close::CloseBox,
         "Transfer completed."},
        {"after the answer time-out", false, "", 16 * 1000, "", Close::CloseBox,
         "Device did not answer."},
    };
    writeClubs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSerialLink link; // outlives the window, which closes it
        TFrmGolf form;
        // This clock sends the image one byte a millisecond, so advancing 5257 ms sends 5257
        // bytes.
        prepareWrite(form, link, {1000, 5000, 1, 1});
        form.show();
        // A completed Write first leaves "Transfer completed." and a counter of 33024, which the
        // next Write must not carry over.
        if (c.afterCompletedWrite) {
            form.sbtbtnTransfer->click();
            link.deliver(toImage);
            m_clock.advance(33024);
            link.deliver("$FINISH\r\n");
            ASSERT_EQ(status(form, 2), "Transfer completed.");
        }
        form.sbtbtnTransfer->click();
        link.deliver(c.replies);
        m_clock.advance(c.runMs);
        link.deliver(c.last);
        // Clears the earlier completion message, so the check below sees only what closing showed.
        m_prompter->messages.clear();
        if (c.close == Close::Escape)
            QTest::keyClick(&form, Qt::Key_Escape);
        else
            form.close();
        ASSERT_FALSE(form.isVisible());
        EXPECT_FALSE(link.isOpen());
        // A minute on the clock shows that no timer of the stopped Write writes to the status
        // later.
        m_clock.advance(60 * 1000); // no timer of the stopped Write speaks later

        // Shown again, the window keeps the status that closing left.
        form.show();
        EXPECT_EQ(status(form, 2).toStdString(), c.status.toStdString());
        expectWholeOrVisiblyCut(form, 2);
        EXPECT_EQ(form.stsbrStatus->shownText(2), c.status); // whole at the window's size
        EXPECT_TRUE(m_prompter->messages.isEmpty());
        EXPECT_TRUE(form.sbtbtnTransfer->isEnabled());
        EXPECT_TRUE(form.scbbClub->isEnabled());
        // A stopped Write states its count in the status text, so the counter and the progress bar
        // read 0.
        if (c.status.startsWith("Write stopped")) {
            // The count is in the text; the counter claims no write.
            EXPECT_EQ(form.slblSent->text(), "0");
            EXPECT_EQ(form.sprgrsbr1->value(), 0);
        }
    }
}

// Text from other systems is shown decoded while its bytes are kept unchanged.
TEST_F(FormGolfTest, TextOfOtherSystemsShowsDecodedAndKeepsItsBytes)
{
    // The first line is not valid UTF-8 and the second is; the expected item texts show each is
    // read correctly.
    writeFile("List.clubs", "Caf\xE9\r\nDriver \xC3\xA9\r\n");
    TFrmGolf form;
    ASSERT_EQ(form.scbbClub->count(), 2);
    EXPECT_EQ(form.scbbClub->itemText(0), QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_EQ(form.scbbClub->itemText(1), QString::fromUtf8("Driver \xC3\xA9"));

    // Cells read from a course file of another system: shown decoded, and an editor that is
    // closed without a change leaves their bytes alone.
    setPoint(form.courseGrid(), 1, 0, "121.5", "E\xE9", "25.03", "N");
    form.courseGrid().setCell(5, 2, "2\xB0");
    form.gridChanged();
    QAbstractItemDelegate* delegate = form.advstrngrdGolf->itemDelegate();
    for (const int column : {2, 5}) {
        const QModelIndex index = form.gridModel().indexOf(column, 2);
        const std::string before = form.courseGrid().cell(column, 2);
        EXPECT_EQ(index.data().toString().toStdString(), QString::fromLatin1(before).toStdString());
        std::unique_ptr<QWidget> editor(
            delegate->createEditor(form.advstrngrdGolf->viewport(), {}, index));
        delegate->setEditorData(editor.get(), index);
        // An editor opened and closed with no change writes nothing back, so the original bytes
        // survive.
        delegate->setModelData(editor.get(), &form.gridModel(), index);
        EXPECT_EQ(form.courseGrid().cell(column, 2), before) << column;
    }

    m_prompter->fileName = m_dir.filePath("course.csv");
    // The save writes the cells' bytes unchanged; "\xEF\xBF\xBD", the UTF-8 form of the
    // replacement character, must not appear.
    form.sbtbtnSave->click();
    const std::string saved = readWholeFile(m_dir.filePath("course.csv").toStdString());
    EXPECT_NE(saved.find("121.5,E\xE9,25.03,N,"), std::string::npos) << saved;
    EXPECT_NE(saved.find("2\xB0"), std::string::npos);
    EXPECT_EQ(saved.find("\xEF\xBF\xBD"), std::string::npos);
}

// Defaults to the offscreen platform so the tests run without a display, while honouring a
// platform already set.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
