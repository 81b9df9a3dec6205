#pragma once
// The program's main window: the journey tree and the data grid over the data module's view,
// the toolbar commands (download, open, save, POI, KMZ, golf) and the panels the design hides
// (filter, summary, photographs, map and charts).
#include "TreeNodes.h"

#include <QMainWindow>
#include <QString>
#include <QVector>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QMenu;
class QAction;
class QProgressBar;
class QSplitter;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTableView;
class QTimeEdit;
class QTreeView;
class QWidget;
class TFrmGolf;

namespace corvanta {

class EmbeddedBrowser;
class ImageBox;
class JourneyTreeModel;
class PhotoThumbnails;
class ProgressDialog;
class AreaSeries;
class TrackChart;
class TdmTervin;
class TrackGridModel;

class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    // Handlers.
    void FormCreate();
    void FormShow();
    void TreeView1Change(TreeNode* node);
    void TreeView1Click();
    int TreeView1GetImageIndex(const TreeNode* node, int currentImage) const;
    void ButtonPOIClick();
    void ButtonOpenFileClick();
    void ButtonFilteringClick();
    void ShowParameters();
    void ComboBoxSpeedOverChange();
    void ComboBoxSpeedLowerChange();
    void ButtonGPSDataClick();
    void ButtonGolfClick();
    void ButtonDownloadClick();
    void ButtonDeleteLogClick();
    void CheckBoxEnableManualDownloadClick();
    void GetDownloadComport();
    void ButtonSaveFileClick();
    void ButtonKMZClick();
    void JvProgressDialog2Show();
    void JvProgressDialog2Progress(bool& continueFlag);
    void LoadLanguageFile();
    // Map, chart and summary panels.
    void ButtonGMapClick();
    void ButtonSpeedClick();
    void ButtonAltitudeClick();
    void ButtonSummaryClick();
    void ShowGoogleMap();
    bool ConnectToInternet();
    void DeleteAllFilesWithinDirectory(const QString& folder);
    void EmbeddedWB1NavigateComplete2(QObject* sender, QObject* browser, const QString& url);
    void EmbeddedWB1CommandStateChange(QObject* sender, int command, bool enabled);
    void Saveas1Click();
    void Saveas2Click();
    // Photo panel (PhotoCommands.cpp).
    void ButtonOpenPhotoClick();
    void ImageEnMView1ImageSelect(int index);
    void ButtonPhotoMappingClick();
    void JvProgressDialog1Show();
    void JvProgressDialog1Progress(bool& continueFlag);
    void JvProgressDialog1Cancel();
    void ButtonSinglePhotoMappingClick();
    void ButtonManualPhotoMappingClick();
    void ButtonDeleteSingleMappingClick();
    void ButtonDeleteAllMappingClick();
    void dbgrd1CellClick();
    PhotoThumbnails& thumbnails() { return *m_photos; }

    // The work folder: the current folder when the window was made.
    const std::string& AppPath() const { return m_appPath; }
    uint16_t LanguageId = 0;
    bool MapIsCurrent = false;
    int32_t MapNodeIndex = -1; // absolute index of the node of the page last shown
    QString MapUrl;
    TreeNodes& treeNodes() { return m_treeNodes; }
    JourneyTreeModel& treeModel() { return *m_treeModel; }
    TrackGridModel& gridModel() { return *m_gridModel; }
    // The image ButtonFiltering shows: 0 the filter is off, 1 on.
    int filteringImage() const { return m_filteringImage; }
    // The download port: the manual choice when it is switched on, else 0.
    int32_t downloadPort() const;

    // Toolbar.
    QWidget* sPanel3;
    QPushButton* ButtonDownload;
    QPushButton* ButtonOpenFile;
    QPushButton* ButtonSaveFile;
    QPushButton* ButtonPOI;
    QPushButton* ButtonKMZ;
    QPushButton* ButtonGolf;
    QPushButton* ButtonDeleteLog;
    QPushButton* ButtonGPSData;
    QPushButton* ButtonGMap;
    QPushButton* ButtonSpeed;
    QPushButton* ButtonAltitude;
    QPushButton* ButtonSummary;
    QCheckBox* CheckBoxEnableManualDownload;
    QComboBox* ComboBoxComport;
    QListWidget* fllst1;

