// The map, chart and summary panels: the map command with the connection check answered both
// ways, what a failed build leaves, the photo folder, and the charts saved as bitmaps.
#include "ChartPanels.h"
#include "ConnectionCheck.h"
#include "FaultInjection.h"
#include "JourneyTreeModel.h"
#include "MainWindowFixture.h"

#include <QAction>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTreeView>
#include <atomic>
#include <thread>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Stands in for the connection check: each host query is recorded with its timeout, and both
// answers come from the two public flags, so a test can tell whether the host was asked at all.
class FakeConnection : public ConnectionCheck {
public:
    bool systemReportsConnection() override { return system; }
    // The URL and timeout are stored before answering, which lets tests count asks per press, for
    // example zero when the system flag is false.
    bool hostAnswers(const QString& url, int timeoutMs) override
    {
        asked << url;
        timeouts << timeoutMs;
        return host;
    }
    // Both flags start true, so the map command shows its page unless a test turns one of them
    // off.
    bool system = true, host = true;
    QStringList asked;
    QList<int> timeouts;
};

class MapCommandsTest : public MainWindowTest {
protected:
    // The work folder is created and made current before start(), and the fake is installed before
    // the window starts.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A work folder whose address needs escapes.
        work = m_dir.path() + "/Track Data-1";
        QDir().mkpath(work);
        CurrentFolder::set(work.toStdString());
        auto connection = std::make_unique<FakeConnection>();
        // The raw pointer is taken before the move, because connection is empty afterwards; the
        // fixture keeps only this pointer.
        net = connection.get();
        ConnectionCheck::install(std::move(connection));
        start();
    }
    void TearDown() override
    {
        // The installed check is cleared before the base fixture tears down.
        ConnectionCheck::install(nullptr);
        MainWindowTest::TearDown();
    }
    QString inWork(const QString& name) const { return work + "/" + name; }
    // settle() runs after the index changes, so the selection handling has finished before a test
    // reads MapIsCurrent or presses the map button.
    void select(const std::vector<std::string>& path)
    {
        FrmMain->TreeView1->setCurrentIndex(FrmMain->treeModel().indexOf(node(path)));
        settle();
    }
    // The controls the map command keeps disabled while it builds.
    std::vector<QWidget*> heldControls() const
    {
        return {FrmMain->TreeView1, FrmMain->sPanel3, FrmMain->sPanel4, FrmMain->sPanel5};
    }

    FakeConnection* net = nullptr;
};

