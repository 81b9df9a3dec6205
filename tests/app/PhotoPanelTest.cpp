// The photo panel's commands, run through the main window offscreen with real photographs.
#include "ExifGps.h"
#include "MainWindowFixture.h"
#include "PhotoTestUtil.h"
#include "PhotoThumbnails.h"
#include "ProgressDialog.h"
#include "StoreTestUtil.h"
#include "TrackGridModel.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta::test {
namespace {

// Runs the main window offscreen against a temporary photo folder, with test helpers that make
// JPEGs, open the folder, load a journey log and read back the labels, the thumbnail texts and
// each record's FILENAME.
class PhotoPanelTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, because photoDir is built from its m_dir.
        MainWindowTest::SetUp();
        photoDir = m_dir.path() + "/photos";
        QDir().mkpath(photoDir);
        start();
        // Points the data module's Photos at the main window's own thumbnail list, so the data
        // module's matching commands act on the same list the panel shows and the tests select
        // from.
        dmTervin->Photos = &FrmMain->thumbnails();
    }
    // A JPEG in the photo folder taken at "hh:nn:ss" on 2009/05/12, with further EXIF fields.
    std::string photo(const QString& name, const std::string& time,
                      std::vector<std::string> fields = {})
    {
        // An empty time adds no capture time, which gives a photograph without DateTimeOriginal;
        // fields is taken by value, so the caller's list is left as it was.
        if (!time.empty())
            fields.push_back("Exif.Photo.DateTimeOriginal Ascii 2009:05:12 " + time);
        const std::string file = (photoDir + "/" + name).toStdString();
        makeJpeg(file, fields);
        return file;
    }
    // The open command's completion box is not what these tests look at. The view holds the
    // five journey records of 08:00:00, 08:00:10 (a.jpg), 08:00:20, 09:00:00 and 09:00:10.
    void loadLog(const QByteArray& log = kSmallLog)
    {
        // Questions and captions from opening the log are cleared next, so that a test counts only
        // the boxes its own commands raise.
        openLog(log);
        prompter_->questions.clear();
        prompter_->captions.clear();
        // With FilterMode 0 the view holds all five journey records, so record indexes in the
        // tests (0 to 4) map straight onto their times.
        dmTervin->FilterMode = 0; // every journey record, whatever node the tree selected
        dmTervin->LogFiltering();
        settle();
    }
    void openFolder(const std::string& chosen)
    {
        // The queued file is the prompter's answer to the open dialog, and the folder is taken
        // from it. With no file queued, the click behaves as a cancelled dialog, as the first test
        // relies on.
        prompter_->files.push_back(QString::fromStdString(chosen));
        FrmMain->ButtonOpenPhoto->click();
    }
    QStringList labels() const
    {
        return {FrmMain->LabelPhotoDatetime->text(), FrmMain->LabelLongitude->text(),
                FrmMain->LabelLatitude->text()};
    }
    QStringList thumbnailTexts() const
    {
        QStringList texts;
        for (int i = 0; i < FrmMain->ImageEnMView1->count(); ++i)
            texts << FrmMain->ImageEnMView1->item(i)->text();
        return texts;
    }
    // The FILENAME of each record of the view, in order.
    QStringList links() const
    {
        QStringList names;
        for (int i = 0; i < dmTervin->CDSTervin.recordCount(); ++i)
            names << QString::fromStdString(dmTervin->CDSTervin.at(i).fileName()).trimmed();
        return names;
    }
    // Changes the list's current row as a user's click would, so the same selection handlers run
    // that update the large view, the labels and the current record.
    void userSelects(int index) { FrmMain->ImageEnMView1->setCurrentRow(index); }

    QString photoDir;
};

