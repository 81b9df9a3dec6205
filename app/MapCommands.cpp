// The map, chart and summary panels: the map page built for the selected tree node and shown in
// the browser, the connection check before it, the emptying of its photo folder, and the charts
// saved as bitmap files.
#include "ChartPanels.h"
#include "ConnectionCheck.h"
#include "CurrentFolder.h"
#include "DataModuleTervin.h"
#include "DisplayText.h"
#include "EmbeddedBrowser.h"
#include "HeldFolder.h"
#include "Prompter.h"
#include "class_MAP.h"
#include "mainForm.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta {
namespace {

// The address the connection check asks: the map service's host, without a path.
const QString kMapServiceAddress = QString::fromLatin1(TGMap::kMapHost) + "/";
constexpr int kConnectionTimeoutMs = 3000;

// The main window as the map page build sees it.
class MainWindowMapTarget : public MapTarget {
public:
    explicit MainWindowMapTarget(TFrmMain& window)
        : m_window(window)
    {
    }
    std::string AppPath() const override { return m_window.AppPath(); }
    ChartSeriesTarget& SeriesSpeed() override { return *m_window.SeriesSpeed; }
    ChartSeriesTarget& SeriesAltitude() override { return *m_window.SeriesAltitude; }
    void SetGaugeRange(int minimum, int maximum) override
    {
        m_window.sGauge1->setRange(minimum, maximum);
    }
    void SetGaugeProgress(int progress) override { m_window.sGauge1->setValue(progress); }
    void DeleteAllFilesWithinDirectory(const std::string& folder) override
    {
        m_window.DeleteAllFilesWithinDirectory(QString::fromStdString(folder));
    }
    int BrowserWidth() const override { return m_window.EmbeddedWB1->width(); }
    int BrowserHeight() const override { return m_window.EmbeddedWB1->height(); }
    void ProcessMessages() override { QCoreApplication::processEvents(); }

private:
    TFrmMain& m_window;
};

// Disables controls for a scope and enables again those it disabled, also after an error.
class ControlsDisabled {
public:
    explicit ControlsDisabled(std::initializer_list<QWidget*> widgets)
    {
        for (QWidget* w : widgets) {
            if (w->testAttribute(Qt::WA_ForceDisabled))
                continue; // disabled for another reason: left as it is
            w->setEnabled(false);
            m_disabled.push_back(w);
        }
    }
    ~ControlsDisabled()
    {
        for (QWidget* w : m_disabled)
            w->setEnabled(true);
    }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    std::vector<QWidget*> m_disabled;
};

// The data module works on this window only while the build runs.
class MapTargetBinding {
public:
    MapTargetBinding(TdmTervin& dm, MapTarget& target)
        : m_dm(dm)
    {
        m_dm.mapTarget = &target;
    }
    ~MapTargetBinding() { m_dm.mapTarget = nullptr; }
    MapTargetBinding(const MapTargetBinding&) = delete;
    MapTargetBinding& operator=(const MapTargetBinding&) = delete;

private:
    TdmTervin& m_dm;
};

} // namespace

void TFrmMain::connectMapHandlers()
{
    auto guarded = [](auto handler) { return [handler] { runGuarded(handler); }; };
    connect(ButtonGMap, &QPushButton::clicked, this, guarded([this] { ButtonGMapClick(); }));
    connect(ButtonSpeed, &QPushButton::clicked, this, guarded([this] { ButtonSpeedClick(); }));
    connect(ButtonAltitude, &QPushButton::clicked, this,
            guarded([this] { ButtonAltitudeClick(); }));
    connect(ButtonSummary, &QPushButton::clicked, this, guarded([this] { ButtonSummaryClick(); }));

    ChartSpeed->applyStyle(speedChartStyle());
    ChartAltitude->applyStyle(altitudeChartStyle());
    SeriesSpeed = &ChartSpeed->series();
    SeriesAltitude = &ChartAltitude->series();
    struct Menu {
        TrackChart* chart;
        QMenu*& menu;
        const char* menuName;
        QAction*& item;
        const char* itemName;
        std::function<void()> handler;
    };
    const Menu menus[] = {
        {ChartSpeed, PopupMenu1, "PopupMenu1", Saveas1, "Saveas1", [this] { Saveas1Click(); }},
        {ChartAltitude, PopupMenu2, "PopupMenu2", Saveas2, "Saveas2", [this] { Saveas2Click(); }},
    };
    for (const Menu& m : menus) {
        m.menu = new QMenu(m.chart);
        m.menu->setObjectName(m.menuName);
        m.item = m.menu->addAction("Save as...");
        m.item->setObjectName(m.itemName);
        connect(m.item, &QAction::triggered, this, guarded(m.handler));
        m.chart->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m.chart, &QWidget::customContextMenuRequested, m.menu,
                [chart = m.chart, menu = m.menu](const QPoint& pos) {
                    menu->popup(chart->mapToGlobal(pos));
                });
    }
}

