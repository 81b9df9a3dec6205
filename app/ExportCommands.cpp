// Saving the view as a file and converting it into a KMZ archive on the worker.
#include "ExportCommands.h"

#include "AssociatedProgram.h"
#include "CurrentFolder.h"
#include "DataModuleTervin.h"
#include "DisplayText.h"
#include "IntegerText.h"
#include "ProgressDialog.h"
#include "Prompter.h"
#include "mainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <filesystem>

namespace corvanta {
namespace {

// The save dialog's types in the order of ExportToFile's type numbers, counted from 1.
const QStringList& saveFilters()
{
    static const QStringList filters = {"tlg (*.tlg)", "csv (*.csv)", "gpx (*.gpx)",
                                        "nmea (*.nmea)", "kml (*.kml)"};
    return filters;
}

const QString kKmzTitle = QStringLiteral("Convert to KMZ");

bool fileExists(const std::string& name)
{
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

// The dialogs leave the replace question to us, so that it names the file really written.
bool mayReplace(QWidget* parent, const QString& title, const QString& fileName)
{
    if (!fileExists(fileName.toStdString()))
        return true;
    return Prompter::instance().message(
               parent, QMessageBox::Warning, title,
               QFileInfo(fileName).fileName() + " already exists.\nDo you want to replace it?",
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

void TFrmMain::ButtonSaveFileClick()
{
    if (!viewHasRecords() || m_workerRunning)
        return;
    const QString title = "Save file";
    QString filter = m_saveFilter.isEmpty() ? saveFilters().front() : m_saveFilter;
    const QString proposal = QString::fromStdString(CurrentFolder::get()) + "/" + m_saveFileName;
    const QString file =
        Prompter::instance().saveFileName(this, title, proposal, saveFilters().join(";;"), &filter);
    if (file.isEmpty())
        return;
    CurrentFolder::moveToFolderOf(file.toStdString());
    const int type = std::max<int>(0, static_cast<int>(saveFilters().indexOf(filter))) + 1;
    m_saveFileName = QFileInfo(file).fileName();
    m_saveFilter = saveFilters()[type - 1];
    const std::string written = TdmTervin::ExportFileName(type, file.toStdString());
    if (!mayReplace(this, title, QString::fromStdString(written)))
        return;
    dmTervin->ExportToFile(type, file.toStdString());
}

void TFrmMain::ButtonKMZClick()
{
    if (!viewHasRecords() || m_workerRunning)
        return;
    TdmTervin& dm = *dmTervin;

    bool viewerKnown = fileExists(dm.GoogleEarthPath);
    for (const std::string& path : TdmTervin::GoogleEarthInstallPaths())
        viewerKnown = viewerKnown || fileExists(path);
    if (!viewerKnown) {
        const QString viewer = Prompter::instance().openFileName(
            this, "First Time Initialization. Please Select Path of Google Earth!",
            QString::fromStdString(CurrentFolder::get()), "google-earth-pro (google-earth-pro)");
        if (!viewer.isEmpty()) {
            CurrentFolder::moveToFolderOf(viewer.toStdString());
            if (!fileExists(viewer.toStdString()))
                return;
            dm.GoogleEarthPath = viewer.toStdString();
            dm.Registry->openKey(dm.RegistryKey, true);
            dm.Registry->writeString("GoogleEarthPath", dm.GoogleEarthPath);
            dm.Registry->closeKey();
        }
    }

    const QString title = kKmzTitle;
    QString archive = Prompter::instance().saveFileName(
        this, title,
        QString::fromStdString(CurrentFolder::get()) + "/" + QApplication::applicationName(),
        "kmz (*.kmz)");
    if (archive.isEmpty())
        return;
    if (QFileInfo(archive).suffix().isEmpty())
        archive += ".kmz";
    CurrentFolder::moveToFolderOf(archive.toStdString());
    if (!mayReplace(this, title, archive))
        return;

    dm.RecordInterval = strToInt(ComboBoxRecordInterval->currentText());
    dm.TimeZoneDifferent = strToInt(ComboBoxTimeZone->currentText());
    const std::string name = archive.toStdString();
    const size_t cut = name.find_last_of('/');
    dm.KmzFolder = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
    dm.KmzFileName = cut == std::string::npos ? name : name.substr(cut + 1);

    JvProgressDialog2->setMaximum(dm.CDSTervin.recordCount());
    JvProgressDialog2->setPosition(0);
    JvProgressDialog2->onShow = [this] { JvProgressDialog2Show(); };
    JvProgressDialog2->onProgress = [this](bool& continueFlag) {
        JvProgressDialog2Progress(continueFlag);
    };
    Prompter::instance().exec(JvProgressDialog2);
}

void TFrmMain::JvProgressDialog2Show()
{
    // The view, the settings and the KMZ fields belong to the worker until its finish handler.
    setWorkerRunning(true);
    dmTervin->JvThread2.execute();
}

void TFrmMain::JvProgressDialog2Progress(bool& continueFlag)
{
    JvProgressDialog2->setPosition(dmTervin->KmzProgress);
    // A worker that stopped with an error never passes the last record: the dialog must not
    // wait for it.
    continueFlag = JvProgressDialog2->position() <= JvProgressDialog2->maximum() &&
                   dmTervin->JvThread2.running();
}

namespace {

void reportArchiveNotOpened(const QString& name)
{
    // Without this the export would seem to have done nothing.
    Prompter::instance().message(FrmMain, QMessageBox::Warning, kKmzTitle,
                                 "The KMZ archive was written to:\n" + name +
                                     "\n\nNo program was found to open it.",
                                 QMessageBox::Ok, QMessageBox::Ok);
}

} // namespace

void openKmzArchive(const std::string& archive)
{
    const QString name = QFile::decodeName(QByteArray::fromStdString(archive));
    // The opener may answer only when the program it started has ended, the window gone by then.
    const QPointer<QWidget> window = FrmMain;
    AssociatedProgram::instance().open(name, [name, window](bool opened) {
        if (!opened && window)
            reportArchiveNotOpened(name);
    });
}

void reportKmzPhotosLeftOut(const std::string& archive,
                            const std::vector<TdmTervin::PhotoLeftOut>& photos)
{
    // A box stays on the screen with the first names; the count says how many there are.
    constexpr size_t kNamesShown = 10;
    const qsizetype count = static_cast<qsizetype>(photos.size());
    QString text =
        "The KMZ archive was written to:\n" + displayText(archive) + "\n\n" +
        (count == 1 ? QString("1 photograph could not be read and is not in it:")
                    : QString::number(count) + " photographs could not be read and are not in it:");
    for (size_t i = 0; i < photos.size() && i < kNamesShown; ++i)
        text +=
            "\n" + displayText(photos[i].path) + ": " + QString::fromStdString(photos[i].reason);
    if (photos.size() > kNamesShown)
        text += "\n... and " + QString::number(photos.size() - kNamesShown) + " more.";
    Prompter::instance().message(FrmMain, QMessageBox::Warning, kKmzTitle, text, QMessageBox::Ok,
                                 QMessageBox::Ok);
}

} // namespace corvanta
