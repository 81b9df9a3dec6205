/*
 * Wires the main window's toolbar commands and its tree and grid selections to their handlers,
 * most through runGuarded so a thrown error is shown instead of leaving the event loop. A tree
 * node or the filter panel becomes the data module's filter settings (FilterMode 0, 1, 2, 3, or -1
 * from ButtonPOIClick); LogFiltering then runs and ShowParameters refreshes the figures. The tree
 * view's selection follows the TreeNodes store, and the grid's current row moves the table's
 * cursor. While a worker runs, setWorkerRunning holds back the commands that touch the table.
 * dmTervin can be null, so most handlers test it first.
 */
#include "mainForm.h"

#include "CurrentFolder.h"
#include "DataModuleTervin.h"
#include "FormDownloadParams.h"
#include "FormGolf.h"
#include "IntegerText.h"
#include "JourneyTreeModel.h"
#include "LanguageApply.h"
#include "LanguageId.h"
#include "NumberText.h"
#include "PhotoThumbnails.h"
#include "Prompter.h"
#include "TrackGridModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QTreeView>

#ifndef CORVANTA_VERSION
// Used only for the window title that FormShow sets, when the build gives no version of its own.
#define CORVANTA_VERSION "0.0.0.0"
#endif

// Defined outside the namespace to match its extern declaration at the end of mainForm.h.
TFrmGolf* FrmGolf = nullptr;

namespace corvanta {

// Handlers test dmTervin for null before use, so the window keeps working when no data module
// exists.
TFrmMain* FrmMain = nullptr;
TdmTervin* dmTervin = nullptr;

namespace {

// Speed combos take digits and the editing keys only.
class SpeedKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true drops the key press before the combo or its line edit sees it; every other
    // event goes on to the default handling.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!keyKept(*key))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // As a typed character: non-character keys (arrows, Delete) are no key presses of this kind.
    static bool keyKept(const QKeyEvent& key)
    {
        // Keys with no text, such as arrows or Delete, are kept so editing still works, and text
        // of more than one character is dropped whole. For example, 7 is kept and a is dropped,
        // while Backspace, Tab and Return pass as their control characters.
        const QString text = key.text();
        if (text.isEmpty())
            return true;
        if (text.size() != 1)
            return false;
        const QChar c = text[0];
        return (c >= '0' && c <= '9') || c == '\b' || c == '\t' || c == '\r';
    }
};

// Seconds are the finest unit carried, so milliseconds set in the time picker are lost in the
// conversion to TDateTime.
TDateTime dateTimeOf(const QDate& date, const QTime& time)
{
    return encodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                          time.second());
}

// dateOf and timeOf split a TDateTime back into picker values; ShowParameters uses them to show
// the range that was applied.
QDate dateOf(TDateTime value)
{
    const DateTimeParts p = decodeDateTime(value);
    return QDate(p.year, p.month, p.day);
}

QTime timeOf(TDateTime value)
{
    const DateTimeParts p = decodeDateTime(value);
    return QTime(p.hour, p.minute, p.second);
}

} // namespace

// MappingRunning is cleared before the join, and Photos is reset afterwards so nothing points at
// the list this window deletes. Comparing Photos with m_photos limits this to runs that use this
// window's list.
TFrmMain::~TFrmMain()
{
    // A photo run reads the thumbnail list, which goes with the window.
    if (dmTervin && dmTervin->Photos == m_photos) {
        dmTervin->MappingRunning = false;
        dmTervin->JvThread1.join();
        dmTervin->Photos = nullptr;
    }
    // A KMZ run this window started (its progress dialog cancelled) ends before the window and
    // then the data module go.
    if (dmTervin)
        dmTervin->JvThread2.join();
    // The table outlives the grid in tests and at exit; it must not call a model that is gone.
    m_gridModel->setTable(nullptr);
}

