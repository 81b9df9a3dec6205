// Real clients read what the writers write: xmllint accepts every XML document, and gpsbabel
// reads our GPX, KML and NMEA files of a small fixture back into the same points.
#include "class_GPX.h"
#include "class_KML.h"
#include "class_KMZ.h"
#include "class_NMEA.h"

#include "DateTime.h"

#include "WriterTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <vector>

using namespace corvanta;
using writers_test::TempDir;

namespace {

// The program found by CMake, else on the PATH; empty when there is none.
std::string findTool(const char* configured, const char* name) {
    // An empty configured path, or one that is not executable, falls back to a search of the PATH.
    // That search returns an empty text when nothing is found.
    if (configured[0] && QFileInfo(QString::fromUtf8(configured)).isExecutable())
        return configured;
    return QStandardPaths::findExecutable(QString::fromUtf8(name)).toStdString();
}

struct RunResult {
    int exitCode = -1;
    std::string output;
};

// Runs a program with standard output and standard error merged, so every message ends up in one
// text.
RunResult run(const std::string& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromStdString(program), args);
    RunResult r;
    // The wait allows ten minutes. A run that does not finish keeps exit code -1 and tells why in
    // the output.
    if (!p.waitForFinished(10 * 60 * 1000)) { // only a hang fails
        r.output = "did not finish: " + p.errorString().toStdString();
        return r;
    }
    // A program that crashes also gives -1, so a test can tell it apart from any real exit code.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = p.readAll().toStdString();
    return r;
}

// ASSERT returns from the test, so a missing tool fails the test rather than skipping it.
#define REQUIRE_TOOL(var, configured, name)                                                        \
    const std::string var = findTool(configured, name);                                            \
    ASSERT_FALSE(var.empty()) << name << " is missing: install it (scripts/debian-packages.txt)"

// With --noout, xmllint prints nothing for a well-formed file, so any output, even a warning,
// fails the check.
void expectWellFormed(const std::string& xmllint, const std::string& file) {
    const RunResult r = run(xmllint, {"--noout", QString::fromStdString(file)});
    EXPECT_EQ(r.exitCode, 0) << file << ":\n" << r.output;
    EXPECT_EQ(r.output, "") << file;
}

// The fixture: signed coordinates in every quarter of the globe, times across midnight.
struct FixturePoint {
    const char* lat; // signed decimal degrees
    const char* lon;
    const char* alt;
    int y, mo, d, h, mi, s;
};

// There are points in all four quarters of the globe, values a millionth of a degree from zero,
// times across midnight, and a leap day.
const FixturePoint kFixture[] = {
    {"24.123456", "121.5", "12.5", 2009, 7, 5, 8, 3, 9},
    {"-33.856784", "151.215297", "5", 2009, 7, 5, 8, 3, 10},
    {"51.477928", "-0.001545", "46.2", 2009, 7, 5, 23, 59, 59},
    {"-22.951916", "-43.210487", "710", 2009, 7, 6, 0, 0, 0},
    {"0.000001", "-0.000001", "0", 2010, 1, 1, 0, 0, 1},
    {"89.999999", "179.999999", "-10.5", 2012, 2, 29, 12, 34, 56},
};

// Example: {2009, 7, 5, 8, 3, 9} gives "2009-07-05T08:03:09Z".
std::string isoTime(const FixturePoint& p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", p.y, p.mo, p.d, p.h, p.mi,
                  p.s);
    return buf;
}

struct ReadPoint {
    double lat, lon;
    std::string time;
};

// The track points of gpsbabel's GPX output.
std::vector<ReadPoint> trackPointsOf(const std::string& gpx) {
    std::vector<ReadPoint> points;
    // The lazy [\s\S]*? stops at the first closing tag, so each match holds one point. A point
    // without a time element keeps an empty time.
    const std::regex point("<trkpt lat=\"([^\"]+)\" lon=\"([^\"]+)\">([\\s\\S]*?)</trkpt>");
    const std::regex time("<time>([^<]*)</time>");
    for (std::sregex_iterator it(gpx.begin(), gpx.end(), point), end; it != end; ++it) {
        ReadPoint p{std::stod((*it)[1]), std::stod((*it)[2]), ""};
        const std::string body = (*it)[3];
        std::smatch m;
        if (std::regex_search(body, m, time))
            p.time = m[1];
        points.push_back(p);
    }
    return points;
}