TEST_F(PhotoPanelTest, OpenListsThePicturesOfTheFolderInNameOrder)
{
    photo("c.jpg", "08:00:10");
    photo("a.jpg", "08:00:20");
    const std::string chosen = photo("b.jpeg", "08:00:30");
    // The PNG is listed alongside JPEGs, while the hidden file, the folder named folder.jpg and
    // notes.txt are all left out of the expected list below.
    ASSERT_TRUE(
        run("convert -size 200x100 xc:blue '" + photoDir.toStdString() + "/d.png'").empty());
    ASSERT_TRUE(
        run("convert -size 8x8 xc:blue '" + photoDir.toStdString() + "/.hidden.jpg'").empty());
    QDir(photoDir).mkdir("folder.jpg");
    writeFile("photos/notes.txt", "text");

    openFolder(chosen);
    // Exactly one dialog was raised, so opening asks for nothing beyond the file.
    EXPECT_EQ(prompter_->captions, QStringList({"Open"}));
    EXPECT_EQ(thumbnailTexts(), QStringList({"a.jpg", "b.jpeg", "c.jpg", "d.png"}));
    EXPECT_EQ(FrmMain->thumbnails().SelectedThumbnail(), 1); // the chosen one
    EXPECT_EQ(FrmMain->ImageEnMView1->currentRow(), 1);
    EXPECT_FALSE(FrmMain->ImageEnView1->pixmap().isNull()); // the chosen picture, fitted
    EXPECT_EQ(FrmMain->ImageEnView1->pixmap().size(), QSize(266, 200));
    EXPECT_EQ(labels(),
              QStringList({"Date Time: 2009:05:12 08:00:30", "Longitude: ", "Latitude: "}));
    // The folder remembered for the next dialog is the chosen file's folder.
    EXPECT_EQ(CurrentFolder::get(), photoDir.toStdString());

    // Thumbnails are produced in the background, so icons are read only after this wait.
    FrmMain->thumbnails().waitForThumbnails();
    const QSize png = FrmMain->ImageEnMView1->item(3)->icon().availableSizes().value(0);
    // The 200x100 PNG keeps its 2:1 ratio when scaled down: at 93 wide it is 46.5 high, kept as
    // 46.
    EXPECT_EQ(png, QSize(93, 46));

    // A cancelled dialog empties the labels and keeps the thumbnails.
    FrmMain->ButtonOpenPhoto->click();
    EXPECT_EQ(labels(), QStringList({"", "", ""}));
    EXPECT_EQ(thumbnailTexts().size(), 4);
}

TEST_F(PhotoPanelTest, TheChosenPhotographIsTheOneMatched)
{
    loadLog();
    // Both photographs fall near records. apple at 08:00:19 sits next to 08:00:20, and Banana at
    // 09:00:09 sits next to 09:00:10; .hidden.jpg shares apple's time.
    const std::string apple = photo("apple.jpg", "08:00:19");
    const std::string banana = photo("Banana.jpg", "09:00:09");
    const std::string hidden = photo(".hidden.jpg", "08:00:19");

    openFolder(banana);
    // The names sort without regard to case, so apple.jpg comes before Banana.jpg.
    ASSERT_EQ(thumbnailTexts(), QStringList({"apple.jpg", "Banana.jpg"}));
    EXPECT_EQ(FrmMain->thumbnails().SelectedThumbnail(), 1);
    FrmMain->ButtonSinglePhotoMapping->click();
    // Only Banana, the selected one, is linked, to the 09:00:10 record at index 4. Record 1 keeps
    // its a.jpg from the log.
    EXPECT_EQ(links(), QStringList({"", "a.jpg", "", "", "Banana.jpg"}));
    EXPECT_EQ(exivValue(banana, "Exif.GPSInfo.GPSLatitudeRef"), "N");
    EXPECT_EQ(labels()[0], QString("Date Time: 2009:05:12 09:00:09"));

    // A chosen file that the list leaves out: no other photograph stands in for it.
    openFolder(hidden);
    // The hidden file is not in the list, so no thumbnail is selected (-1). Neither the single
    // command nor the manual one below should then write anything.
    EXPECT_EQ(FrmMain->thumbnails().SelectedThumbnail(), -1);
    FrmMain->ButtonSinglePhotoMapping->click();
    // Record 0 is made current so that a manual link, had one been made, would show up at index 0.
    dmTervin->CDSTervin.moveTo(0);
    FrmMain->ButtonManualPhotoMapping->click();
    EXPECT_EQ(links(), QStringList({"", "a.jpg", "", "", "Banana.jpg"}));
    // Neither apple nor the hidden file got GPS fields, which shows no photograph stood in for the
    // unlisted choice.
    EXPECT_EQ(exivValue(apple, "Exif.GPSInfo.GPSLatitudeRef"), "");
    EXPECT_EQ(exivValue(hidden, "Exif.GPSInfo.GPSLatitudeRef"), "");
}