void TFrmMain::connectHandlers()
{
    // Wraps a handler in a lambda that runs it under runGuarded; the handler is captured by value,
    // so each connection owns its copy.
    auto guarded = [](auto handler) { return [handler] { runGuarded(handler); }; };
    connect(ButtonDownload, &QPushButton::clicked, this,
            guarded([this] { ButtonDownloadClick(); }));
    connect(ButtonOpenFile, &QPushButton::clicked, this,
            guarded([this] { ButtonOpenFileClick(); }));
    connect(ButtonSaveFile, &QPushButton::clicked, this,
            guarded([this] { ButtonSaveFileClick(); }));
    connect(ButtonPOI, &QPushButton::clicked, this, guarded([this] { ButtonPOIClick(); }));
    connect(ButtonKMZ, &QPushButton::clicked, this, guarded([this] { ButtonKMZClick(); }));
    connect(ButtonGolf, &QPushButton::clicked, this, guarded([this] { ButtonGolfClick(); }));
    connect(ButtonDeleteLog, &QPushButton::clicked, this,
            guarded([this] { ButtonDeleteLogClick(); }));
    connect(ButtonGPSData, &QPushButton::clicked, this, guarded([this] { ButtonGPSDataClick(); }));
    connect(ButtonFiltering, &QPushButton::clicked, this,
            guarded([this] { ButtonFilteringClick(); }));
    connect(CheckBoxEnableManualDownload, &QCheckBox::clicked, this,
            guarded([this] { CheckBoxEnableManualDownloadClick(); }));
    connect(ComboBoxSpeedOver, &QComboBox::currentTextChanged, this,
            guarded([this] { ComboBoxSpeedOverChange(); }));
    connect(ComboBoxSpeedLower, &QComboBox::currentTextChanged, this,
            guarded([this] { ComboBoxSpeedLowerChange(); }));
    // Typed keys arrive at the combo box, which holds the focus and hands them to its line edit
    // directly, past any filter there; the filter on the line edit covers keys sent to it.
    auto* keys = new SpeedKeyFilter(this);
    // One filter object serves both combos and both their line edits; it is parented to the
    // window, so it goes with it.
    for (QComboBox* combo : {ComboBoxSpeedOver, ComboBoxSpeedLower}) {
        combo->installEventFilter(keys);
        combo->lineEdit()->installEventFilter(keys);
    }

    // The model is told first so the new nodes have indexes before the tree is widened and
    // expanded and the store's selection is shown.
    m_treeNodes.onStructureChanged = [this] {
        m_treeModel->structureChanged();
        fitTreeWidth();
        TreeView1->expandAll();
        showSelectedNode();
    };
    // The store selects nodes too (a rebuilt tree); errors stay here, never in the store.
    m_treeNodes.onChange = [this](TreeNode* node) {
        // The view is synced before the handler runs, so a node the store chose is shown even if
        // TreeView1Change throws.
        showSelectedNode();
        runGuarded([this, node] { TreeView1Change(node); });
    };
    // m_syncingSelection is set while showSelectedNode moves the view. Without that test, the
    // view's own change could call select again and rerun the filter of the node just shown.
    connect(TreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!m_syncingSelection && current.isValid())
                    m_treeNodes.select(m_treeModel->nodeOf(current));
            });
    // The grid's row is the table's current record, as the photo commands expect; the KMZ
    // worker owns the cursor while it runs.
    connect(dbgrd1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The row is checked against recordCount because the grid may still hold rows from
                // before the table's last reset until its queued reset arrives.
                if (!m_workerRunning && viewHasRecords() && current.isValid() &&
                    current.row() < dmTervin->CDSTervin.recordCount())
                    dmTervin->CDSTervin.moveTo(current.row());
            });
    connect(TreeView1, &QTreeView::clicked, this, guarded([this] { TreeView1Click(); }));
    connectMapHandlers();
    connectPhotoPanel();
}

// An index that is not valid (no node selected, or one the model does not hold) clears the view's
// selection instead of leaving a stale one. The flag brackets the change so the currentChanged
// handler ignores it.
void TFrmMain::showSelectedNode()
{
    m_syncingSelection = true;
    const QModelIndex index = m_treeModel->indexOf(m_treeNodes.selected());
    if (index.isValid())
        TreeView1->setCurrentIndex(index);
    else
        TreeView1->selectionModel()->clear();
    m_syncingSelection = false;
}