std::vector<ReadPoint> readBack(const std::string& gpsbabel, const QString& format,
                                const std::string& file, const std::string& out) {
    // -t reads tracks. The points are always written back as GPX, so one parser serves every input
    // format.
    const RunResult r = run(gpsbabel, {"-t", "-i", format, "-f", QString::fromStdString(file), "-o",
                                       "gpx", "-F", QString::fromStdString(out)});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return trackPointsOf(writers_test::readFile(out));
}

enum class Times { None, Full, TimeOfDay };

void expectFixture(const std::vector<ReadPoint>& points, Times times) {
    // The coordinate tolerance is one millionth of a degree, matching the six decimals of the
    // fixture. With Times::None the times are not compared.
    ASSERT_EQ(points.size(), std::size(kFixture));
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].lat, std::stod(kFixture[i].lat), 1e-6) << "point " << i;
        EXPECT_NEAR(points[i].lon, std::stod(kFixture[i].lon), 1e-6) << "point " << i;
        const std::string expected = isoTime(kFixture[i]);
        if (times == Times::Full) {
            EXPECT_EQ(points[i].time, expected) << "point " << i;
        } else if (times == Times::TimeOfDay) {
            // For the time of day, both texts are compared from the "T" onward, so the date part
            // is ignored.
            EXPECT_EQ(points[i].time.substr(points[i].time.find('T')),
                      expected.substr(expected.find('T')))
                << "point " << i;
        }
    }
}

std::string unsignedText(const char* signedText) {
    // Only the magnitude is given to the NMEA setters; the sign goes into NS and WE.
    return signedText[0] == '-' ? std::string(signedText + 1) : std::string(signedText);
}

} // namespace

TEST(RealClients, GpsbabelReadsOurGpx) {
    REQUIRE_TOOL(gpsbabel, GPSBABEL_PROGRAM, "gpsbabel");
    REQUIRE_TOOL(xmllint, XMLLINT_PROGRAM, "xmllint");
    TempDir dir;
    TGPX gpx("Fixture & friends");
    for (const auto& p : kFixture) {
        gpx.trkLatitude = p.lat;
        gpx.trkLongitude = p.lon;
        gpx.trkAltitude = p.alt;
        gpx.trkTime = isoTime(p);
        gpx.trkSpeed = "12.5";
        // The description holds "<", ">", "&" and quotes, so that a well-formed file needs them
        // escaped.
        gpx.trkDesc = "Speed: 12.5 <km/h> & 'more'";
        gpx.AddTrackPoint();
    }
    gpx.SaveDocumentToFile(dir.file("fixture.gpx"));
    expectWellFormed(xmllint, dir.file("fixture.gpx"));
    expectFixture(readBack(gpsbabel, "gpx", dir.file("fixture.gpx"), dir.file("back.gpx")),
                  Times::Full);
}

TEST(RealClients, GpsbabelReadsOurKml) {
    REQUIRE_TOOL(gpsbabel, GPSBABEL_PROGRAM, "gpsbabel");
    REQUIRE_TOOL(xmllint, XMLLINT_PROGRAM, "xmllint");
    TempDir dir;
    TKML kml("fixture.kml");
    for (std::size_t i = 0; i < std::size(kFixture); ++i) {
        kml.Latitude = kFixture[i].lat;
        kml.Longitude = kFixture[i].lon;
        kml.Altitude = kFixture[i].alt;
        // LastRecord is set only on the last point.
        kml.LastRecord = i + 1 == std::size(kFixture);
        kml.AddPoint();
    }
    kml.SaveDocumentToFile(dir.file("fixture.kml"));
    expectWellFormed(xmllint, dir.file("fixture.kml"));
    expectFixture(readBack(gpsbabel, "kml", dir.file("fixture.kml"), dir.file("back.gpx")),
                  Times::None);
}