// The first press builds the page, track, script, photo folder and charts, shows the map panel and
// visits the page. Repeat presses on the same node do nothing.
TEST_F(MapCommandsTest, MapButtonBuildsAndShowsThePage)
{
    openLog(); // "Sport" is selected: two records
    FrmMain->ButtonGMap->click();

    EXPECT_EQ(FrmMain->viewStack->currentWidget(), FrmMain->spnlGoogleMap);
    // Only letters, digits, ".", ":" and "/" stay as they are.
    const QString url =
        "file://" + QString::fromLatin1(QUrl::toPercentEncoding(work, "/:.", "-_~")) + "/gmap.html";
    EXPECT_TRUE(url.contains("Track%20Data%2D1/"));
    EXPECT_EQ(FrmMain->MapUrl, url);
    // The browser is sent to about:blank before the page, so each build adds two visits.
    EXPECT_EQ(browser->visited, QStringList({"about:blank", url}));
    // One host query per build, with a 3000 ms bound.
    EXPECT_EQ(net->asked, QStringList({"http://maps.google.com/"}));
    EXPECT_EQ(net->timeouts, QList<int>({3000}));
    EXPECT_TRUE(FrmMain->MapIsCurrent);
    EXPECT_EQ(FrmMain->MapNodeIndex, FrmMain->treeNodes().absoluteIndex(node({"All", "Sport"})));
    for (const char* name : {"gmap.html", "gmap.gpx", "PolylineEncoder.js"})
        EXPECT_TRUE(QFile::exists(inWork(name))) << name;
    EXPECT_TRUE(QFileInfo(inWork("TempPhoto")).isDir());
    EXPECT_EQ(FrmMain->SeriesSpeed->count(), 2u);
    EXPECT_EQ(FrmMain->SeriesAltitude->count(), 2u);
    EXPECT_EQ(FrmMain->SeriesAltitude->point(1).y(), 22);
    // A finished build leaves the gauge full, showing "100%".
    EXPECT_EQ(FrmMain->sGauge1->value(), FrmMain->sGauge1->maximum());
    EXPECT_EQ(FrmMain->sGauge1->text(), "100%");
    // The held controls are enabled again once the build ends.
    for (QWidget* w : heldControls())
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

    // Once per node: again, or after another node and back, nothing is built or shown.
    QFile::remove(inWork("gmap.html"));
    FrmMain->ButtonGMap->click();
    select({"All", "Working"});
    EXPECT_FALSE(FrmMain->MapIsCurrent);
    select({"All", "Sport"});
    FrmMain->ButtonGMap->click();
    EXPECT_FALSE(QFile::exists(inWork("gmap.html")));
    EXPECT_EQ(browser->visited.size(), 2);

    // Another node builds anew.
    select({"All"});
    // "All" holds five records and is index 0. Its build adds two more visits, 2 + 2 = 4.
    FrmMain->ButtonGMap->click();
    EXPECT_EQ(FrmMain->SeriesSpeed->count(), 5u);
    EXPECT_EQ(FrmMain->MapNodeIndex, 0);
    EXPECT_EQ(browser->visited.size(), 4);
}

// Each case either has no system connection, so the host is never asked, or the host stays silent,
// so it is asked once per press. Either way the page and charts are built, but nothing is visited,
// no track file is written and no node is stored.
TEST_F(MapCommandsTest, WithoutConnectionThePageIsBuiltButNotShown)
{
    struct Case {
        bool system, host;
        int hostAsks;
    };
    const Case cases[] = {{false, true, 0}, {true, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system ? "the host does not answer" : "the system has no connection");
        openLog();
        QFile::remove(inWork("gmap.html"));
        net->system = c.system;
        net->host = c.host;
        net->asked.clear();
        browser->visited.clear();
        // The page and speed series are cleared before each press, so a second press proves that a
        // build without a connection is not treated as current.
        for (int press = 1; press <= 2; ++press) { // not current: the next press builds again
            QFile::remove(inWork("gmap.html"));
            FrmMain->SeriesSpeed->Clear();
            FrmMain->ButtonGMap->click();
            EXPECT_TRUE(QFile::exists(inWork("gmap.html")));
            EXPECT_EQ(FrmMain->SeriesSpeed->count(), 2u);
            // The count accumulates. In the silent-host case the second press expects 2 × 1 = 2
            // asks; in the no-connection case it expects 0.
            EXPECT_EQ(net->asked.size(), press * c.hostAsks);
        }
        EXPECT_FALSE(QFile::exists(inWork("gmap.gpx")));
        EXPECT_TRUE(browser->visited.isEmpty());
        EXPECT_FALSE(FrmMain->MapIsCurrent);
        EXPECT_EQ(FrmMain->MapNodeIndex, -1);
    }
}

// With no node selected, the build stores index -1 and still counts as current, so the second
// press adds no visits.
TEST_F(MapCommandsTest, WithoutSelectedNodeTheWholeViewIsShownOnce)
{
    // A log of one record leaves the tree without a selection.
    openLog("2009/05/12 08:00:00,121.5,E,25.0,N,10,1.5,2,1,,,\r\n");
    ASSERT_EQ(FrmMain->treeNodes().selected(), nullptr);
    FrmMain->ButtonGMap->click();
    EXPECT_TRUE(FrmMain->MapIsCurrent);
    EXPECT_EQ(FrmMain->MapNodeIndex, -1);
    EXPECT_EQ(browser->visited.size(), 2);
    FrmMain->ButtonGMap->click();
    EXPECT_EQ(browser->visited.size(), 2);
}