// With the C locale as the default, widgets read and write numbers with a dot and no group
// separators.
void TFrmMain::FormCreate()
{
    m_appPath = CurrentFolder::get();
    // Number and date texts are written by locale-free helpers; the widgets follow suit.
    QLocale::setDefault(QLocale::c());
}

// The window is centred only on the first show, and m_placed leaves later shows where the user put
// it. FormShow runs for shows the program asks for, not for spontaneous ones from the window
// system.
void TFrmMain::showEvent(QShowEvent* event)
{
    if (!m_placed && screen()) {
        m_placed = true;
        move(screen()->availableGeometry().center() - rect().center());
    }
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        runGuarded([this] { FormShow(); });
}

// Attaches the table to the grid and connects the KMZ worker's finished signal; UniqueConnection
// keeps a second show from connecting it twice. The time zone is chosen by the text of its number,
// and findText gives -1 when no entry matches, which leaves the combo with no choice.
void TFrmMain::FormShow()
{
    const QDate today = QDate::currentDate();
    DatePickerStart->setDate(today);
    DatePickerEnd->setDate(today);
    setFilteringImage(0);
    if (dmTervin) {
        m_gridModel->setTable(&dmTervin->CDSTervin);
        connect(&dmTervin->JvThread2, &WorkerThread::finished, this, &TFrmMain::kmzWorkerFinished,
                Qt::UniqueConnection);
        ComboBoxTimeZone->setCurrentIndex(
            ComboBoxTimeZone->findText(QString::number(dmTervin->TimeZoneDifferent)));
        if (FrmParameters) {
            FrmParameters->selectTimeOffset(dmTervin->DayLightSavingTime);
            FrmParameters->selectUnit(dmTervin->MesureUnit);
        }
    }
    LabelPhotoDatetime->setText("DateTime:");
    LabelLongitude->setText("Longitude:");
    LabelLatitude->setText("Latitude:");
    setWindowTitle(QApplication::applicationName() + " " + CORVANTA_VERSION);
    GetDownloadComport();
    LanguageId = systemDefaultLanguageId();
    LoadLanguageFile();
    bringGridToFront();
    setFixedSize(width() - 50, height());
    fitTreeWidth(); // for the mode names just read
}

void TFrmMain::LoadLanguageFile()
{
    MessageTexts& texts = messageTexts();
    loadLanguageFile(this, LanguageId, texts);
    if (dmTervin) {
        const auto names = texts.modeNames();
        for (size_t i = 0; i < names.size(); ++i)
            dmTervin->ModeName[i] = names[i].toStdString();
    }
}

void TFrmMain::setFilteringImage(int image)
{
    m_filteringImage = image;
    ButtonFiltering->setIcon(m_filteringImages.value(image));
}

void TFrmMain::bringGridToFront()
{
    viewStack->setCurrentWidget(spnlGPSData);
}

bool TFrmMain::viewHasRecords() const
{
    return dmTervin && dmTervin->CDSTervin.active() && dmTervin->CDSTervin.recordCount() > 0;
}

// Names 1 to 4 are matched against ModeName. Any other text must be a plain number above 4 that
// converts back to the same text. So 7 gives mode 7, while 07, +7 or an unmatched 3 keep current.
int32_t TFrmMain::modeOfNodeText(const std::string& text, int32_t current) const
{
    for (int32_t k = 1; k <= 4; ++k) {
        if (dmTervin->ModeName[static_cast<size_t>(k - 1)] == text)
            return k;
    }
    // The tree names modes without a name by their number.
    bool ok = false;
    const int mode = QString::fromStdString(text).toInt(&ok, 10);
    if (ok && mode > 4 && std::to_string(mode) == text)
        return mode;
    return current;
}