TEST_F(PhotoPanelTest, APictureTooLargeOrBrokenKeepsItsPlaceAsAPlaceholder)
{
    const std::string first = photo("a.jpg", "");
    // A picture followed by 64 GiB of nothing: a sparse file costs no disk, but no memory
    // could hold it.
    const std::string huge = photo("b.jpg", "08:00:10");
    // truncate grows the file to 64 GiB without writing, so the JPEG's bytes stay at its start.
    ASSERT_EQ(::truncate(huge.c_str(), off_t(64) << 30), 0);
    writeFile("photos/c.jpg", "not a picture");
    photo("d.jpg", "");

    openFolder(first);
    FrmMain->thumbnails().waitForThumbnails();
    EXPECT_EQ(thumbnailTexts(), QStringList({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
    // A readable JPEG gets a 64x48 icon. The oversized b.jpg and the unreadable c.jpg both get the
    // 93x93 placeholder, yet keep their places in name order.
    const QSize picture(64, 48), placeholder(93, 93);
    const QSize sizes[] = {picture, placeholder, placeholder, picture};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(FrmMain->ImageEnMView1->item(i)->icon().availableSizes().value(0), sizes[i]) << i;

    // Shown large, it is not read either, and the view says why; its capture time is read.
    userSelects(1);
    QLabel* view = FrmMain->ImageEnView1;
    EXPECT_TRUE(view->pixmap().isNull());
    EXPECT_EQ(view->text(), "Larger than 128 MiB: too large to show");
    // Measures the message with word wrap inside the label's contents, so the next check fails if
    // any line of it would be clipped.
    const QRect needed = view->fontMetrics().boundingRect(
        view->contentsRect(), Qt::TextWordWrap | Qt::AlignCenter, view->text());
    EXPECT_TRUE(view->contentsRect().contains(needed)) << "the text is cut";
    EXPECT_EQ(labels()[0], QString("Date Time: 2009:05:12 08:00:10"));
    // Neither the oversized picture nor its message raised a box.
    EXPECT_TRUE(prompter_->questions.empty());
    userSelects(3);
    // Selecting a normal picture afterwards shows a pixmap again, so the text state does not
    // stick.
    EXPECT_FALSE(view->pixmap().isNull());
}

TEST_F(PhotoPanelTest, EveryPictureIsListedWhateverBytesItsNameHolds)
{
    loadLog();
    const std::string dir = photoDir.toStdString();
    const std::string latin = dir + "/caf\xE9.jpg"; // Windows-1252 names from another system
    const std::string latin2 = dir + "/\xFF\xFE-latin1.jpg";
    // The temporary folder's own clean-up does not see such names either.
    const std::shared_ptr<void> removeThem(nullptr, [&](void*) {
        ::unlink(latin.c_str());
        ::unlink(latin2.c_str());
    });
    // The first name carries a capture time of 08:00:20, which matches record 2 below. The second
    // has no capture time.
    makeJpeg(latin, {"Exif.Photo.DateTimeOriginal Ascii 2009:05:12 08:00:20"});
    makeJpeg(latin2, {});
    makeJpeg(dir + "/A.JPG", {});
    makeJpeg(dir + "/b.jpg", {});
    ASSERT_TRUE(run("convert -size 8x8 xc:blue '" + dir + "/C.png'").empty());
    // A FIFO named like a picture is absent from the expected list; only regular files are shown.
    ASSERT_EQ(::mkfifo((dir + "/pipe.jpg").c_str(), 0600), 0);

    openFolder(dir + "/b.jpg");
    // As a file list orders them: by name, without regard to case.
    EXPECT_EQ(thumbnailTexts(),
              QStringList({"A.JPG", "b.jpg", "C.png", QString::fromUtf8("caf\xC3\xA9.jpg"),
                           QString::fromUtf8("\xC3\xBF\xC3\xBE-latin1.jpg")}));
    // The displayed text is converted for display, but the thumbnail keeps the file's own bytes as
    // its file name, and those bytes are what get opened and written.
    EXPECT_EQ(FrmMain->thumbnails().ThumbnailFileName(3), latin);
    FrmMain->thumbnails().waitForThumbnails();
    // The icon size shows the picture was read through its raw-byte name.
    EXPECT_EQ(FrmMain->ImageEnMView1->item(3)->icon().availableSizes().value(0), QSize(64, 48));

    // Matched and written by its own bytes.
    FrmMain->thumbnails().selectThumbnail(3);
    FrmMain->ButtonSinglePhotoMapping->click();
    // The record stores the raw-byte name and the folder separately. Record 2 is the 08:00:20
    // record matched by the capture time.
    EXPECT_EQ(dmTervin->CDSTervin.at(2).fileName(), "caf\xE9.jpg");
    EXPECT_EQ(dmTervin->CDSTervin.at(2).path(), dir);
    EXPECT_EQ(exivValue(latin, "Exif.GPSInfo.GPSLatitudeRef"), "N");

    // Shown large when chosen, and found again from its record in the grid.
    userSelects(0);
    // The large view is cleared and another thumbnail selected first, so that the checks below can
    // only pass if the grid click brings the photograph back.
    FrmMain->ImageEnView1->clear();
    dmTervin->CDSTervin.moveTo(2);
    // Called directly, the grid handler uses the current record (2), finds its file among the
    // thumbnails, and selects thumbnail 3.
    FrmMain->dbgrd1CellClick();
    EXPECT_EQ(FrmMain->ImageEnMView1->currentRow(), 3);
    EXPECT_FALSE(FrmMain->ImageEnView1->pixmap().isNull());
}

TEST_F(PhotoPanelTest, OpenShowsTheChosenPhotographAsASelectionDoes)
{
    loadLog();
    photo("a.jpg", "08:00:00");
    // The rationals give the labels below: 2736/100 shows as 27.36 seconds and 36/10 as 3.6.
    const std::string chosen = photo("b.jpg", "09:00:00",
                                     {"Exif.GPSInfo.GPSLongitudeRef Ascii E",
                                      "Exif.GPSInfo.GPSLongitude Rational 121/1 30/1 2736/100",
                                      "Exif.GPSInfo.GPSLatitudeRef Ascii N",
                                      "Exif.GPSInfo.GPSLatitude Rational 25/1 0/1 36/10"});
    const QStringList shown = {"Date Time: 2009:05:12 09:00:00",
                               "Longitude: E D: 121  M: 30. S: 27.36",
                               "Latitude: N D: 25  M: 0. S: 3.6"};

    openFolder(chosen);
    EXPECT_EQ(labels(), shown);
    // The record follows the thumbnail only once the pending events have run, so the record checks
    // come after settle.
    settle();
    // Record 3 is the 09:00:00 record, the one with the same second as the photograph.
    EXPECT_EQ(dmTervin->CDSTervin.recNo(), 3); // the record of its second, as a selection finds
    EXPECT_EQ(FrmMain->dbgrd1->currentIndex().row(), 3);
    // Selecting away and back shows the same labels, so opening and selecting fill them the same
    // way.
    userSelects(0);
    userSelects(1);
    EXPECT_EQ(labels(), shown);
    EXPECT_TRUE(prompter_->questions.empty());
}

TEST_F(PhotoPanelTest, SingleMatchingSaysWhyNothingWasWritten)
{
    loadLog();
    // Larger than any photograph, taken where no record is near and at a record's second.
    struct TooLarge {
        const char* name;
        const char* time;
    } tooLarge[] = {{"far.jpg", "23:00:00"}, {"near.jpg", "08:00:20"}};
    std::vector<std::string> files;
    for (const TooLarge& c : tooLarge) {
        files.push_back(photo(c.name, c.time));
        // Each file is grown to 64 GiB right after it is made, so both are too large before the
        // folder is opened.
        ASSERT_EQ(::truncate(files.back().c_str(), off_t(64) << 30), 0);
    }
    const std::string february30 =
        photo("x.jpg", "", {"Exif.Photo.DateTimeOriginal Ascii 2009:02:30 10:00:00"});
    openFolder(february30);
    // Opening selects x.jpg, and its impossible date raises a box then; it is cleared so each case
    // below sees only its own.
    prompter_->questions.clear();

    // The indexes follow name order: far.jpg, near.jpg, x.jpg. far.jpg gets the size message too,
    // though no record is near its time.
    const std::pair<int, std::string> cases[] = {
        {0, "The GPS fields could not be written into the photograph \"" + files[0] +
                "\". It is larger than 128 MiB, more than any photograph"},
        {1, "The GPS fields could not be written into the photograph \"" + files[1] +
                "\". It is larger than 128 MiB, more than any photograph"},
        {2, february30 + ": '2009:02:30 10:00:00' is not a valid date and time"},
    };
    for (const auto& [index, message] : cases) {
        SCOPED_TRACE(index);
        FrmMain->thumbnails().selectThumbnail(index);
        FrmMain->ButtonSinglePhotoMapping->click();
        ASSERT_EQ(prompter_->questions.size(), 1u);
        EXPECT_EQ(prompter_->questions[0].text.toStdString(), message);
        prompter_->questions.clear();
    }
    // No case added a link; record 1's a.jpg from the log stays.
    EXPECT_EQ(links(), QStringList({"", "a.jpg", "", "", ""}));
    // The oversized files were not rewritten; they keep their exact 64 GiB size.
    for (const std::string& file : files)
        EXPECT_EQ(std::filesystem::file_size(file), uintmax_t(64) << 30);
}

TEST_F(PhotoPanelTest, SelectingAPhotographShowsItsTimeAndPosition)
{
    loadLog();
    photo("a.jpg", "08:00:20",
          {"Exif.GPSInfo.GPSLongitudeRef Ascii E",
           "Exif.GPSInfo.GPSLongitude Rational 121/1 30/1 2736/100",
           "Exif.GPSInfo.GPSLatitudeRef Ascii N",
           "Exif.GPSInfo.GPSLatitude Rational 25/1 0/1 36/10"});
    photo("b.jpg", "09:00:00");
    photo("c.jpg", "");
    const std::string month13 =
        photo("d.jpg", "", {"Exif.Photo.DateTimeOriginal Ascii 2008:13:40 10:00:00"});
    // A capture time that is markup, to check that the label shows text and does not render it.
    photo("e.jpg", "", {"Exif.Photo.DateTimeOriginal Ascii <b>x</b>"});
    photo("f.jpg", "", {"Exif.Photo.DateTimeOriginal Ascii 2009:05:12 08:00:2\xE9"}); // cp1252
    const std::string february30 =
        photo("g.jpg", "", {"Exif.Photo.DateTimeOriginal Ascii 2009:02:30 10:00:00"});
    openFolder(photoDir.toStdString() + "/a.jpg");

    // b.jpg at 09:00:00 moves the current record to index 3 as soon as it is selected.
    userSelects(1); // no GPS fields: no position, rather than one of 0
    EXPECT_EQ(labels(),
              QStringList({"Date Time: 2009:05:12 09:00:00", "Longitude: ", "Latitude: "}));
    EXPECT_EQ(dmTervin->CDSTervin.recNo(), 3);

    userSelects(0);
    EXPECT_EQ(labels(),
              QStringList({"Date Time: 2009:05:12 08:00:20", "Longitude: E D: 121  M: 30. S: 27.36",
                           "Latitude: N D: 25  M: 0. S: 3.6"}));
    settle();
    // a.jpg at 08:00:20 lands on record 2, the 08:00:20 record.
    EXPECT_EQ(dmTervin->CDSTervin.recNo(), 2); // the record of that second
    EXPECT_EQ(FrmMain->dbgrd1->currentIndex().row(), 2);

    userSelects(2); // no EXIF block: the picture alone
    EXPECT_EQ(labels(), QStringList({"", "", ""}));
    EXPECT_FALSE(FrmMain->ImageEnView1->pixmap().isNull());
    EXPECT_TRUE(prompter_->questions.empty());

    // A capture time outside the calendar: the error names the photograph.
    struct Impossible {
        int index;
        std::string file, time;
    };
    // The index is each photograph's place in name order (d.jpg is 3, g.jpg is 6), and the label
    // still shows the invalid text.
    const Impossible impossible[] = {{3, month13, "2008:13:40 10:00:00"},
                                     {6, february30, "2009:02:30 10:00:00"}};
    for (const Impossible& c : impossible) {
        prompter_->questions.clear();
        userSelects(c.index);
        ASSERT_EQ(prompter_->questions.size(), 1u);
        EXPECT_EQ(prompter_->questions[0].text.toStdString(),
                  c.file + ": '" + c.time + "' is not a valid date and time");
        EXPECT_EQ(FrmMain->LabelPhotoDatetime->text().toStdString(), "Date Time: " + c.time);
    }

    // Text that is not a date is shown as it stands, and the plain-text format keeps it from being
    // read as markup.
    userSelects(4); // outside text is shown as it stands
    EXPECT_EQ(FrmMain->LabelPhotoDatetime->text(), "Date Time: <b>x</b>");
    EXPECT_EQ(FrmMain->LabelPhotoDatetime->textFormat(), Qt::PlainText);
    userSelects(5);
    EXPECT_EQ(FrmMain->LabelPhotoDatetime->text(),
              QString::fromUtf8("Date Time: 2009:05:12 08:00:2\u00E9"));
    // Only selections happened, so record 1 still holds the log's a.jpg.
    EXPECT_EQ(dmTervin->CDSTervin.at(1).fileName(), "a.jpg"); // nothing was matched
}

TEST_F(PhotoPanelTest, PhotoAutoMappingRunsUntilTheWorkerHasFinished)
{
    loadLog();
    // Without thumbnails the button asks for a folder and matches nothing yet.
    const std::string first = photo("p1.jpg", "08:00:09");
    const std::string second = photo("p2.jpg", "09:00:05");
    photo("p3.jpg", "");
    ASSERT_TRUE(run("convert -size 8x8 xc:blue '" + photoDir.toStdString() + "/p4.png'").empty());
    // With no thumbnails yet the button only opens the chosen folder. The four pictures are
    // listed, no run starts and nothing is matched.
    prompter_->files.push_back(QString::fromStdString(first));
    FrmMain->ButtonPhotoMapping->click();
    EXPECT_EQ(prompter_->captions, QStringList({"Open"}));
    EXPECT_TRUE(prompter_->executed.isEmpty());
    EXPECT_EQ(FrmMain->thumbnails().ThumbnailCount(), 4);

    FrmMain->ButtonPhotoMapping->click();
    // A second click starts the run under the progress dialog and returns only once it has
    // finished.
    EXPECT_EQ(prompter_->executed, QStringList({"JvProgressDialog1"}));
    // The old link went first, without a question; the dialog closed after the finish handler.
    EXPECT_TRUE(prompter_->questions.empty());
    EXPECT_FALSE(dmTervin->JvThread1.running());
    // p1 at 08:00:09 is linked to the 08:00:10 record and p2 at 09:00:05 to the 09:00:10 one. The
    // a.jpg link on record 1 was replaced.
    EXPECT_EQ(links(), QStringList({"", "p1.jpg", "", "", "p2.jpg"}));
    // The progress range covers all four thumbnails, including the one without a capture time and
    // the PNG, and it ended at the last one.
    EXPECT_EQ(FrmMain->JvProgressDialog1->maximum(), 4);
    EXPECT_EQ(FrmMain->JvProgressDialog1->position(), 4);
    EXPECT_FALSE(dmTervin->MappingRunning);
    EXPECT_TRUE(FrmMain->ButtonPhotoMapping->isEnabled());
    EXPECT_TRUE(FrmMain->dbgrd1->isEnabled());
    EXPECT_TRUE(FrmMain->dbgrd1->updatesEnabled());
    // The written latitude is read back from p2's EXIF data, which shows the file itself was
    // changed.
    EXPECT_NEAR(readJpegExif(second).GPSLatitude[0], 25, 1e-9);
}

TEST_F(PhotoPanelTest, AfterPhotoAutoMappingTheLabelsShowWhatTheSelectedPhotographHolds)
{
    loadLog();
    photo("p1.jpg", "08:00:09");
    const std::string second = photo("p2.jpg", "09:00:05");
    photo("p3.jpg", "23:00:00"); // hours after the last record: never matched
    openFolder(second);
    ASSERT_EQ(FrmMain->thumbnails().SelectedThumbnail(), 1);
    struct Case {
        int selected;
        QStringList labels; // after the run
    } cases[] = {
        // Written with the next record's position, 09:00:10.
        {1,
         {"Date Time: 2009:05:12 09:00:05", "Longitude: E D: 121  M: 36. S: 3.6",
          "Latitude: N D: 25  M: 6. S: 3.6"}},
        {2, {"Date Time: 2009:05:12 23:00:00", "Longitude: ", "Latitude: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        userSelects(c.selected);
        // Before each run the selected photograph has no position, so any position after the run
        // came from the run.
        ASSERT_EQ(labels()[1], "Longitude: ");
        // Clicking again with thumbnails listed starts a new run. The links come out the same each
        // time because old ones go first.
        FrmMain->ButtonPhotoMapping->click();
        ASSERT_FALSE(dmTervin->JvThread1.running());
        EXPECT_EQ(links(), QStringList({"", "p1.jpg", "", "", "p2.jpg"}));
        EXPECT_EQ(labels(), c.labels);
    }
    EXPECT_TRUE(prompter_->questions.empty());
}

TEST_F(PhotoPanelTest, CommandsWaitWhileARunIsInProgress)
{
    loadLog();
    const std::string file = photo("p1.jpg", "08:00:09");
    openFolder(file);
    messageTexts().MessageForMappingDeletion = "Remove every link?";

    // Entering the worker's begin handler directly puts the window in its running state without
    // starting any work.
    dmTervin->JvThread1Begin();
    // Every command that could touch the table or the photo list is disabled while the run is
    // marked running.
    for (QWidget* w : std::initializer_list<QWidget*>{
             FrmMain->ButtonOpenPhoto, FrmMain->ButtonPhotoMapping, FrmMain->ButtonDeleteAllMapping,
             FrmMain->ButtonSinglePhotoMapping, FrmMain->ButtonManualPhotoMapping,
             FrmMain->ButtonDeleteSingleMapping, FrmMain->ImageEnMView1, FrmMain->dbgrd1,
             FrmMain->ButtonOpenFile, FrmMain->ButtonKMZ, FrmMain->TreeView1})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Called directly too, the handlers leave the table alone.
    FrmMain->ButtonDeleteAllMappingClick();
    // The handlers are also called directly, past the disabled buttons, so the check covers their
    // own guards. Without those guards a question box would appear and links would change.
    FrmMain->ButtonManualPhotoMappingClick();
    FrmMain->dbgrd1CellClick();
    EXPECT_TRUE(prompter_->questions.empty());
    EXPECT_EQ(links(), QStringList({"", "a.jpg", "", "", ""}));

    // The finish handler enables the commands again.
    dmTervin->JvThread1FinishAll();
    EXPECT_TRUE(FrmMain->ButtonDeleteAllMapping->isEnabled());
    EXPECT_TRUE(FrmMain->dbgrd1->isEnabled());
}

TEST_F(PhotoPanelTest, CancelStopsTheRunButTheDialogWaitsForTheWorker)
{
    loadLog();
    const std::string file = photo("p1.jpg", "08:00:09");
    openFolder(file);
    // MappingRunning is set before show because showing the dialog starts the worker, which runs
    // while the flag is set.
    dmTervin->MappingRunning = true;
    FrmMain->JvProgressDialog1->show(); // starts the worker
    // Cancelling clears the flag at once, yet the dialog stays up until the worker has ended.
    emit FrmMain->JvProgressDialog1->canceled();
    EXPECT_FALSE(dmTervin->MappingRunning);
    EXPECT_TRUE(FrmMain->JvProgressDialog1->isVisible());
    dmTervin->JvThread1.waitFor();
    // The loop waits up to ten minutes, polling every 20 ms, for the queued finish handler to
    // close the dialog.
    for (const QDeadlineTimer deadline(10 * 60 * 1000);
         FrmMain->JvProgressDialog1->isVisible() && !deadline.hasExpired();)
        QTest::qWait(20); // the finish handler runs from the event loop
    EXPECT_FALSE(FrmMain->JvProgressDialog1->isVisible());
    EXPECT_TRUE(FrmMain->ButtonPhotoMapping->isEnabled());
}

TEST_F(PhotoPanelTest, ARunThatFailsGivesTheTableBack)
{
    loadLog();
    const std::string file = photo("p1.jpg", "08:00:09");
    photo("p2.jpg", "08:00:19");
    openFolder(file);
    // The file is removed after the list was made, so the run fails when it opens that file.
    QFile::remove(QString::fromStdString(file)); // gone since the folder was listed

    ASSERT_EQ(labels()[0], "Date Time: 2009:05:12 08:00:09");

    FrmMain->ButtonPhotoMapping->click();
    // One box for the failure, and the selected photograph's labels no longer stand for a file.
    ASSERT_EQ(prompter_->questions.size(), 1u);
    // The labels are cleared because they showed a file that is gone.
    EXPECT_EQ(labels(), QStringList({"", "", ""}));
    EXPECT_EQ(prompter_->questions[0].title, "Application Error");
    EXPECT_TRUE(prompter_->questions[0].text.startsWith("Cannot open file"));
    EXPECT_FALSE(dmTervin->MappingRunning);
    EXPECT_FALSE(dmTervin->CDSTervin.controlsDisabled());
    EXPECT_TRUE(FrmMain->ButtonPhotoMapping->isEnabled());
    // Every link is gone, a.jpg included: old links are removed before a run, and the failed run
    // wrote none.
    EXPECT_EQ(links(), QStringList({"", "", "", "", ""}));
}

TEST_F(PhotoPanelTest, DeleteAllMappingAsksFirst)
{
    loadLog();
    messageTexts().MessageForMappingDeletion = "Remove every link?";
    messageTexts().MessageForOperation = "Photographs";
    messageTexts().MessageForCompleted = "Done";

    // The queued answer is what the prompter returns to the question. Cancel leaves the links as
    // they were.
    prompter_->answers.push_back(QMessageBox::Cancel);
    FrmMain->ButtonDeleteAllMapping->click();
    ASSERT_EQ(prompter_->questions.size(), 1u);
    EXPECT_EQ(prompter_->questions[0].title, "Photographs");
    EXPECT_EQ(prompter_->questions[0].text, "Remove every link?");
    EXPECT_EQ(links(), QStringList({"", "a.jpg", "", "", ""}));

    prompter_->answers.push_back(QMessageBox::Ok);
    FrmMain->ButtonDeleteAllMapping->click();
    // After Ok there are three questions in all: the earlier one, this confirmation and the
    // completion box, which comes last.
    ASSERT_EQ(prompter_->questions.size(), 3u);
    EXPECT_EQ(prompter_->questions[2].text, "Done");
    EXPECT_EQ(links(), QStringList({"", "", "", "", ""}));
}

TEST_F(PhotoPanelTest, SingleManualAndDeleteSingle)
{
    loadLog();
    const std::string file = photo("p1.jpg", "08:00:19");
    photo("p2.jpg", "09:00:09");
    photo("p3.jpg", "23:00:00"); // hours after the last record: never matched
    openFolder(file);
    const QStringList unlinked = {"Date Time: 2009:05:12 08:00:19", "Longitude: ", "Latitude: "};
    // Selecting away and back makes p1 the selected thumbnail and refreshes its labels.
    userSelects(1);
    userSelects(0);
    ASSERT_EQ(labels(), unlinked);

    // The labels show the position the link wrote into the photograph: the record's.
    FrmMain->ButtonSinglePhotoMapping->click(); // the selected (first) thumbnail
    // p1 at 08:00:19 is linked to record 2, the 08:00:20 record.
    EXPECT_EQ(links(), QStringList({"", "a.jpg", "p1.jpg", "", ""}));
    EXPECT_EQ(labels(),
              QStringList({"Date Time: 2009:05:12 08:00:19", "Longitude: E D: 121  M: 30. S: 7.2",
                           "Latitude: N D: 25  M: 0. S: 7.2"}));

    // p3 is hours after the last record, so a single link writes nothing and the position stays
    // empty.
    userSelects(2);
    FrmMain->ButtonSinglePhotoMapping->click();
    EXPECT_EQ(links(), QStringList({"", "a.jpg", "p1.jpg", "", ""}));
    EXPECT_EQ(labels()[1], "Longitude: ");

    FrmMain->thumbnails().selectThumbnail(1);
    dmTervin->CDSTervin.moveTo(0);
    // Manual linking ignores times: it links the selected p2 to the current record 0 and writes
    // record 0's position, shown as 0 seconds.
    FrmMain->ButtonManualPhotoMapping->click();
    EXPECT_EQ(links(), QStringList({"p2.jpg", "a.jpg", "p1.jpg", "", ""}));
    EXPECT_EQ(labels(),
              QStringList({"Date Time: 2009:05:12 09:00:09", "Longitude: E D: 121  M: 30. S: 0",
                           "Latitude: N D: 25  M: 0. S: 0"}));

    dmTervin->CDSTervin.moveTo(2);
    // Only the current record's link is removed, with no question asked; the other links stay.
    FrmMain->ButtonDeleteSingleMapping->click();
    EXPECT_EQ(links(), QStringList({"p2.jpg", "a.jpg", "", "", ""}));
    EXPECT_TRUE(prompter_->questions.empty());
}

TEST_F(PhotoPanelTest, GridClickBringsUpTheLinkedPhotograph)
{
    const QString otherDir = m_dir.path() + "/other";
    QDir().mkpath(otherDir);
    makeJpeg((otherDir + "/o.jpg").toStdString(),
             {"Exif.Photo.DateTimeOriginal Ascii 2009:05:12 08:00:00"});
    photo("p1.jpg", "08:00:20");
    photo("p0.jpg", "08:00:00");
    // The log is rewritten so that record 1 links p1.jpg in the photo folder and record 4 links
    // o.jpg in another folder.
    const QByteArray log =
        QByteArray(kSmallLog)
            .replace("/photos,a.jpg", (photoDir + ",p1.jpg").toUtf8())
            .replace("09:00:10,121.601000,E,25.101000,N,22,90.00,4,2,,   ,",
                     ("09:00:10,121.601000,E,25.101000,N,22,90.00,4,2," + otherDir + ",o.jpg,")
                         .toUtf8());
    loadLog(log);
    openFolder(photoDir.toStdString() + "/p0.jpg");
    // p0 sorts before p1, so the chosen p0 is thumbnail 0.
    ASSERT_EQ(FrmMain->thumbnails().SelectedThumbnail(), 0);

    struct Case {
        int row;
        int selected;      // the thumbnail selected afterwards
        QString dateLabel; // empty: the labels were not touched
        int currentRecord;
    } cases[] = {
        {0, 0, "", 0},                               // names no photograph
        {4, 0, "", 4},                               // a photograph of another folder
        {1, 1, "Date Time: 2009:05:12 08:00:20", 2}, // its capture second is the next record
    };
    for (const Case& c : cases) {
        // The label is cleared before each click, so an empty label afterwards shows the click did
        // not touch it.
        FrmMain->LabelPhotoDatetime->clear();
        const QModelIndex index = FrmMain->dbgrd1->model()->index(c.row, 0);
        FrmMain->dbgrd1->setCurrentIndex(index);
        // The clicked signal is emitted along with the current index, as a user's click on that
        // cell would produce.
        emit FrmMain->dbgrd1->clicked(index);
        settle();
        EXPECT_EQ(FrmMain->thumbnails().SelectedThumbnail(), c.selected) << c.row;
        EXPECT_EQ(FrmMain->LabelPhotoDatetime->text(), c.dateLabel) << c.row;
        // For row 1 the selected p1 moves the current record on to its own second, record 2. The
        // other rows leave the record where the click put it.
        EXPECT_EQ(dmTervin->CDSTervin.recNo(), c.currentRecord) << c.row;
    }
    EXPECT_TRUE(prompter_->questions.empty());
}

} // namespace
} // namespace corvanta::test
