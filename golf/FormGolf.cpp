/*
 * Runs the golf window. It holds a table over the course grid, a club chooser whose bytes show in
 * a hex view, file open and save, and a Write that builds the course image and sends it over a
 * serial port through a GolfTransfer. The model edits the member grid in place, so every wholesale
 * change to the grid is followed by gridChanged. The transfer's signals drive the status panel and
 * the progress bar, and lock the controls while a Write runs. Closing the window, done and
 * destruction each abort the transfer.
 */
#include "FormGolf.h"

#include "ClubList.h"
#include "CourseCellDelegate.h"
#include "CourseFile.h"
#include "CourseGridModel.h"
#include "CourseHeaderView.h"
#include "CourseImage.h"
#include "CourseValidation.h"
#include "CurrentFolder.h"
#include "DisplayText.h"
#include "GolfStatusBar.h"
#include "HexView.h"
#include "PortChoice.h"
#include "Prompter.h"
#include "SerialLink.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#ifndef CORVANTA_VERSION
// Used in the window title when the build defines no version.
#define CORVANTA_VERSION "0.0.0.0"
#endif

using namespace corvanta;
using namespace corvanta::golf;

namespace {
const QString CsvFilter = QStringLiteral("csv (*.csv)");
}

TFrmGolf::TFrmGolf(QWidget* parent)
    : QDialog(parent)
    , m_model(new CourseGridModel(m_grid, this)) {
    // The controls are built first, because loadClubList fills scbbClub and clears mphxdtr2, so
    // both must already exist.
    buildControls();
    m_grid.clear();
    NewGolfGrid();
    // Passing nullptr makes setSerialLink create its own QtSerialLink, so m_transfer exists before
    // any Write or close can reach it.
    setSerialLink(nullptr);
    // The club list is read relative to this folder, so the folder is set before loadClubList
    // runs.
    m_golfAppPath = QString::fromStdString(CurrentFolder::get());
    loadClubList();
}

TFrmGolf::~TFrmGolf() {
    // A running Write is stopped before the members it reports to are destroyed.
    if (m_transfer)
        m_transfer->abort();
    // The grid's view and model are children, destroyed only after m_grid; a view that still
    // shows (or an editor that commits as it goes) would read and write the gone grid.
    delete advstrngrdGolf;
    advstrngrdGolf = nullptr;
    delete m_model;
    m_model = nullptr;
}

