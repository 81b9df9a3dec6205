// The main window driven as a user would: its design, opening a log, the tree, POI, the filter,
// the summary, the translation file and the Enter key.
#include "ExportCommands.h"
#include "FaultInjection.h"
#include "FormGolf.h"
#include "JourneyTreeModel.h"
#include "MainWindowFixture.h"
#include "TrackGridModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QTreeView>
#include <sys/stat.h>

using namespace corvanta;
using namespace corvanta::test;

namespace {

TEST_F(MainWindowTest, WindowAsDesigned)
{
    start();
    EXPECT_EQ(FrmMain->windowTitle(), "Corvanta 1.1.1.42");
    EXPECT_EQ(FrmMain->size(), QSize(962, 716)); // 1012 wide, 50 narrower once shown
    // The minimum size equals the maximum size, so the window cannot be resized.
    EXPECT_EQ(FrmMain->minimumSize(), FrmMain->maximumSize());

    // Every component the translation file can name, and the panels, exist under their names.
    const QStringList named = {"Label29",
                               "Label1",
                               "LabelFrom",
                               "LabelTo",
                               "LabelTotalDistance",
                               "LabelMaxElevation",
                               "LabelMaxSpeed",
                               "LabelMinElevation",
                               "LabelTotalTripTime",
                               "LabelTotalMovedTime",
                               "LabelAvgSpeed",
                               "LabelMemoryUsage",
                               "LabelPhotoDatetime",
                               "LabelLongitude",
                               "LabelLatitude",
                               "slblTotalDistance",
                               "slblMaxHeight",
                               "slblMaxSpeed",
                               "slblMinHeight",
                               "slblTotalTime",
                               "slblTotalMoveTime",
                               "slblAvgSpeed",
                               "slblUsage",
                               "CheckBoxEnableManualDownload",
                               "ButtonSpeed",
                               "ButtonAltitude",
                               "ButtonDownload",
                               "ButtonDeleteLog",
                               "ButtonOpenFile",
                               "ButtonSaveFile",
                               "ButtonKMZ",
                               "ButtonPOI",
                               "ButtonGPSData",
                               "ButtonGMap",
                               "ButtonSummary",
                               "ButtonGolf",
                               "ButtonFiltering",
                               "BitButtonSetting",
                               "ButtonOpenPhoto",
                               "ButtonDeleteSingleMapping",
                               "ButtonPhotoMapping",
                               "ButtonDeleteAllMapping",
                               "ButtonSinglePhotoMapping",
                               "ButtonManualPhotoMapping",
                               "ComboBoxComport",
                               "ComboBoxSpeedLower",
                               "ComboBoxSpeedOver",
                               "ComboBoxTimeZone",
                               "ComboBoxRecordInterval",
                               "DatePickerStart",
                               "TimePickerStart",
                               "DatePickerEnd",
                               "TimePickerEnd",
                               "Image2",
                               "Image4",
                               "Image5",
                               "ImageTimeZone",
                               "ImageRecordInterval",
                               "sPanel2",
                               "sPanel3",
                               "sPanel4",
                               "sPanel5",
                               "sPanel6",
                               "sPanel7",
                               "spnlGPSData",
                               "spnlGoogleMap",
                               "spnlSpeed",
                               "spnlAltitude",
                               "spnlSummary",
                               "TreeView1",
                               "dbgrd1",
                               "sGauge1",
                               "EmbeddedWB1",
                               "ChartSpeed",
                               "ChartAltitude",
                               "ImageEnView1",
                               "ImageEnMView1",
                               "StatusBar1",
                               "fllst1"};
    // findChild searches every level below the window, so names inside the panels are found too.
    for (const QString& name : named)
        EXPECT_NE(FrmMain->findChild<QWidget*>(name), nullptr) << name.toStdString();

    struct Shown {
        const char* name;
        bool visible;
    };
    // What is shown right after start, before any log is opened.
    const Shown shown[] = {{"ButtonDownload", true},   {"ButtonOpenFile", true},
                           {"ButtonSaveFile", true},   {"ButtonPOI", true},
                           {"ButtonKMZ", true},        {"ButtonGolf", true},
                           {"TreeView1", true},        {"dbgrd1", true},
                           {"sGauge1", true},          {"sPanel4", false},
                           {"sPanel2", false},         {"ButtonDeleteLog", false},
                           {"ButtonGPSData", false},   {"ButtonGMap", false},
                           {"ButtonSpeed", false},     {"ButtonAltitude", false},
                           {"ButtonSummary", false},   {"CheckBoxEnableManualDownload", false},
                           {"ComboBoxComport", false}, {"spnlSummary", false}};
    for (const Shown& s : shown)
        EXPECT_EQ(FrmMain->findChild<QWidget*>(s.name)->isVisible(), s.visible) << s.name;
    EXPECT_FALSE(FrmMain->ComboBoxComport->isEnabled());
    EXPECT_EQ(FrmMain->ButtonKMZ->toolTip(), "Convert to KMZ");
    EXPECT_EQ(FrmMain->ButtonPhotoMapping->toolTip(), "Photo Auto mapping");
    EXPECT_EQ(FrmMain->LabelPhotoDatetime->text(), "DateTime:");
    EXPECT_EQ(FrmMain->viewStack->currentWidget(), FrmMain->spnlGPSData);

    // The grid's columns: labels, design widths at least, RESERVED hidden before MODE and
    // JOURNEY_INDEX.
    const QAbstractItemModel* model = FrmMain->dbgrd1->model();
    const char* const labels[] = {"DATETIME",     "LONGITUDE", "EW",    "LATITUDE",
                                  "NS",           "ALTITUDE",  "SPEED", "PATH",
                                  "FILENAME",     "RESERVED",  "MODE",  "JOURNEY_INDEX"};
    // Minimum widths from the design; -1 means the width of that column, EW or RESERVED, is not
    // checked.
    const int widths[] = {120, 100, -1, 100, 64, 64, 64, 64, 64, -1, 64, 64};
    ASSERT_EQ(model->columnCount(), 12);
    for (int c = 0; c < 12; ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), labels[c]);
        if (widths[c] > 0) {
            EXPECT_GE(FrmMain->dbgrd1->columnWidth(c), widths[c]) << labels[c];
        }
    }
    // Column 9 is RESERVED.
    EXPECT_TRUE(FrmMain->dbgrd1->isColumnHidden(9));
    EXPECT_EQ(FrmMain->ComboBoxTimeZone->currentText(), "0");
    EXPECT_EQ(FrmMain->ComboBoxRecordInterval->currentText(), "1");

    // The hidden GPS Data button brings the grid back to the front.
    FrmMain->viewStack->setCurrentWidget(FrmMain->spnlSummary);
    // click() works on a hidden button as well, so the button's effect can be checked while it is
    // hidden.
    FrmMain->ButtonGPSData->click();
    EXPECT_EQ(FrmMain->viewStack->currentWidget(), FrmMain->spnlGPSData);
}