// A file name is blocked by a non-empty folder of the same name, first the page and then the track
// file.
TEST_F(MapCommandsTest, AFailedBuildOrExportGivesTheWindowBack)
{
    // A folder where a file should go cannot be replaced: the page, then the track file.
    for (const char* blocked : {"gmap.html", "gmap.gpx"}) {
        SCOPED_TRACE(blocked);
        openLog();
        QDir().mkpath(inWork(blocked) + "/inside");
        prompter_->questions.clear();
        FrmMain->ButtonGMap->click();

        // Exactly one message is expected, naming the blocked path.
        ASSERT_EQ(prompter_->questions.size(), 1u);
        EXPECT_TRUE(prompter_->questions[0].text.startsWith("Cannot create file \"" +
                                                            inWork(blocked) + "\""))
            << prompter_->questions[0].text.toStdString();
        // After the failure every held control, both series' updating state and the data set's
        // controls must be released. The map must not become current and the browser must not have
        // been sent anywhere.
        for (QWidget* w : heldControls())
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_FALSE(FrmMain->SeriesSpeed->updating());
        EXPECT_FALSE(FrmMain->SeriesAltitude->updating());
        EXPECT_FALSE(dmTervin->CDSTervin.controlsDisabled());
        EXPECT_FALSE(FrmMain->MapIsCurrent);
        EXPECT_TRUE(browser->visited.isEmpty());
        // The blocking folder is removed so that the next case starts from an unblocked work
        // folder.
        QDir(inWork(blocked)).removeRecursively();
    }
}

// Twenty thousand records are one second apart. For example, i = 3725 gives 08:00 plus 01:02:05,
// written as "01:02:05" since the hour is i/3600 % 24 = 1; the day stays 12 because i < 86400.
// Record 12345 carries altitude 9000 in the sixth field.
TEST_F(MapCommandsTest, ChartsKeepEveryPointAndDrawFew)
{
    QByteArray log;
    for (int i = 0; i < 20000; ++i)
        log += QString("2009/05/%1 %2:%3:%4,121.5,E,25.0,N,%5,%6,2,1,,,\r\n")
                   .arg(12 + i / 86400)
                   .arg(i / 3600 % 24, 2, 10, QChar('0'))
                   .arg(i / 60 % 60, 2, 10, QChar('0'))
                   .arg(i % 60, 2, 10, QChar('0'))
                   .arg(i == 12345 ? 9000 : i % 50)
                   .arg(i % 90)
                   .toLatin1();
    openLog(log);
    FrmMain->ButtonGMap->click();
    for (QPushButton* button : {FrmMain->ButtonSpeed, FrmMain->ButtonAltitude}) {
        button->click();
        settle();
    }
    for (TrackChart* chart : {FrmMain->ChartSpeed, FrmMain->ChartAltitude}) {
        SCOPED_TRACE(chart->objectName().toStdString());
        // Each chart's series keeps all 20000 points, while the drawn count stays above 100 and at
        // most four per pixel of width.
        EXPECT_EQ(chart->series().count(), 20000u);
        EXPECT_GT(chart->drawnPointCount(), 100);
        EXPECT_LE(chart->drawnPointCount(), 4 * chart->width());
    }
    EXPECT_EQ(FrmMain->SeriesAltitude->point(12345).y(), 9000);
}

// The worker's body spins until release is set, so the map press happens while the progress dialog
// owns the view.
TEST_F(MapCommandsTest, NoBuildWhileTheKmzWorkerOwnsTheView)
{
    openLog();
    std::atomic<bool> release = false;
    dmTervin->JvThread2.onExecute = [&release] {
        while (!release)
            std::this_thread::yield();
    };
    FrmMain->JvProgressDialog2Show();
    FrmMain->ButtonGMap->click();
    release = true;
    dmTervin->JvThread2.waitFor();
    // A press during the worker builds neither the page nor the speed series.
    EXPECT_FALSE(QFile::exists(inWork("gmap.html")));
    EXPECT_EQ(FrmMain->SeriesSpeed->count(), 0u);
    settle(); // the finish handler has run: the view is the window's again
    FrmMain->ButtonGMap->click();
    EXPECT_TRUE(QFile::exists(inWork("gmap.html")));
}