void TFrmMain::TreeView1Change(TreeNode* node)
{
    if (!node || !dmTervin)
        return;
    setFilteringImage(0);
    dmTervin->RangeFilterActive = false;
    // Level 0 is the root and shows every record, and level 1 is a mode node. Anything deeper is a
    // journey node whose parent names its mode.
    switch (node->level()) {
    case 0:
        dmTervin->FilterMode = 0;
        break;
    case 1:
        dmTervin->FilterMode = 1;
        dmTervin->FilterModeValue = modeOfNodeText(node->text(), dmTervin->FilterModeValue);
        break;
    default: {
        const QString text = QString::fromStdString(node->text());
        // The journey number is the text before the first dot, so 12 comes from 12.x. With no dot,
        // indexOf gives -1 and left takes the whole text.
        const int32_t journey = strToInt(text.left(text.indexOf('.')));
        dmTervin->FilterMode = 2;
        dmTervin->FilterModeValue =
            modeOfNodeText(node->parent()->text(), dmTervin->FilterModeValue);
        dmTervin->FilterJourneyIndex = journey;
        break;
    }
    }
    dmTervin->LogFiltering();
    ShowParameters();
    // The map page no longer matches the view, so MapIsCurrent is cleared.
    MapIsCurrent = false;
    bringGridToFront();
}

void TFrmMain::TreeView1Click()
{
    if (!dmTervin || m_workerRunning)
        return;
    // A click on the node already selected raises no change, so after FilterMode -1 or a range
    // filter this reapplies that node's filter. Ignored while a worker runs.
    if (dmTervin->FilterMode == -1 || dmTervin->RangeFilterActive)
        TreeView1Change(m_treeNodes.selected());
}

int TFrmMain::TreeView1GetImageIndex(const TreeNode* node, int currentImage) const
{
    // Only an open, non-empty view gets these icons: a mode node takes 1 to 4 by its name's place
    // in ModeName and a journey node takes 5. Everything else keeps currentImage.
    if (!viewHasRecords())
        return currentImage;
    switch (node->level()) {
    case 1:
        for (int k = 1; k <= 4; ++k) {
            if (dmTervin->ModeName[static_cast<size_t>(k - 1)] == node->text())
                return k;
        }
        return currentImage;
    case 2:
        return 5;
    default:
        return currentImage;
    }
}

void TFrmMain::ButtonPOIClick()
{
    if (!dmTervin)
        return;
    // FilterMode -1 is what TreeView1Click looks for to reapply the tree's selected node on the
    // next click.
    dmTervin->FilterMode = -1;
    dmTervin->LogFiltering();
    dmTervin->RangeFilterActive = false;
    setFilteringImage(0);
    // The figures of the view left behind would read as this view's.
    ShowParameters();
}

void TFrmMain::ButtonOpenFileClick()
{
    const QString file = Prompter::instance().openFileName(
        this, "Open", QString::fromStdString(CurrentFolder::get()), "tlg (*.tlg)");
    // An empty name means the dialog was cancelled, and nothing is loaded.
    if (file.isEmpty())
        return;
    CurrentFolder::moveToFolderOf(file.toStdString());
    dmTervin->LoadTlg(file.toStdString());
    // Every record is filtered in before CreateDBTree rebuilds the tree from the loaded log.
    dmTervin->FilterMode = 0;
    dmTervin->LogFiltering();
    dmTervin->CreateDBTree(m_treeNodes);
    const MessageTexts& texts = messageTexts();
    Prompter::instance().message(this, QMessageBox::Information, texts.MessageForOperation,
                                 texts.MessageForCompleted, QMessageBox::Ok, QMessageBox::Ok);
}

void TFrmMain::ButtonFilteringClick()
{
    if (!viewHasRecords())
        return;
    // The pickers' range and both speed limits go to the data module before FilterMode 3 is
    // applied; SpeedLow comes from the Over combo and SpeedHigh from the Lower one.
    dmTervin->StartDateTime = dateTimeOf(DatePickerStart->date(), TimePickerStart->time());
    dmTervin->EndDateTime = dateTimeOf(DatePickerEnd->date(), TimePickerEnd->time());
    dmTervin->SpeedLow = strToInt(ComboBoxSpeedOver->currentText());
    dmTervin->SpeedHigh = strToInt(ComboBoxSpeedLower->currentText());
    dmTervin->FilterMode = 3;
    dmTervin->LogFiltering();
    // Icon 1 and RangeFilterActive mark the range filter as on until a tree change or
    // ButtonPOIClick clears them.
    setFilteringImage(1);
    dmTervin->RangeFilterActive = true;
    ShowParameters();
}