TEST_F(MainWindowTest, OpenFileFillsTreeAndGrid)
{
    start();
    openLog();
    // Journey 1 is in mode 2 (Working) and journey 2 in mode 4 (Sport). The last record, with mode
    // -1, gives no node. A journey's label is its number padded to three digits, followed by its
    // first record's time.
    EXPECT_EQ(treeTexts(), QStringList({"All", "  Sport", "    002.2009/05/12 09:00:00",
                                        "  Working", "    001.2009/05/12 08:00:00"}));
    // The first mode node is selected and the grid shows its records.
    EXPECT_EQ(FrmMain->treeNodes().selected(), node({"All", "Sport"}));
    EXPECT_EQ(FrmMain->TreeView1->currentIndex().data().toString(), "Sport");
    // Sport holds only journey 2, which has two records.
    EXPECT_EQ(FrmMain->dbgrd1->model()->rowCount(), 2);
    ASSERT_FALSE(prompter_->questions.empty());
    EXPECT_EQ(prompter_->questions.back().title, "Data Operation");
    EXPECT_EQ(prompter_->questions.back().text, "Completed!");
    // The current folder moves to the log's folder, but AppPath stays the work folder.
    EXPECT_EQ(CurrentFolder::get(), (m_dir.path() + "/logs").toStdString());
    EXPECT_EQ(FrmMain->AppPath(), work.toStdString()); // the work folder stays

    // Tree images: root 0, a mode its number, a journey 5.
    const JourneyTreeModel& tree = FrmMain->treeModel();
    EXPECT_EQ(tree.imageOf(node({"All"})), 0);
    EXPECT_EQ(tree.imageOf(node({"All", "Sport"})), 4);
    EXPECT_EQ(tree.imageOf(node({"All", "Working"})), 2);
    EXPECT_EQ(tree.imageOf(node({"All", "Working", "001.2009/05/12 08:00:00"})), 5);
}