// Each panel button raises its panel. With no log open, the map button raises its panel without
// building or asking the host.
TEST_F(MapCommandsTest, PanelButtonsBringTheirPanelToTheFront)
{
    const std::pair<QPushButton*, QWidget*> cases[] = {
        {FrmMain->ButtonSpeed, FrmMain->spnlSpeed},
        {FrmMain->ButtonAltitude, FrmMain->spnlAltitude},
        {FrmMain->ButtonSummary, FrmMain->spnlSummary},
        {FrmMain->ButtonGMap, FrmMain->spnlGoogleMap}, // without a view: nothing is built
    };
    for (const auto& [button, panel] : cases) {
        button->click();
        EXPECT_EQ(FrmMain->viewStack->currentWidget(), panel) << panel->objectName().toStdString();
    }
    EXPECT_FALSE(QFile::exists(inWork("gmap.html")));
    EXPECT_TRUE(net->asked.isEmpty());
}

// Files in the folder go and the "sub" subfolder stays with its content. The folder becomes the
// current folder and the file list is empty. The second round checks that a folder already holding
// "sub" is emptied the same way.
TEST_F(MapCommandsTest, EmptyingAFolderKeepsItsSubfolders)
{
    const QString folder = inWork("TempPhoto");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        writeFile("Track Data-1/TempPhoto/1.jpg", "a");
        writeFile("Track Data-1/TempPhoto/2 b.jpg", "b");
        writeFile("Track Data-1/TempPhoto/sub/3.jpg", "c");
        FrmMain->DeleteAllFilesWithinDirectory(folder);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList({"sub"}));
        EXPECT_TRUE(QFile::exists(folder + "/sub/3.jpg"));
        EXPECT_EQ(FrmMain->fllst1->count(), 0);
        EXPECT_EQ(CurrentFolder::get(), folder.toStdString());
    }
    // A missing folder lists nothing and does not become the current folder.
    FrmMain->DeleteAllFilesWithinDirectory(inWork("missing"));
    EXPECT_EQ(FrmMain->fllst1->count(), 0);
    EXPECT_EQ(CurrentFolder::get(), folder.toStdString());
}

// TempPhoto is a link to another folder, so emptying it must leave the current folder and the link
// target untouched.
TEST_F(MapCommandsTest, AFolderReachedThroughALinkIsNeverEmptied)
{
    writeFile("elsewhere/keep.jpg", "keep");
    writeFile("elsewhere/1.jpg", "someone else's");
    const QString elsewhere = m_dir.path() + "/elsewhere";
    ASSERT_TRUE(QFile::link(elsewhere, inWork("TempPhoto")));
    const std::string current = CurrentFolder::get();

    FrmMain->DeleteAllFilesWithinDirectory(inWork("TempPhoto"));
    EXPECT_EQ(CurrentFolder::get(), current);
    EXPECT_EQ(FrmMain->fllst1->count(), 0);

    openLog();
    FrmMain->ButtonGMap->click();
    EXPECT_TRUE(QFile::exists(inWork("gmap.html")));

    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files), QStringList({"1.jpg", "keep.jpg"}));
    EXPECT_TRUE(QFileInfo(inWork("TempPhoto")).isDir());
    EXPECT_FALSE(QFileInfo(inWork("TempPhoto")).isSymLink());
}

