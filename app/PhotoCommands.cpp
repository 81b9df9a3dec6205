// The photo panel's commands: opening a folder of photographs, showing one with its capture time
// and position, matching them to the track log, and removing the links.
#include "CurrentFolder.h"
#include "DataModuleTervin.h"
#include "ExifDateTime.h"
#include "IniFile.h"
#include "LanguageTexts.h"
#include "NumberText.h"
#include "PhotoThumbnails.h"
#include "ProgressDialog.h"
#include "Prompter.h"
#include "ShortString.h"
#include "mainForm.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>

#include <sys/stat.h>

namespace corvanta {
namespace {

constexpr int kWindows1252 = 1252;

QString outsideText(const std::string& bytes)
{
    return decodeText(QByteArray::fromStdString(bytes), kWindows1252);
}

// "E D: 121  M: 30. S: 27.36": the reference, then degrees, minutes and seconds as read. A
// photograph without the field has neither reference nor numbers: "0" would read as a position.
QString coordinateText(const std::string& reference, const std::array<double, 3>& dms)
{
    if (reference.empty() && dms == std::array<double, 3>{})
        return {};
    const std::string text = reference + " D: " + floatToStr(dms[0]) + " " +
                             " M: " + floatToStr(dms[1]) + "." + " S: " + floatToStr(dms[2]);
    return outsideText(std::string(cutToChars(text, 255)));
}

// The three labels from a photograph's EXIF block; the time as it stands.
void showExifLabels(QLabel* dateTime, QLabel* longitude, QLabel* latitude, const PhotoExif& exif)
{
    dateTime->setText("Date Time: " + outsideText(exif.DateTimeOriginal));
    longitude->setText("Longitude: " + coordinateText(exif.GPSLongitudeRef, exif.GPSLongitude));
    latitude->setText("Latitude: " + coordinateText(exif.GPSLatitudeRef, exif.GPSLatitude));
}

QString tooLargeToShowText()
{
    return QString("Larger than %1 MiB: too large to show").arg(kMaxPictureBytes / (1024 * 1024));
}

// After a link the selected photograph holds its record's position; the labels showed it as it
// was before.
void showLinkedPosition(PhotoSource& photos, QLabel* dateTime, QLabel* longitude, QLabel* latitude)
{
    const std::string file = photos.ThumbnailFileName(photos.SelectedThumbnail());
    if (file.empty())
        return;
    const PhotoExif exif = photos.LoadJpegFile(file);
    if (exif.HasExifData)
        showExifLabels(dateTime, longitude, latitude, exif);
}

// After a run of the matching, which may have written the selected photograph. The run shows
// its own failure, a photograph it could not read among them: one that cannot be read now shows
// no data rather than what it held before.
void showPositionAfterRun(PhotoSource& photos, QLabel* dateTime, QLabel* longitude,
                          QLabel* latitude)
{
    try {
        showLinkedPosition(photos, dateTime, longitude, latitude);
    } catch (const std::exception&) {
        for (QLabel* label : {dateTime, longitude, latitude})
            label->clear();
    }
}

// The capture time the labels show; a time that is not one names the photograph, as the
// matching does.
TDateTime labelledCaptureTime(const std::string& fileName, const PhotoExif& exif)
{
    try {
        return colonDateTime(exif.DateTimeOriginal);
    } catch (const ConvertError& e) {
        throw ConvertError(fileName + ": " + e.what());
    }
}

} // namespace

void TFrmMain::connectPhotoPanel()
{
    m_photos = new PhotoThumbnails(ImageEnMView1, this);
    for (QLabel* label : {LabelPhotoDatetime, LabelLongitude, LabelLatitude})
        label->setTextFormat(Qt::PlainText);
    ImageEnView1->setTextFormat(Qt::PlainText);
    ImageEnView1->setWordWrap(true); // a word in place of a picture

    auto guarded = [](auto handler) { return [handler] { runGuarded(handler); }; };
    const std::pair<QPushButton*, std::function<void()>> buttons[] = {
        {ButtonOpenPhoto, [this] { ButtonOpenPhotoClick(); }},
        {ButtonPhotoMapping, [this] { ButtonPhotoMappingClick(); }},
        {ButtonSinglePhotoMapping, [this] { ButtonSinglePhotoMappingClick(); }},
        {ButtonManualPhotoMapping, [this] { ButtonManualPhotoMappingClick(); }},
        {ButtonDeleteSingleMapping, [this] { ButtonDeleteSingleMappingClick(); }},
        {ButtonDeleteAllMapping, [this] { ButtonDeleteAllMappingClick(); }},
    };
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, guarded(handler));
    connect(m_photos, &PhotoThumbnails::imageSelected, this,
            [this](int index) { runGuarded([this, index] { ImageEnMView1ImageSelect(index); }); });
    connect(dbgrd1, &QTableView::clicked, this, guarded([this] { dbgrd1CellClick(); }));