void TFrmGolf::buildControls() {
    setWindowTitle(QStringLiteral("Golf"));
    sbtbtnNew = new QPushButton(QStringLiteral("New"), this);
    sbtbtnLoadFile = new QPushButton(QStringLiteral("Open"), this);
    sbtbtnSave = new QPushButton(QStringLiteral("Save"), this);
    sbtbtnSaveAs = new QPushButton(QStringLiteral("Save as.."), this);
    slblClub = new QLabel(QStringLiteral("Club:"), this);
    scbbClub = new QComboBox(this);
    scbbClub->setMinimumContentsLength(12);
    chkComport = new QCheckBox(QStringLiteral("Fix to ComPort:"), this);
    cbbComport = new QComboBox(this);
    // The fixed-port choice lists ports 1 to 20 and stays disabled until its check box is ticked.
    for (int i = 1; i <= 20; ++i)
        cbbComport->addItem(QString::number(i));
    cbbComport->setCurrentIndex(0);
    cbbComport->setEnabled(false);
    sbtbtnTransfer = new QPushButton(QStringLiteral("Write"), this);
    slblSent = new QLabel(QStringLiteral("0"), this);
    slblTotal = new QLabel(QStringLiteral("of 33024"), this);
    btnValidate = new QPushButton(QStringLiteral("Validate"), this);
    btnConvert = new QPushButton(QStringLiteral("Convert"), this);
    // Validate and Convert are built and connected but hidden; Write itself validates the grid and
    // builds the image.
    btnValidate->hide();
    btnConvert->hide();
    sprgrsbr1 = new QProgressBar(this);
    stsbrStatus = new GolfStatusBar(sprgrsbr1, this);
    // Panel 0 labels panel 1, which holds the file name. Panel 2 holds the status text that
    // setStatus writes.
    stsbrStatus->setPanelText(0, QStringLiteral("File Name:"));

    advstrngrdGolf = new QTableView(this);
    advstrngrdGolf->setHorizontalHeader(new CourseHeaderView(advstrngrdGolf));
    advstrngrdGolf->setModel(m_model);
    advstrngrdGolf->setItemDelegate(new CourseCellDelegate(advstrngrdGolf));
    advstrngrdGolf->setEditTriggers(QAbstractItemView::AllEditTriggers);
    advstrngrdGolf->setSelectionMode(QAbstractItemView::SingleSelection);
    advstrngrdGolf->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);

    mphxdtr2 = new HexView(4, this);
    mphxdtr2->setFixedWidth(220);

    auto* tools = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{
             sbtbtnNew, sbtbtnLoadFile, sbtbtnSave, sbtbtnSaveAs, slblClub, scbbClub, chkComport,
             cbbComport, sbtbtnTransfer, slblSent, slblTotal, btnValidate, btnConvert})
        tools->addWidget(w);
    tools->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(advstrngrdGolf, 1);
    body->addWidget(mphxdtr2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(stsbrStatus);
    layout->addLayout(body, 1);
    resize(1100, 700);

    connect(sbtbtnNew, &QPushButton::clicked, this, &TFrmGolf::sbtbtnNewClick);
    connect(sbtbtnLoadFile, &QPushButton::clicked, this, &TFrmGolf::sbtbtnLoadFileClick);
    connect(sbtbtnSave, &QPushButton::clicked, this, &TFrmGolf::sbtbtnSaveClick);
    connect(sbtbtnSaveAs, &QPushButton::clicked, this, &TFrmGolf::sbtbtnSaveAsClick);
    connect(scbbClub, &QComboBox::currentIndexChanged, this, &TFrmGolf::scbbClubChange);
    connect(btnValidate, &QPushButton::clicked, this, &TFrmGolf::btnValidateClick);
    connect(btnConvert, &QPushButton::clicked, this, &TFrmGolf::btnConvertClick);
    connect(sbtbtnTransfer, &QPushButton::clicked, this, &TFrmGolf::sbtbtnTransferClick);
    connect(chkComport, &QCheckBox::clicked, this, &TFrmGolf::chkComportClick);
}

void TFrmGolf::setSerialLink(SerialLink* link, TransferClock clock) {
    if (m_transfer)
        m_transfer->abort();
    // The transfer is destroyed before the link it uses can be deleted.
    m_transfer.reset();
    // Only a link this window parents is deleted; a link the caller gave with another parent stays
    // with the caller.
    if (m_link && m_link->parent() == this)
        delete m_link;
    m_link = link ? link : new QtSerialLink(this);
    m_transfer = std::make_unique<GolfTransfer>(m_link, clock);
    // The new transfer is a new object, so its signals must be connected again.
    connectTransfer();
}

void TFrmGolf::connectTransfer() {
    GolfTransfer* t = m_transfer.get();
    connect(t, &GolfTransfer::statusText, this, &TFrmGolf::setStatus);
    connect(t, &GolfTransfer::controlsLocked, this, &TFrmGolf::DisableGolfControls);
    connect(t, &GolfTransfer::controlsReleased, this, &TFrmGolf::EnableGolfControls);
    connect(t, &GolfTransfer::progress, this, [this](qint64 sent, qint64 total) {
        // The maximum follows the total carried by each report, so the bar fits whatever image is
        // being sent.
        sprgrsbr1->setMaximum(static_cast<int>(total));
        sprgrsbr1->setValue(static_cast<int>(sent));
        slblSent->setText(QString::number(sent));
    });
    connect(t, &GolfTransfer::completed, this, [this] {
        Prompter::instance().message(
            this, QMessageBox::Information, QApplication::applicationName(),
            QStringLiteral("Transfer Completed!"), QMessageBox::Ok, QMessageBox::Ok);
    });
    connect(t, &GolfTransfer::failed, this, [](const QString& message) { showError(message); });
    // A stopped transfer must not look like a finished one.
    connect(t, &GolfTransfer::stoppedUnanswered, this, [this] {
        setStatus(QStringLiteral("Device did not answer."));
        clearProgress();
    });
    // Closing the window stopped the Write, not the device: "Waiting for device" or
    // "Transfering.." left standing would read as still running when the window is shown again.
    // The count goes into the text, so the counter never stands at an image not confirmed.
    connect(t, &GolfTransfer::stopped, this, [this](qint64 sent, qint64 total) {
        setStatus(total > 0 ? QStringLiteral("Write stopped on close: %1 of %2 bytes sent.")
                                  .arg(sent)
                                  .arg(total)
                            : QStringLiteral("Write stopped on close: course not sent."));
        clearProgress();
    });
}