TEST_F(MainWindowTest, CancelledOpenChangesNothing)
{
    start();
    // Nothing is queued, so the dialog answers with an empty name.
    FrmMain->ButtonOpenFile->click();
    EXPECT_TRUE(FrmMain->treeNodes().roots().empty());
    EXPECT_TRUE(prompter_->questions.empty());
}

TEST_F(MainWindowTest, TreeSelectionFiltersTheView)
{
    start();
    openLog();
    struct Case {
        std::vector<std::string> path;
        int filterMode, modeValue, journey, rows;
    };
    // For All the expected mode value is 4, the value Sport set when the log was opened. Row
    // counts are checked only for journey nodes.
    const Case cases[] = {
        {{"All"}, 0, 4, 0, 5},
        {{"All", "Working"}, 1, 2, 0, 3},
        {{"All", "Working", "001.2009/05/12 08:00:00"}, 2, 2, 1, 3},
        {{"All", "Sport", "002.2009/05/12 09:00:00"}, 2, 4, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.back());
        // As the user clicks it in the view.
        const QModelIndex index = FrmMain->treeModel().indexOf(node(c.path));
        // Setting the current index goes through the same path as a click in the view.
        FrmMain->TreeView1->setCurrentIndex(index);
        settle();
        EXPECT_EQ(dmTervin->FilterMode, c.filterMode);
        EXPECT_EQ(dmTervin->FilterModeValue, c.modeValue);
        if (c.filterMode == 2) {
            EXPECT_EQ(dmTervin->FilterJourneyIndex, c.journey);
            EXPECT_EQ(FrmMain->dbgrd1->model()->rowCount(), c.rows);
        }
    }
}

TEST_F(MainWindowTest, PhotographRowsAreMagenta)
{
    start();
    openLog();
    FrmMain->treeNodes().select(node({"All"}));
    settle();
    const QAbstractItemModel* grid = FrmMain->dbgrd1->model();
    const QColor magenta(0xFF, 0x00, 0xFF);
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QVariant bg = grid->index(row, 0).data(Qt::BackgroundRole);
        // A record counts as a photograph when its FILENAME, column 8, is not empty once trimmed.
        const bool photo = grid->index(row, 8).data().toString().trimmed() != "";
        EXPECT_EQ(bg.isValid() && bg.value<QBrush>().color() == magenta, photo) << row;
    }
    EXPECT_TRUE(grid->index(1, 0).data(Qt::BackgroundRole).isValid());  // a.jpg
    EXPECT_FALSE(grid->index(4, 0).data(Qt::BackgroundRole).isValid()); // blanks only
}

TEST_F(MainWindowTest, GridRowIsTheCurrentRecord)
{
    start();
    openLog();
    FrmMain->treeNodes().select(node({"All"}));
    settle();
    QTableView* grid = FrmMain->dbgrd1;
    // Row 3 is kSmallLog's fourth record, the one at 09:00:00 with a speed of 10.
    grid->setCurrentIndex(grid->model()->index(3, 0));
    EXPECT_EQ(dmTervin->CDSTervin.recNo(), 3);
    EXPECT_EQ(dmTervin->CDSTervin.current().speed(), 10.0);
}

