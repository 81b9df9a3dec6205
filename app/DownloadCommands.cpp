// The download from the logger, the erase of its memory and the serial port list.
#include "CurrentFolder.h"
#include "DataModuleTervin.h"
#include "EmbeddedBrowser.h"
#include "FormDownloadParams.h"
#include "LanguageTexts.h"
#include "Prompter.h"
#include "SerialDeviceMap.h"
#include "gps_dl.h"
#include "mainForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <bitset>

namespace corvanta {
namespace {

// The folder as the library takes it: a length byte, then at most 255 bytes, cut where a
// character begins so that no half character reaches the library.
std::vector<unsigned char> lengthPrefixed(const std::string& folder)
{
    // The length has to fit in the one prefix byte.
    size_t length = std::min<size_t>(folder.size(), 255);
    // Moves the cut back over UTF-8 continuation bytes (10xxxxxx). With 254 ASCII bytes followed
    // by a three-byte character, the cut at 255 falls inside it and moves to 254.
    while (length < folder.size() && length > 0 &&
           (static_cast<unsigned char>(folder[length]) & 0xC0) == 0x80)
        --length;
    // One byte for the length, then the text, with no terminator added.
    std::vector<unsigned char> text(length + 1);
    text[0] = static_cast<unsigned char>(length);
    std::copy_n(folder.begin(), length, text.begin() + 1);
    return text;
}

} // namespace

int32_t TFrmMain::downloadPort() const
{
    // Returns 0 when manual download is off and also when the combo's text is not a decimal
    // number.
    if (!CheckBoxEnableManualDownload->isChecked())
        return 0;
    bool ok = false;
    const int port = ComboBoxComport->currentText().toInt(&ok, 10);
    return ok ? port : 0;
}

void TFrmMain::ButtonDownloadClick()
{
    EmbeddedWB1->navigate("about:blank");
    // However the dialog is closed, the download goes on.
    Prompter::instance().exec(FrmParameters);

    const int32_t port = downloadPort();
    const double offset = FrmParameters->timeOffset();
    const int32_t unit = FrmParameters->unit();
    const std::vector<unsigned char> folder = lengthPrefixed(m_appPath);
    // GPS_DL_NO_RECORDS and negative results are handled apart; any other result is shown as a
    // percentage.
    const int32_t result = Download(port, unit, offset, folder.data());
    if (result == GPS_DL_NO_RECORDS) {
        // The library left the last log alone; so does the window, which may show it.
        slblUsage->setText("0%");
        const MessageTexts& texts = messageTexts();
        Prompter::instance().message(this, QMessageBox::Information, texts.MessageForOperation,
                                     texts.MessageForNoRecords, QMessageBox::Ok, QMessageBox::Ok);
        return;
    }

    TdmTervin& dm = *dmTervin;
    // Both datasets and the tree are cleared before the result is checked, so after a failed
    // download the old log is gone too; ShowParameters runs in either case.
    dm.CSVDSTervin.Close();
    dm.CDSTervin.close();
    m_treeNodes.clear();
    if (result < 0) {
        slblUsage->setText("0");
    } else {
        // On success the offset and unit are kept both in the data module and in the registry.
        dm.DayLightSavingTime = offset;
        dm.MesureUnit = unit;
        dm.Registry->openKey(dm.RegistryKey, true);
        dm.Registry->writeFloat("DaylightSavingtime", offset);
        dm.Registry->writeInteger("MesureUnit", unit);
        // The log file is read from the application folder, the same folder passed to Download.
        dm.LoadTlg(m_appPath + "/gps_log.tlg");
        // Filter mode 0 is set before filtering, and the tree is then built from the filtered log.
        dm.FilterMode = 0;
        dm.LogFiltering();
        dm.CreateDBTree(m_treeNodes);
        slblUsage->setText(QString::number(result) + "%");
    }
    ShowParameters();
}

void TFrmMain::ButtonDeleteLogClick()
{
    const auto answer = Prompter::instance().message(
        this, QMessageBox::Question, "Deletion confirmation", messageTexts().MessageForLogDeletion,
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer != QMessageBox::Ok)
        return;
    // Uses the same port as the download; a negative result means the memory was not erased.
    const int32_t usage = Purge(downloadPort());
    const MessageTexts& texts = messageTexts();
    if (usage < 0) {
        slblUsage->setText("0");
        Prompter::instance().message(this, QMessageBox::Warning, texts.MessageForOperation,
                                     texts.MessageForLogNotDeleted, QMessageBox::Ok,
                                     QMessageBox::Ok);
        return;
    }
    slblUsage->setText(QString::number(usage) + "%");
    Prompter::instance().message(this, QMessageBox::Information, texts.MessageForOperation,
                                 texts.MessageForLogDeleted, QMessageBox::Ok, QMessageBox::Ok);
}

void TFrmMain::CheckBoxEnableManualDownloadClick()
{
    ComboBoxComport->setEnabled(CheckBoxEnableManualDownload->isChecked());
}

void TFrmMain::GetDownloadComport()
{
    ComboBoxComport->clear();
    // Index 1 to 256 is the port number itself; a port that appears twice is listed once, and the
    // list comes out in ascending order.
    std::bitset<257> ports;
    for (const SerialDevice& device : SerialDeviceMap().devices()) {
        // Drops the first three characters of the port name, so "COM12" gives 12. Names that leave
        // an empty or non-numeric rest, or a number outside 1 to 256, are skipped.
        const QString number = QString::fromStdString(device.portName).mid(3);
        bool ok = false;
        const int port = number.toInt(&ok, 10);
        if (!number.isEmpty() && ok && port >= 1 && port <= 256)
            ports.set(static_cast<size_t>(port));
    }
    for (int port = 1; port <= 256; ++port) {
        if (ports.test(static_cast<size_t>(port)))
            ComboBoxComport->addItem(QString::number(port));
    }
    // Selects the first port found, if there is one.
    if (ComboBoxComport->count() > 0)
        ComboBoxComport->setCurrentIndex(0);
}

} // namespace corvanta
