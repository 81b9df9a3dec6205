#pragma once
// The golf window: edits a 32-hole course, saves and opens course files, chooses a club and
// writes the course with the club's data to the logger. Shown modally from the main window.
#include "CourseGrid.h"
#include "GolfTransfer.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace corvanta::golf {
class CourseGridModel;
class GolfStatusBar;
class HexView;
class SerialLink;
} // namespace corvanta::golf

class TFrmGolf : public QDialog {
    Q_OBJECT
public:
    // Loads the club list from the current folder, which becomes the window's work folder.
    explicit TFrmGolf(QWidget* parent = nullptr);
    ~TFrmGolf() override;

    // Moves the work folder of the club list and club files, and loads the club list from it.
    void setGolfAppPath(const QString& folder);
    const QString& GolfAppPath() const { return m_golfAppPath; }
    const QString& GolfFileName() const { return m_golfFileName; }

    // Tests put their own link and clock in place of the serial port.
    void setSerialLink(corvanta::golf::SerialLink* link, corvanta::golf::TransferClock clock = {});
    corvanta::golf::GolfTransfer& transfer() { return *m_transfer; }

    corvanta::golf::CourseGrid& courseGrid() { return m_grid; }
    corvanta::golf::CourseGridModel& gridModel() { return *m_model; }
    // Call after changing courseGrid() directly.
    void gridChanged();

    void NewGolfGrid();
    bool LoadGolfFile(const QString& fileName);
    bool ValidateGolfGrid();
    void DisableGolfControls();
    void EnableGolfControls();

    void sbtbtnNewClick();
    void sbtbtnLoadFileClick();
    void sbtbtnSaveClick();
    void sbtbtnSaveAsClick();
    void scbbClubChange(int index);
    void btnValidateClick();
    void btnConvertClick();
    void sbtbtnTransferClick();
    void chkComportClick();

    QPushButton* sbtbtnNew;
    QPushButton* sbtbtnLoadFile;
    QPushButton* sbtbtnSave;
    QPushButton* sbtbtnSaveAs;
    QLabel* slblClub;
    QComboBox* scbbClub;
    QCheckBox* chkComport;
    QComboBox* cbbComport;
    QPushButton* sbtbtnTransfer;
    QLabel* slblSent;
    QLabel* slblTotal;
    QPushButton* btnValidate;
    QPushButton* btnConvert;
    QProgressBar* sprgrsbr1;
    corvanta::golf::GolfStatusBar* stsbrStatus;
    QTableView* advstrngrdGolf;
    corvanta::golf::HexView* mphxdtr2;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void buildControls();
    void loadClubList();
    void saveTo(const QString& fileName);
    void setStatus(const QString& text);
    // The counter and the progress bar at no byte sent.
    void clearProgress();
    void connectTransfer();

    corvanta::golf::CourseGrid m_grid;
    corvanta::golf::CourseGridModel* m_model;
    QString m_golfAppPath;
    QString m_golfFileName;
    corvanta::golf::SerialLink* m_link = nullptr;
    std::unique_ptr<corvanta::golf::GolfTransfer> m_transfer;
};