    // Filter panel.
    QWidget* sPanel4;
    QLabel* LabelFrom;
    QLabel* LabelTo;
    QDateEdit* DatePickerStart;
    QTimeEdit* TimePickerStart;
    QDateEdit* DatePickerEnd;
    QTimeEdit* TimePickerEnd;
    QLabel* Label29;
    QComboBox* ComboBoxSpeedOver;
    QLabel* Label1;
    QComboBox* ComboBoxSpeedLower;
    QPushButton* ButtonFiltering;
    ImageBox* Image2;
    ImageBox* Image4;
    ImageBox* Image5;
    ImageBox* ImageTimeZone;
    QComboBox* ComboBoxTimeZone;
    ImageBox* ImageRecordInterval;
    QComboBox* ComboBoxRecordInterval;
    QPushButton* BitButtonSetting;

    // Tree and views.
    QWidget* sPanel6;
    QTreeView* TreeView1;
    QWidget* sPanel7;
    QProgressBar* sGauge1;
    QStackedWidget* viewStack;
    QWidget* spnlGPSData;
    QTableView* dbgrd1;
    QWidget* spnlGoogleMap;
    EmbeddedBrowser* EmbeddedWB1;
    QWidget* spnlSpeed;
    TrackChart* ChartSpeed;
    AreaSeries* SeriesSpeed;
    QMenu* PopupMenu1;
    QAction* Saveas1;
    QWidget* spnlAltitude;
    TrackChart* ChartAltitude;
    AreaSeries* SeriesAltitude;
    QMenu* PopupMenu2;
    QAction* Saveas2;
    QWidget* spnlSummary;
    QLabel* LabelMemoryUsage;
    QLabel* LabelTotalDistance;
    QLabel* LabelTotalTripTime;
    QLabel* LabelTotalMovedTime;
    QLabel* LabelMaxElevation;
    QLabel* LabelMinElevation;
    QLabel* LabelMaxSpeed;
    QLabel* LabelAvgSpeed;
    QLabel* slblUsage;
    QLabel* slblTotalDistance;
    QLabel* slblTotalTime;
    QLabel* slblTotalMoveTime;
    QLabel* slblMaxHeight;
    QLabel* slblMinHeight;
    QLabel* slblMaxSpeed;
    QLabel* slblAvgSpeed;

    // Photo panel.
    QWidget* sPanel2;
    QLabel* ImageEnView1;
    QWidget* sPanel5;
    QLabel* LabelPhotoDatetime;
    QLabel* LabelLongitude;
    QLabel* LabelLatitude;
    QPushButton* ButtonManualPhotoMapping;
    QPushButton* ButtonSinglePhotoMapping;
    QPushButton* ButtonDeleteSingleMapping;
    QPushButton* ButtonPhotoMapping;
    QPushButton* ButtonDeleteAllMapping;
    QPushButton* ButtonOpenPhoto;
    QListWidget* ImageEnMView1;

    QStatusBar* StatusBar1;
    ProgressDialog* JvProgressDialog2;
    ProgressDialog* JvProgressDialog1;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void kmzWorkerFinished();

private:
    void buildToolbar();
    void buildFilterPanel();
    void buildTree();
    void buildViews();
    void buildSummary(QWidget* panel);
    void buildPhotoPanel();
    // Widens the tree, from the grid's side, until its labels and those of any journey fit.
    void fitTreeWidth();
    void connectHandlers();
    void connectMapHandlers();
    void saveChart(TrackChart* chart, const QString& proposedName);
    void connectPhotoPanel();
    void showPhotograph(const std::string& fileName);
    // The grid shows the table's current record (after the table's queued reset).
    void showCurrentRecordInGrid();
    void setFilteringImage(int image);
    void bringGridToFront();
    // Turns the text of a mode node back into its mode; keeps current when none matches.
    int32_t modeOfNodeText(const std::string& text, int32_t current) const;
    // Syncs the tree view's selection with the store's selected node.
    void showSelectedNode();
    // Commands that touch the table, the settings or the photographs wait while a worker (KMZ
    // export, photo matching) runs.
    void setWorkerRunning(bool running);
    // The data module with its view open and not empty.
    bool viewHasRecords() const;

    std::string m_appPath;
    QSplitter* m_splitter = nullptr; // the tree beside the views
    TreeNodes m_treeNodes;
    JourneyTreeModel* m_treeModel;
    TrackGridModel* m_gridModel;
    QVector<QIcon> m_filteringImages;
    int m_filteringImage = 0;
    bool m_syncingSelection = false;
    bool m_workerRunning = false;
    PhotoThumbnails* m_photos = nullptr;
    // What the save dialog proposes: the name and type chosen last.
    QString m_saveFileName = "gpsdata";
    QString m_saveFilter;
    bool m_placed = false; // centred on the screen when first shown
};

extern TFrmMain* FrmMain;
extern TdmTervin* dmTervin;

} // namespace corvanta

extern TFrmGolf* FrmGolf;