void TFrmGolf::clearProgress() {
    sprgrsbr1->setValue(0);
    slblSent->setText(QStringLiteral("0"));
}

void TFrmGolf::gridChanged() {
    m_model->gridReset();
}

void TFrmGolf::setStatus(const QString& text) {
    stsbrStatus->setPanelText(2, text);
}

void TFrmGolf::NewGolfGrid() {
    golf::NewGolfGrid(m_grid);
    gridChanged();
}

void TFrmGolf::setGolfAppPath(const QString& folder) {
    m_golfAppPath = folder;
    loadClubList();
}

void TFrmGolf::loadClubList() {
    // Blocking signals keeps the clearing and refilling of the combo box from calling
    // scbbClubChange and loading a club file for each item added.
    const QSignalBlocker block(scbbClub);
    scbbClub->clear();
    mphxdtr2->clearBytes();
    runGuarded([this] {
        const std::string file = m_golfAppPath.toStdString() + "/" + ClubListFileName;
        for (const std::string& club : golf::loadClubList(file))
            scbbClub->addItem(displayText(club));
    });
    // Signals are still blocked here. The window starts with no club chosen and an empty hex view,
    // so a club must be picked before Convert or Write.
    scbbClub->setCurrentIndex(-1);
}

void TFrmGolf::scbbClubChange(int index) {
    // The hex view is cleared first, so choosing no club, or a club file that fails to load,
    // leaves no stale bytes behind.
    mphxdtr2->clearBytes();
    if (index < 0)
        return;
    runGuarded([&] {
        // The club file is found by the combo box index, which loadClubList filled in the order of
        // the list.
        mphxdtr2->setBytes(loadClubFile(clubFilePath(m_golfAppPath.toStdString(), index)));
    });
}

bool TFrmGolf::LoadGolfFile(const QString& fileName) {
    const bool ok = golf::LoadGolfFile(m_grid, fileName.toStdString());
    // The views are reset whatever the result, so they show the grid as the load left it.
    gridChanged();
    return ok;
}

bool TFrmGolf::ValidateGolfGrid() {
    const ValidationResult result = golf::ValidateGolfGrid(m_grid);
    if (result.fault) {
        // The fault is a grid position; indexOf shifts it past the fixed rows and column to a
        // model index.
        const QModelIndex index = m_model->indexOf(result.fault->column, result.fault->row);
        advstrngrdGolf->setCurrentIndex(index);
        advstrngrdGolf->scrollTo(index);
        advstrngrdGolf->setFocus();
    }
    // A grid with no points is invalid without a fault, so the focus stays where it was.
    return result.valid;
}

void TFrmGolf::sbtbtnNewClick() {
    m_grid.clear();
    NewGolfGrid();
    // With no file name kept, a later Save goes through Save as.
    m_golfFileName.clear();
    stsbrStatus->setPanelText(1, QString());
}

void TFrmGolf::sbtbtnLoadFileClick() {
    const QString name = Prompter::instance().openFileName(
        this, QStringLiteral("Open"), QString::fromStdString(CurrentFolder::get()), CsvFilter);
    if (name.isEmpty())
        return;
    // The next Open or Save dialog starts in this file's folder.
    CurrentFolder::moveToFolderOf(name.toStdString());
    LoadGolfFile(name);
    m_golfFileName = name;
    stsbrStatus->setPanelText(1, name);
}

void TFrmGolf::saveTo(const QString& fileName) {
    WriteGridCSV(m_grid, fileName.toStdString());
}

void TFrmGolf::sbtbtnSaveClick() {
    // The known name is reused only while that file still exists; otherwise Save behaves as Save
    // as.
    if (!m_golfFileName.isEmpty() && QFileInfo::exists(m_golfFileName)) {
        runGuarded([this] { saveTo(m_golfFileName); });
        return;
    }
    sbtbtnSaveAsClick();
}