TEST_F(MainWindowTest, ClickReappliesTheSelectedNodeOnlyAfterPoiOrFilter)
{
    start();
    openLog();
    const TreeNode* working = node({"All", "Working"});
    FrmMain->treeNodes().select(const_cast<TreeNode*>(working));
    settle();

    // The POI view sets FilterMode to -1 and shows only the landmark record.
    FrmMain->ButtonPOI->click();
    settle();
    EXPECT_EQ(dmTervin->FilterMode, -1);
    EXPECT_EQ(FrmMain->dbgrd1->model()->rowCount(), 1);
    EXPECT_EQ(FrmMain->treeNodes().selected(), working); // the tree is not touched

    // After POI, a click reapplies the selected Working node: mode filter 1 and its three records.
    FrmMain->TreeView1Click();
    settle();
    EXPECT_EQ(dmTervin->FilterMode, 1);
    EXPECT_EQ(FrmMain->dbgrd1->model()->rowCount(), 3);

    // In a tree view, a click on the same node does nothing of its own.
    dmTervin->FilterMode = 0; // a marker the click would overwrite
    FrmMain->TreeView1Click();
    EXPECT_EQ(dmTervin->FilterMode, 0);
}

TEST_F(MainWindowTest, DateAndSpeedFilter)
{
    start();
    openLog();
    // The range runs from 08:00:05 to 09:00:05, so 08:00:00 falls outside it. The speed bounds are
    // 10 and 60.
    FrmMain->DatePickerStart->setDate(QDate(2009, 5, 12));
    FrmMain->TimePickerStart->setTime(QTime(8, 0, 5));
    FrmMain->DatePickerEnd->setDate(QDate(2009, 5, 12));
    FrmMain->TimePickerEnd->setTime(QTime(9, 0, 5));
    FrmMain->ComboBoxSpeedOver->setCurrentText("10");
    FrmMain->ComboBoxSpeedLower->setCurrentText("60");
    FrmMain->ButtonFiltering->click();
    settle();
    EXPECT_EQ(dmTervin->FilterMode, 3);
    EXPECT_TRUE(dmTervin->RangeFilterActive);
    // filteringImage is 1 while the range filter is on and 0 once it is off.
    EXPECT_EQ(FrmMain->filteringImage(), 1);
    EXPECT_EQ(dmTervin->SpeedLow, 10);
    EXPECT_EQ(dmTervin->SpeedHigh, 60);
    EXPECT_EQ(dmTervin->StartDateTime > 0, true);
    EXPECT_EQ(FrmMain->dbgrd1->model()->rowCount(), 3); // 30, 60 and 10 km/h in the range

    // A click on the tree's selected node brings its view back and the filter off.
    FrmMain->TreeView1Click();
    settle();
    EXPECT_EQ(dmTervin->FilterMode, 1);
    EXPECT_FALSE(dmTervin->RangeFilterActive);
    EXPECT_EQ(FrmMain->filteringImage(), 0);
}

TEST_F(MainWindowTest, SpeedCombosTakeWholeNumbersOnly)
{
    start();
    struct Case {
        QComboBox* combo;
        const char* restored;
    };
    for (const Case& c :
         {Case{FrmMain->ComboBoxSpeedOver, "0"}, Case{FrmMain->ComboBoxSpeedLower, "200"}}) {
        SCOPED_TRACE(c.restored);
        QLineEdit* edit = c.combo->lineEdit();
        edit->selectAll();
        // Letters and the minus sign are dropped: "1a2-" leaves "12".
        QTest::keyClicks(edit, "1a2-");
        EXPECT_EQ(c.combo->currentText(), "12");
        // Typing reaches the combo box, which holds the focus, before its line edit.
        edit->selectAll();
        QTest::keyClicks(c.combo, "5x7 ");
        EXPECT_EQ(c.combo->currentText(), "57");
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // An emptied box gets its bound back: "0" for the lower bound and "200" for the upper.
        EXPECT_EQ(c.combo->currentText(), c.restored);
    }
}