void TFrmMain::ShowParameters()
{
    if (!dmTervin)
        return;
    const TdmTervin& dm = *dmTervin;
    QString distance, height, speed;
    // MesureUnit values 0, 1 and 2 pick metric, statute and nautical suffixes; any other value
    // leaves the suffixes empty and shows bare numbers.
    switch (dm.MesureUnit) {
    case 0:
        distance = " KMs", height = " Meters", speed = " KMs/h";
        break;
    case 1:
        distance = " Miles", height = " Feet", speed = " Miles/h";
        break;
    case 2:
        distance = " nM", height = " Feet", speed = " knot";
        break;
    default:
        break;
    }
    slblTotalDistance->setText(
        QString::fromStdString(floatToStr(static_cast<double>(dm.TotalDistance))) + distance);
    slblMaxHeight->setText(QString::number(dm.MaxAltitude) + height);
    slblMaxSpeed->setText(QString::number(dm.MaxSpeed) + speed);
    slblMinHeight->setText(
        (dm.MinAltitude == kNoAltitude ? QString("0") : QString::number(dm.MinAltitude)) + height);
    slblTotalTime->setText(QString::fromStdString(dm.TotalTimeText));
    slblTotalMoveTime->setText(QString::fromStdString(dm.MovingTimeText));
    slblAvgSpeed->setText(QString::number(dm.AverageSpeed) + speed);
    // A value of 0 or below leaves the picker as it is; otherwise the range in use is written
    // back.
    if (dm.StartDateTime > 0) {
        DatePickerStart->setDate(dateOf(dm.StartDateTime));
        TimePickerStart->setTime(timeOf(dm.StartDateTime));
    }
    if (dm.EndDateTime > 0) {
        DatePickerEnd->setDate(dateOf(dm.EndDateTime));
        TimePickerEnd->setTime(timeOf(dm.EndDateTime));
    }
}

void TFrmMain::ComboBoxSpeedOverChange()
{
    // Text that is not an integer is replaced by the default 0. The replacement fires this handler
    // again, which then finds a valid number and stops.
    if (!isInteger(ComboBoxSpeedOver->currentText()))
        ComboBoxSpeedOver->setCurrentText("0");
}

void TFrmMain::ComboBoxSpeedLowerChange()
{
    // Same as the Over combo, with 200 as the default.
    if (!isInteger(ComboBoxSpeedLower->currentText()))
        ComboBoxSpeedLower->setCurrentText("200");
}

void TFrmMain::ButtonGPSDataClick()
{
    bringGridToFront();
}

void TFrmMain::ButtonGolfClick()
{
    if (FrmGolf)
        Prompter::instance().exec(FrmGolf);
}

void TFrmMain::keyPressEvent(QKeyEvent* event)
{
    // Other keys get the default handling. Return and Enter are always accepted here, so they
    // never reach a parent.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    // A focused button takes Enter itself; otherwise the window's default button does.
    if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        button && button->isEnabled() && button->window() == this) {
        button->click();
    } else if (ButtonDownload->isEnabled()) {
        ButtonDownload->click();
    }
    event->accept();
}

void TFrmMain::kmzWorkerFinished()
{
    // Connected in FormShow to the KMZ worker's finished signal; this enables the commands again.
    setWorkerRunning(false);
}

void TFrmMain::setWorkerRunning(bool running)
{
    // m_workerRunning also gates the grid-to-cursor sync and TreeView1Click. The listed widgets
    // are disabled together and enabled again on false.
    m_workerRunning = running;
    for (QWidget* w : std::initializer_list<QWidget*>{
             ButtonSaveFile, ButtonKMZ, ButtonPOI, ButtonOpenFile, ButtonDownload, TreeView1,
             ButtonFiltering, dbgrd1, ButtonManualPhotoMapping, ButtonSinglePhotoMapping,
             ButtonDeleteSingleMapping, ButtonPhotoMapping, ButtonDeleteAllMapping, ButtonOpenPhoto,
             ImageEnMView1, ButtonGMap})
        w->setEnabled(!running);
}

} // namespace corvanta