void TFrmGolf::sbtbtnSaveAsClick() {
    QString name = Prompter::instance().saveFileName(
        this, QStringLiteral("Save as"), QString::fromStdString(CurrentFolder::get()), CsvFilter);
    if (name.isEmpty())
        return;
    // A name with no suffix gets .csv, so "course" becomes "course.csv", while "course.txt" is
    // kept as it is.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".csv");
    CurrentFolder::moveToFolderOf(name.toStdString());
    runGuarded([&] {
        saveTo(name);
        // These are set after saveTo in the same guarded call, so they change only when saveTo
        // returns normally.
        m_golfFileName = name;
        stsbrStatus->setPanelText(1, name);
    });
}

void TFrmGolf::btnValidateClick() {
    ValidateGolfGrid();
}

void TFrmGolf::btnConvertClick() {
    if (!ValidateGolfGrid())
        return;
    // The club is checked after validation, so a bad grid is reported and its cell focused first.
    if (scbbClub->currentIndex() < 0) {
        setStatus(QStringLiteral("Please select the club."));
        scbbClub->showPopup();
        return;
    }
    if (runGuarded([this] { BuildGolfImage(m_grid, mphxdtr2->bytes()); }))
        Prompter::instance().message(this, QMessageBox::Information,
                                     QApplication::applicationName(), QStringLiteral("OK!"),
                                     QMessageBox::Ok, QMessageBox::Ok);
}

void TFrmGolf::sbtbtnTransferClick() {
    // What an earlier Write said ("Transfer completed.", "Invalid Record") does not answer this,
    // and the bytes it sent are not sent by this one.
    setStatus(QString());
    clearProgress();
    // Here the club is checked before validation, so no image is ever built or sent without a club
    // chosen.
    if (scbbClub->currentIndex() < 0) {
        setStatus(QStringLiteral("Please select the club."));
        scbbClub->showPopup();
        return;
    }
    runGuarded([this] {
        if (!ValidateGolfGrid()) {
            setStatus(QStringLiteral("Invalid Record"));
            return;
        }
        // BuildGolfImage returns the written file's path, and that path is what start receives.
        const std::string image = BuildGolfImage(m_grid, mphxdtr2->bytes());
        // A ticked check box uses the chosen port; otherwise FindDeviceComport supplies one, and 0
        // stops the Write.
        const int port =
            chkComport->isChecked() ? cbbComport->currentText().toInt() : FindDeviceComport();
        if (port == 0) {
            setStatus(QStringLiteral("Invalid Com Port"));
            return;
        }
        m_transfer->start(QString::fromStdString(portName(port)), QString::fromStdString(image));
    });
}

void TFrmGolf::chkComportClick() {
    cbbComport->setEnabled(chkComport->isChecked());
}

void TFrmGolf::DisableGolfControls() {
    for (QWidget* w : std::initializer_list<QWidget*>{sbtbtnNew, sbtbtnLoadFile, sbtbtnSave,
                                                      sbtbtnSaveAs, sbtbtnTransfer, advstrngrdGolf,
                                                      chkComport, cbbComport, scbbClub})
        w->setEnabled(false);
}

void TFrmGolf::EnableGolfControls() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{sbtbtnNew, sbtbtnLoadFile, sbtbtnSave, sbtbtnSaveAs,
                                         sbtbtnTransfer, advstrngrdGolf, chkComport, scbbClub})
        w->setEnabled(true);
    // The fixed-port box is enabled again only when its check box is ticked, as chkComportClick
    // does.
    cbbComport->setEnabled(chkComport->isChecked());
}

void TFrmGolf::showEvent(QShowEvent* event) {
    // The version comes from CORVANTA_VERSION at build time.
    setWindowTitle(QApplication::applicationName() + QLatin1Char(' ') +
                   QStringLiteral(CORVANTA_VERSION));
    QDialog::showEvent(event);
}

void TFrmGolf::closeEvent(QCloseEvent* event) {
    // m_transfer always exists after construction, so abort is called here without a check,
    // whether or not a Write is running.
    m_transfer->abort();
    QDialog::closeEvent(event);
}

void TFrmGolf::done(int result) {
    // Escape and accept end the modal showing without a close event.
    m_transfer->abort();
    QDialog::done(result);
}