    JvProgressDialog1 = new ProgressDialog("Mapping Photograph...", this);
    JvProgressDialog1->setObjectName("JvProgressDialog1");
    JvProgressDialog1->onShow = [this] { JvProgressDialog1Show(); };
    JvProgressDialog1->onProgress = [this](bool& continueFlag) {
        JvProgressDialog1Progress(continueFlag);
    };
    // Cancel asks the worker to stop; the dialog still waits for its finish handler, so that
    // nothing is clicked while the photograph in hand is being written.
    disconnect(JvProgressDialog1, SIGNAL(canceled()), JvProgressDialog1, SLOT(cancel()));
    connect(JvProgressDialog1, &QProgressDialog::canceled, this,
            [this] { JvProgressDialog1Cancel(); });

    // From the begin handler to the finish handler the worker owns the table: the grid must not
    // even paint from it, since the worker inserts records.
    m_photos->onMappingBegins = [this] {
        setWorkerRunning(true);
        MapIsCurrent = false;
        bringGridToFront();
        dbgrd1->setUpdatesEnabled(false);
    };
    m_photos->onMappingEnded = [this] {
        dbgrd1->setUpdatesEnabled(true);
        setWorkerRunning(false);
        showPositionAfterRun(*m_photos, LabelPhotoDatetime, LabelLongitude, LabelLatitude);
        update();
    };
}

void TFrmMain::showPhotograph(const std::string& fileName)
{
    bool tooLarge = false;
    const QImage image =
        readPictureFitted(fileName, ImageEnView1->width(), ImageEnView1->height(), true, &tooLarge);
    if (tooLarge)
        ImageEnView1->setText(tooLargeToShowText());
    else
        ImageEnView1->setPixmap(QPixmap::fromImage(image));
    // The labels and the grid follow the photograph shown, whichever way it came to be shown.
    const PhotoExif exif = m_photos->LoadJpegFile(fileName);
    if (!exif.HasExifData)
        return;
    showExifLabels(LabelPhotoDatetime, LabelLongitude, LabelLatitude, exif);
    const TDateTime taken = labelledCaptureTime(fileName, exif);
    if (viewHasRecords()) {
        dmTervin->FindPictureInDB(taken);
        showCurrentRecordInGrid();
    }
}

void TFrmMain::showCurrentRecordInGrid()
{
    // Queued behind the table's own reset of the grid, which would clear the selection again.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (viewHasRecords() && dmTervin->CDSTervin.recNo() >= 0) {
                const QModelIndex index = dbgrd1->model()->index(dmTervin->CDSTervin.recNo(), 0);
                dbgrd1->setCurrentIndex(index);
                dbgrd1->scrollTo(index);
            }
        },
        Qt::QueuedConnection);
}

void TFrmMain::ButtonOpenPhotoClick()
{
    if (m_workerRunning)
        return;
    for (QLabel* label : {LabelPhotoDatetime, LabelLongitude, LabelLatitude})
        label->clear();
    const QString file = Prompter::instance().openFileName(
        this, "Open", QString::fromStdString(CurrentFolder::get()),
        "Jpeg File (*.jpg *.jpeg);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg)");
    if (file.isEmpty())
        return;
    CurrentFolder::moveToFolderOf(file.toStdString());
    const QFileInfo chosen(file);
    m_photos->fill(chosen.path());
    if (m_photos->ThumbnailCount() == 0)
        return;
    // The photograph shown is the one the single matching writes into: a chosen file the list
    // leaves out (a hidden one) leaves nothing selected.
    m_photos->selectThumbnail(
        m_photos->indexOf(m_photos->fileNameIn(chosen.path(), chosen.fileName())));
    showPhotograph(QFile::encodeName(file).toStdString());
}