void TFrmMain::ButtonGMapClick()
{
    viewStack->setCurrentWidget(spnlGoogleMap);
    ShowGoogleMap();
}

void TFrmMain::ButtonSpeedClick()
{
    viewStack->setCurrentWidget(spnlSpeed);
}

void TFrmMain::ButtonAltitudeClick()
{
    viewStack->setCurrentWidget(spnlAltitude);
}

void TFrmMain::ButtonSummaryClick()
{
    viewStack->setCurrentWidget(spnlSummary);
}

void TFrmMain::ShowGoogleMap()
{
    // While the KMZ worker runs, the view belongs to it.
    if (!viewHasRecords() || MapIsCurrent || m_workerRunning)
        return;
    // Without a selected node (a one-record view after a load) the page is built for the
    // whole view and recorded as node -1.
    const TreeNode* selected = m_treeNodes.selected();
    const int32_t nodeIndex = selected ? m_treeNodes.absoluteIndex(selected) : -1;
    if (selected && nodeIndex == MapNodeIndex)
        return;

    const ControlsDisabled disabled{TreeView1, sPanel3, sPanel4, sPanel5};
    MainWindowMapTarget target(*this);
    {
        const MapTargetBinding binding(*dmTervin, target);
        dmTervin->MakeGoogleMap();
    }
    const QString page = QString::fromStdString(m_appPath + "/gmap.html");
    if (!ConnectToInternet() || !QFileInfo::exists(page))
        return;
    dmTervin->ExportToFile(3, m_appPath + "/gmap");
    MapUrl = QString::fromStdString(TGMap::FileUrl(m_appPath)) + "/gmap.html";
    EmbeddedWB1->navigate("about:blank");
    EmbeddedWB1->navigate(MapUrl);
    MapNodeIndex = nodeIndex;
    MapIsCurrent = true;
}

bool TFrmMain::ConnectToInternet()
{
    ConnectionCheck& check = ConnectionCheck::instance();
    return check.systemReportsConnection() &&
           check.hostAnswers(kMapServiceAddress, kConnectionTimeoutMs);
}

void TFrmMain::DeleteAllFilesWithinDirectory(const QString& folder)
{
    fllst1->clear();
    // Only a folder of its own is emptied, never one a link leads to; the descriptor keeps
    // every step in the folder that was checked, even if the name is swapped meanwhile. A
    // missing folder, a link or a file lists nothing and the current folder stays.
    const HeldFolder held(QFile::encodeName(folder).toStdString());
    if (!held.isOpen())
        return;
    CurrentFolder::set(held.path());
    // Ordinary files only, as the file list shows them: no subfolders, hidden or special files.
    const auto list = [this, &held] {
        fllst1->clear();
        std::vector<std::string> names;
        const int listFd = ::dup(held.fd());
        DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
        if (!dir) {
            if (listFd >= 0)
                ::close(listFd);
            return names;
        }
        ::rewinddir(dir);
        while (const dirent* e = ::readdir(dir)) {
            struct stat st {};
            if (e->d_name[0] != '.' && ::fstatat(held.fd(), e->d_name, &st, 0) == 0 &&
                S_ISREG(st.st_mode))
                names.emplace_back(e->d_name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            fllst1->addItem(displayText(name));
        return names;
    };
    // A file left behind would stand where a new copy goes: it is reported, not skipped.
    for (const std::string& name : list())
        held.remove(name); // a link among the files goes, not what it names
    list();
}

void TFrmMain::EmbeddedWB1NavigateComplete2(QObject*, QObject*, const QString&) {}

void TFrmMain::EmbeddedWB1CommandStateChange(QObject*, int, bool)
{
    if (EmbeddedWB1->busy())
        QCoreApplication::processEvents();
}

void TFrmMain::Saveas1Click()
{
    saveChart(ChartSpeed, "Speed");
}

void TFrmMain::Saveas2Click()
{
    saveChart(ChartAltitude, "Altitude");
}

void TFrmMain::saveChart(TrackChart* chart, const QString& proposedName)
{
    QString name = Prompter::instance().saveFileName(
        this, "Save As", QString::fromStdString(CurrentFolder::resolve(proposedName.toStdString())),
        "*.bmp (*.bmp)");
    if (name.isEmpty())
        return;
    CurrentFolder::moveToFolderOf(name.toStdString());
    if (QFileInfo(name).suffix().isEmpty())
        name += ".bmp";
    chart->saveBitmap(name);
}

} // namespace corvanta