// The photo folder is made read and execute only, so its "1.jpg" link cannot be removed.
TEST_F(MapCommandsTest, AFileThatCannotBeRemovedFromThePhotoFolderIsReported)
{
    // A link left in a photo folder whose entries cannot be removed names the copy of the
    // first record's photograph.
    const QString photo = writeFile("photos/p.jpg", "photo");
    const QString outside = writeFile("elsewhere/keep.jpg", "someone else's");
    const QString folder = inWork("TempPhoto");
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::link(outside, folder + "/1.jpg"));
    openLog("2009/05/12 08:00:00,121.5,E,25.0,N,10,1.5,2,1," + QFileInfo(photo).path().toUtf8() +
            ",p.jpg,\r\n");
    prompter_->questions.clear();
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    {
        // asAnyUser covers only the click, and the folder's write permission is restored right
        // after it, ahead of any check.
        const WithoutAccessOverride asAnyUser;
        FrmMain->ButtonGMap->click();
    }
    ASSERT_TRUE(
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // The link's target keeps its content and the link still points to it, so the failed removal
    // left both alone.
    QFile kept(outside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "someone else's");
    EXPECT_EQ(QFile::symLinkTarget(folder + "/1.jpg"), outside);
    // Exactly one message, naming the entry and the error text. The held controls come back, and
    // the map is not current.
    ASSERT_EQ(prompter_->questions.size(), 1u);
    EXPECT_EQ(prompter_->questions[0].text,
              "Cannot delete file \"" + folder + "/1.jpg\". Permission denied");
    for (QWidget* w : heldControls())
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(FrmMain->MapIsCurrent);
}