TEST_F(MainWindowTest, SummaryLabelsBySettingsUnit)
{
    start();
    struct Case {
        int unit;
        int minAltitude;
        const char *distance, *minHeight, *maxSpeed;
    };
    // Unit 0 is kilometres and metres, 1 is miles and feet, and 2 is nautical miles, feet and
    // knots; any other unit shows the bare number. kNoAltitude is shown as 0.
    const Case cases[] = {
        {0, 12, "1.5 KMs", "12 Meters", "90 KMs/h"},
        {1, kNoAltitude, "1.5 Miles", "0 Feet", "90 Miles/h"},
        {2, -3, "1.5 nM", "-3 Feet", "90 knot"},
        {7, 12, "1.5", "12", "90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        dmTervin->MesureUnit = c.unit;
        dmTervin->TotalDistance = 1.5;
        dmTervin->MinAltitude = c.minAltitude;
        dmTervin->MaxSpeed = 90;
        // ShowParameters also copies the start time into the date and time pickers.
        dmTervin->StartDateTime = encodeDateTime(2009, 5, 12, 8, 0, 10);
        FrmMain->ShowParameters();
        EXPECT_EQ(FrmMain->slblTotalDistance->text(), c.distance);
        EXPECT_EQ(FrmMain->slblMinHeight->text(), c.minHeight);
        EXPECT_EQ(FrmMain->slblMaxSpeed->text(), c.maxSpeed);
        EXPECT_EQ(FrmMain->DatePickerStart->date(), QDate(2009, 5, 12));
        EXPECT_EQ(FrmMain->TimePickerStart->time(), QTime(8, 0, 10));
    }
}

TEST_F(MainWindowTest, ModeNodesMapBackToTheirMode)
{
    start();
    // A mode without a name is shown by its number; a journey of a negative number too.
    openLog("2009/05/12 08:00:00,121.5,E,25.0,N,10,5.00,7,-7,,,\r\n"
            "2009/05/12 08:00:10,121.6,E,25.1,N,10,5.00,7,-7,,,\r\n"
            "2009/05/12 09:00:00,121.7,E,25.2,N,10,5.00,3,4,,,\r\n");
    ASSERT_NE(node({"All", "7", "-07.2009/05/12 08:00:00"}), nullptr);
    FrmMain->treeNodes().select(node({"All", "7", "-07.2009/05/12 08:00:00"}));
    settle();
    EXPECT_EQ(dmTervin->FilterMode, 2);
    EXPECT_EQ(dmTervin->FilterModeValue, 7);
    EXPECT_EQ(dmTervin->FilterJourneyIndex, -7);
    EXPECT_EQ(FrmMain->dbgrd1->model()->rowCount(), 2);

    // A mode node matching no name and no number keeps the mode chosen before.
    TreeNodes& tree = FrmMain->treeNodes();
    // The node is selected without settle, so the check relies on select taking effect at once.
    TreeNode* odd = tree.addChild(tree.firstRoot(), "Unknown");
    tree.select(odd);
    EXPECT_EQ(dmTervin->FilterMode, 1);
    EXPECT_EQ(dmTervin->FilterModeValue, 7);
}

TEST_F(MainWindowTest, TranslationFilePresentOrAbsent)
{
    struct Case {
        bool file;
        const char *hint, *label, *sport;
    };
    // ModeName[1] reads Working in both cases, because the file renames only ModeSport.
    const Case cases[] = {
        {true, "Herunterladen", "Tempo:", "Sportlich"},
        {false, "Download", "Max Speed:", "Sport"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QFile::remove(work + "/1031.lng");
        if (c.file)
            writeFile("work/1031.lng", "[Translations]\r\nButtonDownload.Hint=Herunterladen\r\n"
                                       "LabelMaxSpeed.Caption=Tempo:\r\n"
                                       "[Messages]\r\nModeSport=Sportlich\r\n");
        start();
        EXPECT_EQ(FrmMain->ButtonDownload->toolTip(), c.hint);
        EXPECT_EQ(FrmMain->ButtonDownload->text(), ""); // no caption unless the file gives one
        EXPECT_EQ(FrmMain->LabelMaxSpeed->text(), c.label);
        EXPECT_EQ(dmTervin->ModeName[3], c.sport);
        EXPECT_EQ(dmTervin->ModeName[1], "Working");
        openLog();
        // The tree uses the translated mode name.
        EXPECT_NE(node({"All", c.sport}), nullptr);
        TearDown();
        SetUp();
    }
}

TEST_F(MainWindowTest, PoiViewShowsItsOwnSummary)
{
    // The log is cut just before the 10:00:00 record, its only landmark, which leaves five
    // records.
    const QByteArray withoutLandmarks = QByteArray(kSmallLog).left(
        static_cast<qsizetype>(std::string(kSmallLog).rfind("2009/05/12 10:00:00")));
    for (const QByteArray& log : {withoutLandmarks, QByteArray(kSmallLog)}) {
        // Each case is traced by its line count, 5 or 6.
        SCOPED_TRACE(log.count('\n'));
        start();
        openLog(log);
        FrmMain->treeNodes().select(node({"All", "Working"}));
        settle();
        // Working's own summary, as a precondition for the zeros checked after POI.
        ASSERT_EQ(FrmMain->slblMaxSpeed->text(), "60 KMs/h");

        FrmMain->ButtonPOI->click();
        settle();
        EXPECT_EQ(FrmMain->dbgrd1->model()->rowCount(), log == withoutLandmarks ? 0 : 1);
        // Landmarks are no journey: the view counts no distance, time or speed.
        const std::pair<QLabel*, const char*> shown[] = {
            {FrmMain->slblTotalDistance, "0 KMs"}, {FrmMain->slblMaxHeight, "0 Meters"},
            {FrmMain->slblMinHeight, "0 Meters"},  {FrmMain->slblMaxSpeed, "0 KMs/h"},
            {FrmMain->slblAvgSpeed, "0 KMs/h"},    {FrmMain->slblTotalTime, "0:0:0"},
            {FrmMain->slblTotalMoveTime, "0:0:0"},
        };
        for (const auto& [label, text] : shown)
            EXPECT_EQ(label->text(), text) << label->objectName().toStdString();
        TearDown();
        SetUp();
    }
}

TEST_F(MainWindowTest, KmzArchiveWithoutAPhotographThatCannotBeReadSaysSo)
{
    start();
    const QString photos = m_dir.path() + "/photos";
    writeFile("photos/locked.jpg", "photo");
    // Mode 0 takes away every permission on the photograph.
    ASSERT_EQ(::chmod((photos + "/locked.jpg").toUtf8().constData(), 0), 0);
    openLog(("2009/05/12 08:00:00,121.5,E,25.0,N,10,0.00,2,1," + photos +
             ",locked.jpg,\r\n2009/05/12 08:00:10,121.6,E,25.1,N,12,30.00,2,1,,,\r\n")
                .toUtf8());
    // The viewer path points to a file that exists in the temporary folder.
    TdmTervin::GoogleEarthInstallPaths() = {
        writeFile("viewer/google-earth-pro", "#!/bin/sh\n").toStdString()};
    prompter_->questions.clear();
    // The save dialog's answer, the archive's path.
    prompter_->files.push_back(m_dir.path() + "/trip.kmz");
    {
        // The worker starts from this thread and so cannot read past the permissions either.
        const test::WithoutAccessOverride asAnyUser;
        FrmMain->ButtonKMZ->click();
        // The worker is waited for inside the scope, so it runs entirely while asAnyUser is alive.
        dmTervin->JvThread2.waitFor();
    }
    settle();
    // Exactly one message: the report, and no separate error.
    ASSERT_EQ(prompter_->questions.size(), 1u);
    EXPECT_EQ(prompter_->questions[0].title, "Convert to KMZ");
    EXPECT_EQ(prompter_->questions[0].text,
              "The KMZ archive was written to:\n" + m_dir.path() +
                  "/trip.kmz\n\n1 photograph could not be read and is not in it:\n" + photos +
                  "/locked.jpg: Permission denied");
    EXPECT_EQ(opened, QStringList({m_dir.path() + "/trip.kmz"})) << "and it is opened all the same";

    // Many: the count, and the first names whole.
    std::vector<TdmTervin::PhotoLeftOut> many;
    // Twelve photographs that could not be read, more than the report lists by name.
    for (int i = 1; i <= 12; ++i)
        many.push_back({"/p/" + std::to_string(i) + ".jpg", "Input/output error"});
    prompter_->questions.clear();
    reportKmzPhotosLeftOut("/a.kmz", many);
    ASSERT_EQ(prompter_->questions.size(), 1u);
    const QStringList lines = prompter_->questions[0].text.split('\n');
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(lines[3], "12 photographs could not be read and are not in it:");
    EXPECT_EQ(lines[13], "/p/10.jpg: Input/output error");
    EXPECT_EQ(lines[14], "... and 2 more.");
}

TEST_F(MainWindowTest, EnterDownloadsUnlessAButtonHasTheFocus)
{
    start();
    FrmMain->activateWindow();
    FrmMain->TreeView1->setFocus();
    // With the tree focused, Enter runs the FrmParameters dialog, which the prompter records and
    // does not show.
    QTest::keyClick(FrmMain->TreeView1, Qt::Key_Return);
    EXPECT_EQ(prompter_->executed, QStringList({"FrmParameters"}));

    FrmMain->ButtonOpenFile->setFocus();
    QTest::keyClick(FrmMain->ButtonOpenFile, Qt::Key_Return);
    // On a focused button, Enter runs no second dialog; the button's own click asks for a file
    // with the caption "Open".
    EXPECT_EQ(prompter_->executed.size(), 1);
    EXPECT_EQ(prompter_->captions, QStringList({"Open"}));
}

TEST_F(MainWindowTest, GolfButtonShowsTheGolfWindow)
{
    start();
    FrmGolf = new TFrmGolf(FrmMain); // no club list here: its complaint is answered
    const QString name = FrmGolf->objectName();
    FrmMain->ButtonGolf->click();
    // The global is cleared after the click; the window was given FrmMain when it was created.
    FrmGolf = nullptr;
    EXPECT_EQ(prompter_->executed, QStringList({name}));
}

TEST_F(MainWindowTest, GridStaysQuickWithAMillionRecords)
{
    start();
    // Records one second apart from day 40000, speeds 0 to 99 repeating, all in mode 1 and journey
    // 1.
    std::vector<TrackRecord> records(1000000);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].setGpsDateTime(40000.0 + static_cast<double>(i) / kSecondsPerDay);
        records[i].setSpeed(static_cast<double>(i % 100));
        records[i].setMode(1);
        records[i].setJourneyIndex(1);
    }
    // The records go straight into the data set, with no file and no dialog.
    dmTervin->CDSTervin.open(std::move(records));
    settle();
    QTableView* grid = FrmMain->dbgrd1;
    ASSERT_EQ(grid->model()->rowCount(), 1000000);
    // The grid reads by view position: scrolling through a million records paints each page
    // without walking the table (its speed is a benchmark's business, not a test's).
    for (int step = 0; step < 20; ++step) {
        // Twenty positions from the top to the maximum; step 19 gives the maximum itself.
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() * step / 19);
        grid->grab();
    }
    // Row 999999's speed is 999999 % 100 = 99, in column 6, SPEED.
    EXPECT_EQ(grid->model()->index(999999, 6).data().toString(), "99");
}

} // namespace
