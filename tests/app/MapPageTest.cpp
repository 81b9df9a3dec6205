// The map page as the browser engine runs it: the page the map command writes is loaded offline
// in Qt WebEngine with a stand-in for the map service's script (tests/data), which records the
// markers and the track line the page's script places.
#include "ConnectionCheck.h"
#include "JourneyTreeModel.h"
#include "MainWindowFixture.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <unistd.h>

using namespace corvanta;
using namespace corvanta::test;

namespace {

class Connected : public ConnectionCheck {
public:
    bool systemReportsConnection() override { return true; }
    bool hostAnswers(const QString&, int) override { return true; }
};

// Lets local files through and keeps every other address off the network.
class OfflineInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        requests << info.requestUrl().toString();
        if (info.requestUrl().scheme() != "file")
            info.block(true);
    }
    QStringList requests;
};

QString readText(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QJsonValue evaluate(QWebEnginePage& page, const QString& script)
{
    QJsonValue result;
    bool done = false;
    page.runJavaScript(script, [&](const QVariant& v) {
        result = QJsonDocument::fromJson(v.toString().toUtf8()).object().value("v");
        done = true;
    });
    // Ends on the answer; the deadline only ends a hang.
    const QDeadlineTimer deadline(10 * 60 * 1000);
    while (!done && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return result;
}

class MapPageTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        ConnectionCheck::install(nullptr);
        MainWindowTest::TearDown();
    }
};

// Three records of journey 1: the first in the south and west, photographs on the second and
// third (neither file exists: the markers are placed all the same).
const char* const kPhotoLog = "2009/05/12 08:00:00,151.2,W,33.86,S,10,3.5,2,1,,,\r\n"
                              "2009/05/12 08:00:10,151.21,W,33.87,S,12,30,2,1,/photos,a.jpg,\r\n"
                              "2009/05/12 08:00:20,151.22,W,33.88,S,14,60,2,1,/photos,b.jpg,\r\n"
                              "2009/05/12 08:00:30,151.23,W,33.89,S,14,60,2,1,,,\r\n";

TEST_F(MapPageTest, PageRunsInTheBrowserEngine)
{
    ConnectionCheck::install(std::make_unique<Connected>());
    EmbeddedBrowser::setFactory({}); // the program's own browser
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    OfflineInterceptor interceptor;
    profile->setUrlRequestInterceptor(&interceptor);
    QWebEngineScript standIn;
    standIn.setName("map service stand-in");
    standIn.setSourceCode(readText(CORVANTA_TEST_DATA "/map-service-standin.js"));
    ASSERT_FALSE(standIn.sourceCode().isEmpty());
    standIn.setInjectionPoint(QWebEngineScript::DocumentCreation);
    standIn.setWorldId(QWebEngineScript::MainWorld);
    profile->scripts()->insert(standIn);

    start();
    openLog(kPhotoLog);
    FrmMain->ButtonGMap->click();
    ASSERT_TRUE(FrmMain->MapIsCurrent);
    auto* view = FrmMain->EmbeddedWB1->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(FrmMain->EmbeddedWB1->url(), FrmMain->MapUrl);
    auto* page = view->page();
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    ASSERT_TRUE(loaded.wait(10 * 60 * 1000)); // only a hang fails
    EXPECT_TRUE(loaded.first().first().toBool());

    // Uncaught errors of the page's script reach the stand-in's error listener. The track line
    // arrives once "gmap.gpx" has been read.
    const QString state = "JSON.stringify({v: window.__standin})";
    QJsonObject recorded;
    for (const QDeadlineTimer deadline(10 * 60 * 1000); !deadline.hasExpired();) {
        recorded = evaluate(*page, state).toObject();
        if (!recorded.value("polylines").toArray().isEmpty())
            break;
        QTest::qWait(50);
    }
    EXPECT_EQ(recorded.value("errors").toArray(), QJsonArray());
    EXPECT_EQ(recorded.value("requests").toArray(), QJsonArray({"gmap.gpx"}));
    EXPECT_EQ(recorded.value("controls").toInt(), 4);
    EXPECT_EQ(recorded.value("center").toArray(), QJsonArray({-33.86, -151.2, 13}));

    struct Marker {
        double lon, lat;
        const char* image;
    };
    const char* const pin = "http://maps.google.com/mapfiles/kml/pushpin/blue-pushpin_maps.png";
    const char* const camera = "http://maps.google.com/mapfiles/kml/shapes/camera_maps.png";
    const Marker expected[] = {{-151.2, -33.86, pin},
                               {-151.21, -33.87, camera},
                               {-151.22, -33.88, camera},
                               {-151.23, -33.89, pin}};
    const QJsonArray markers = recorded.value("markers").toArray();
    ASSERT_EQ(markers.size(), qsizetype(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject m = markers[qsizetype(i)].toObject();
        EXPECT_EQ(m.value("lon").toDouble(), expected[i].lon);
        EXPECT_EQ(m.value("lat").toDouble(), expected[i].lat);
        EXPECT_EQ(m.value("image").toString(), expected[i].image);
    }

    const QJsonArray lines = recorded.value("polylines").toArray();
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject line = lines[0].toObject();
    EXPECT_EQ(line.value("style").toArray(), QJsonArray({"#0000ff", 6, 0.6}));
    const QJsonArray points = line.value("points").toArray();
    ASSERT_EQ(points.size(), 4); // every record: the record interval is 1
    EXPECT_EQ(points[0].toArray(), QJsonArray({-33.86, -151.2}));
    EXPECT_EQ(points[3].toArray(), QJsonArray({-33.89, -151.23}));

    // The page asked for the service's script (kept offline), our line script and the track.
    QStringList requested;
    for (const QString& r : interceptor.requests)
        requested << QUrl(r).toString();
    for (const QString& wanted : {QString("http://maps.google.com/maps?file=api&v=2&"),
                                  QUrl::fromLocalFile(work + "/PolylineEncoder.js").toString(),
                                  QUrl::fromLocalFile(work + "/gmap.gpx").toString()})
        EXPECT_TRUE(requested.contains(wanted))
            << wanted.toStdString() << " in " << requested.join(" ").toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QT_LOGGING_RULES", "qt.webenginecontext=false");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