TEST(RealClients, GpsbabelReadsOurNmea) {
    REQUIRE_TOOL(gpsbabel, GPSBABEL_PROGRAM, "gpsbabel");
    TempDir dir;
    TNMEA nmea;
    for (const auto& p : kFixture) {
        nmea.setLatitude(unsignedText(p.lat));
        nmea.setLongitude(unsignedText(p.lon));
        nmea.NS = p.lat[0] == '-' ? "S" : "N";
        nmea.WE = p.lon[0] == '-' ? "W" : "E";
        nmea.Altitude = p.alt;
        nmea.setGPSDateTime(encodeDateTime(p.y, p.mo, p.d, p.h, p.mi, p.s));
        nmea.setSpeed("12.5");
        nmea.AppendSentences();
    }
    nmea.SaveToFile(dir.file("fixture.nmea"));
    // gpsbabel's reader takes positions from GGA once it has seen one, and stamps the time of an
    // RMC onto the GGA point before it: with RMC first (our order) every point would get
    // its predecessor's position. So each sentence kind is read on its own; gpsbabel drops any
    // sentence whose checksum is wrong, so the counts check the checksums too.
    SCOPED_TRACE("RMC: positions, dates and times");
    // gpgga=0 makes gpsbabel ignore the GGA sentences, so every point comes from an RMC, with its
    // full date.
    expectFixture(readBack(gpsbabel, "nmea,gpgga=0", dir.file("fixture.nmea"), dir.file("rmc.gpx")),
                  Times::Full);
    SCOPED_TRACE("GGA: positions and times of day");
    // gprmc=0 keeps only the GGA sentences. They carry no date, so one is given, and only the
    // times of day are compared.
    expectFixture(readBack(gpsbabel, "nmea,gprmc=0,date=20090705", dir.file("fixture.nmea"),
                           dir.file("gga.gpx")),
                  Times::TimeOfDay);
}

// Every kind of XML document the writers make, edge cases included.
TEST(RealClients, XmllintAcceptsEveryDocument) {
    REQUIRE_TOOL(xmllint, XMLLINT_PROGRAM, "xmllint");
    TempDir dir;
    std::vector<std::string> files;
    auto save = [&](const XmlDocument& doc, const std::string& name) {
        doc.SaveDocumentToFile(dir.file(name));
        files.push_back(dir.file(name));
    };

    {
        // A document named with an empty text.
        TGPX empty("");
        save(empty, "empty.gpx");
        // The name mixes UTF-8 with every character that XML must escape.
        TGPX odd("caf\xC3\xA9 & <co> 'x' \"y\"");
        // Control characters are written as they are; the ones XML allows are used here.
        odd.trkDesc = "\t\r\n ]]> &amp;";
        odd.AddTrackPoint();
        save(odd, "odd.gpx");
    }
    {
        // Points added without LastRecord ever being set.
        TKML noPath("");
        noPath.AddPoint();
        save(noPath, "nopath.kml");
        TKML twoPaths("R&D's");
        twoPaths.LastRecord = true;
        twoPaths.Longitude = "1";
        twoPaths.AddPoint();
        twoPaths.AddPoint();
        save(twoPaths, "twopaths.kml");
    }
    {
        struct Export {
            const char* name;
            bool landMark;
            std::vector<const char*> pictures; // "" for a point without a photograph
        } exports[] = {
            {"single.kml", false, {"a.jpg"}},
            {"photos.kml", false, {"", "x y.jpg", "", "<b>]]>&'\"\xC3\xA9.jpg", "z.JPG"}},
            {"landmarks.kml", true, {"", "", ""}},
        };
        for (const auto& e : exports) {
            TKMZ kmz("Corvanta & co");
            kmz.IsLandMark = e.landMark;
            for (std::size_t i = 0; i < e.pictures.size(); ++i) {
                kmz.SeqNo = std::to_string(i + 1);
                kmz.StartName = "2009/07/05 08:03:09";
                kmz.Name = "n & m";
                kmz.PicName = e.pictures[i];
                // A point has a photograph only when its picture name is not empty.
                kmz.withPic = e.pictures[i][0] != '\0';
                kmz.Longitude = "121.5";
                kmz.Latitude = "-25";
                kmz.Altitude = "3";
                kmz.TimeStamp = "2009-07-05T00:03:09Z";
                // Stop is set on the last placemark of each export.
                kmz.Stop = i + 1 == e.pictures.size();
                kmz.AddPlacemark();
            }
            save(kmz, e.name);
        }
    }
    {
        XmlDocument doc("r");
        doc.setLayoutMode(0);
        doc.SetAttributeText(doc.RootElement(), "a", "&<>'\"");
        XmlNode* s = doc.AddChildElement(doc.RootElement(), "s");
        // The element text has CR LF inside it, and the child element has empty text.
        doc.SetElementText(s, "text\r\nbefore");
        doc.SetChildText(s, "c", "");
        save(doc, "escapes.xml");
    }
    for (const auto& f : files)
        expectWellFormed(xmllint, f);
}