TEST_F(MapCommandsTest, ChartsSavedAsBitmapFiles)
{
    openLog();
    FrmMain->ButtonGMap->click();
    struct Case {
        QPushButton* panelButton;
        QAction* item;
        const char* typed;
        const char* written;
    };
    // A typed name without an extension gets ".bmp" added, while "chart.picture" is written as
    // typed. Either way the file is read back as BMP.
    const Case cases[] = {
        {FrmMain->ButtonSpeed, FrmMain->Saveas1, "Speed", "Speed.bmp"},
        {FrmMain->ButtonAltitude, FrmMain->Saveas2, "Altitude", "Altitude.bmp"},
        {FrmMain->ButtonSpeed, FrmMain->Saveas1, "chart.picture", "chart.picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        c.panelButton->click();
        settle();
        prompter_->proposals.clear();
        prompter_->files.push_back(m_dir.path() + "/charts/" + c.typed);
        QDir().mkpath(m_dir.path() + "/charts");
        c.item->trigger();
        // The dialog proposes a name ending in the chart's own name, chosen by which save item was
        // triggered.
        const QString proposed = c.item == FrmMain->Saveas1 ? "Speed" : "Altitude";
        EXPECT_TRUE(prompter_->proposals.value(0).endsWith("/" + proposed));
        const QImage saved(m_dir.path() + "/charts/" + c.written, "BMP");
        const QWidget* chart = c.item == FrmMain->Saveas1
                                   ? static_cast<QWidget*>(FrmMain->ChartSpeed)
                                   : FrmMain->ChartAltitude;
        // The saved bitmap has the size of the chart widget it came from.
        EXPECT_EQ(saved.size(), chart->size());
    }
    // Both charts offer the item in their context menu.
    EXPECT_EQ(FrmMain->PopupMenu1->actions(), QList<QAction*>({FrmMain->Saveas1}));
    EXPECT_EQ(FrmMain->PopupMenu2->actions(), QList<QAction*>({FrmMain->Saveas2}));
    EXPECT_EQ(FrmMain->ChartAltitude->contextMenuPolicy(), Qt::CustomContextMenu);

    // Cancelled: nothing; a folder that does not exist: the error is shown.
    prompter_->questions.clear();
    // The file queue is empty here, which the test treats as a cancelled dialog; no message
    // follows.
    FrmMain->Saveas1->trigger();
    // A path in a missing folder makes the save fail, and the message names the name with ".bmp"
    // added.
    prompter_->files.push_back(m_dir.path() + "/none/Speed");
    FrmMain->Saveas1->trigger();
    ASSERT_EQ(prompter_->questions.size(), 1u);
    EXPECT_TRUE(prompter_->questions[0].text.startsWith("Cannot create file \"" + m_dir.path() +
                                                        "/none/Speed.bmp\""));
}

// Points are one second apart, with x in days. Most values cycle 0..99, with a spike at 5003 and a
// dip at 7001.
TEST(TrackChartReduction, KeepsTheShapeWithinFourPointsAColumn)
{
    std::vector<QPointF> points;
    for (int i = 0; i < 10000; ++i)
        points.emplace_back(1000.0 + i / 86400.0, i % 100);
    points[5003].setY(5000); // a spike
    points[7001].setY(-300); // a dip
    struct Case {
        size_t count;
        int columns;
    };
    for (const Case c : {Case{10, 100}, Case{200, 100}, Case{10000, 100}, Case{10000, 1}}) {
        SCOPED_TRACE(c.count);
        const std::vector<QPointF> in(points.begin(), points.begin() + c.count);
        // For example, 10 points span 9 s, so spanMs = 9000 and the third PixelColumns value is
        // 100/9000 columns per millisecond.
        const double spanMs = std::round((in.back().x() - in.front().x()) * 86400000.0);
        const PixelColumns columns{in.front().x(), 0, c.columns / spanMs};
        const QList<QPointF> out = TrackChart::reduced(in, columns);
        // Inputs of at most two points per column are returned whole; 200 points over 100 columns
        // is the edge case.
        if (c.count <= 2u * c.columns) {
            EXPECT_EQ(out.size(), qsizetype(c.count));
            continue;
        }
        // For 10000 points this allows 4 × 101 = 404 points on 100 columns, or 8 on one column.
        // The ends must survive, x order must hold, and both extremes must stay.
        EXPECT_LE(out.size(), 4 * (c.columns + 1)); // the right end starts a column of its own
        EXPECT_EQ(out.front(), in.front());
        EXPECT_EQ(out.back(), in.back());
        EXPECT_TRUE(std::is_sorted(out.begin(), out.end(), [](const QPointF& a, const QPointF& b) {
            return a.x() < b.x();
        }));
        const auto [lo, hi] =
            std::minmax_element(out.begin(), out.end(),
                                [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        EXPECT_EQ(lo->y(), -300);
        EXPECT_EQ(hi->y(), 5000);
    }
}

// The real check runs against a server that answers, one that accepts and stays silent, and a port
// with no listener.
TEST(ConnectionCheckHttp, AnswerWithinTheBound)
{
    // A server that answers, one that accepts and stays silent, and a port nobody listens on.
    QTcpServer answering, silent;
    ASSERT_TRUE(answering.listen(QHostAddress::LocalHost));
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // The answering server reads the request, replies 404 and closes. The case expects true, so
    // any HTTP reply counts as an answer.
    QObject::connect(&answering, &QTcpServer::newConnection, [&answering] {
        QTcpSocket* s = answering.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            s->readAll();
            s->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            s->disconnectFromHost();
        });
    });
    // Listening and then closing yields a port number with no listener.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    // The server that answers is given a bound only a hang reaches, so that a busy machine
    // cannot turn its answer into a silence; the others are given a short one, which must end
    // the wait although the server never answers.
    struct Case {
        quint16 port;
        int timeoutMs;
        bool answers;
    };
    const Case cases[] = {{answering.serverPort(), 10 * 60 * 1000, true},
                          {silent.serverPort(), 500, false},
                          {closedPort, 500, false}};
    ConnectionCheck check;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(check.hostAnswers(QString("http://127.0.0.1:%1/").arg(c.port), c.timeoutMs),
                  c.answers);
        // Only the non-answering cases are timed, and they must end long before two minutes.
        if (!c.answers) { // ended by the bound, not by the server, which never answers
            EXPECT_LT(clock.elapsed(), 2 * 60 * 1000);
        }
    }
}

} // namespace