void TFrmMain::ImageEnMView1ImageSelect(int index)
{
    if (m_workerRunning)
        return;
    for (QLabel* label : {LabelPhotoDatetime, LabelLongitude, LabelLatitude})
        label->clear();
    showPhotograph(m_photos->ThumbnailFileName(index));
}

void TFrmMain::ButtonPhotoMappingClick()
{
    if (m_workerRunning)
        return;
    if (m_photos->ThumbnailCount() == 0) {
        ButtonOpenPhotoClick();
        return;
    }
    if (!viewHasRecords())
        return;
    TdmTervin& dm = *dmTervin;
    dm.Photos = m_photos;
    dm.DeleteAllMapping();
    JvProgressDialog1->setMinimum(0);
    JvProgressDialog1->setMaximum(m_photos->ThumbnailCount());
    JvProgressDialog1->setPosition(0);
    dm.MappingRunning = true;
    Prompter::instance().exec(JvProgressDialog1);
    dbgrd1->viewport()->update();
}

void TFrmMain::JvProgressDialog1Show()
{
    dmTervin->JvThread1.execute();
}

void TFrmMain::JvProgressDialog1Progress(bool& continueFlag)
{
    // The bar counts photographs done; the dialog stays until the worker's finish handler ran.
    JvProgressDialog1->setPosition(dmTervin->PhotoProgress);
    continueFlag = dmTervin->JvThread1.running();
}

void TFrmMain::JvProgressDialog1Cancel()
{
    // The photograph in hand is finished; the commands stay off until the finish handler.
    dmTervin->MappingRunning = false;
}

void TFrmMain::ButtonSinglePhotoMappingClick()
{
    if (m_workerRunning || m_photos->ThumbnailCount() == 0 || !viewHasRecords())
        return;
    MapIsCurrent = false;
    bringGridToFront();
    dmTervin->Photos = m_photos;
    dmTervin->PhotoGPSMappingSingle();
    dbgrd1->viewport()->update();
    showLinkedPosition(*m_photos, LabelPhotoDatetime, LabelLongitude, LabelLatitude);
}

void TFrmMain::ButtonManualPhotoMappingClick()
{
    if (m_workerRunning || m_photos->ThumbnailCount() == 0 || !viewHasRecords() ||
        m_photos->SelectedThumbnail() < 0)
        return;
    dmTervin->AddPicturePathManually(m_photos->ThumbnailFileName(m_photos->SelectedThumbnail()));
    dbgrd1->viewport()->update();
    showLinkedPosition(*m_photos, LabelPhotoDatetime, LabelLongitude, LabelLatitude);
}

void TFrmMain::ButtonDeleteSingleMappingClick()
{
    if (m_workerRunning || !viewHasRecords())
        return;
    dmTervin->DeleteSingleMapping();
}

void TFrmMain::ButtonDeleteAllMappingClick()
{
    if (m_workerRunning || !viewHasRecords())
        return;
    const MessageTexts& texts = messageTexts();
    if (Prompter::instance().message(
            this, QMessageBox::Question, texts.MessageForOperation, texts.MessageForMappingDeletion,
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok)
        return;
    dmTervin->DeleteAllMapping();
    Prompter::instance().message(this, QMessageBox::Information, texts.MessageForOperation,
                                 texts.MessageForCompleted, QMessageBox::Ok, QMessageBox::Ok);
}

void TFrmMain::dbgrd1CellClick()
{
    if (m_workerRunning || !dmTervin || !dmTervin->CSVDSTervin.Active() ||
        dmTervin->CSVDSTervin.CsvRecordCount() == 0 || !viewHasRecords())
        return;
    const TrackRecord& record = dmTervin->CDSTervin.current();
    if (record.path().empty() || record.fileName().empty())
        return;
    const std::string& folder = record.path();
    const std::string file = folder + (folder.back() == '/' ? "" : "/") + record.fileName();
    // By the name's bytes: a name that is not valid UTF-8 does not survive a QString.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return;
    const int index = m_photos->indexOf(file);
    if (index < 0)
        return;
    ImageEnMView1ImageSelect(index);
    m_photos->selectThumbnail(index);
    m_photos->centerSelectedThumbnail();
}

} // namespace corvanta
