/*
 * Checks that TKML writes a document name, a fixed line style and a "Tracks" folder, and builds a
 * path from points passed in through Longitude, Latitude, Altitude and LastRecord before each
 * AddPoint. Points pile up in a coordinate list. In the cases shown, a Placemark holding every
 * point so far is written by each AddPoint that runs with LastRecord set, and without one the
 * folder stays empty. Other tests check that properties not used for points leave the saved text
 * unchanged, and that a new writer starts with empty texts and LastRecord false.
 */
#include "class_KML.h"

#include "WriterTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace corvanta;

namespace {

// last becomes LastRecord for that point's AddPoint.
struct Point {
    const char* lon;
    const char* lat;
    const char* alt;
    bool last;
};

struct KmlCase {
    const char* what;
    const char* name;
    std::vector<Point> points;
    std::string expected;
};

// Text before the document name, shared by every case.
const char* const kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                          "<kml>\r\n"
                          "  <Document xmlns:xlink=\"http://www.w3.org/1999/xlink\">\r\n";
// Style and folder opening that follow the name in every case, whatever points are added.
const char* const kStyleAndFolder = "    <visibility>1</visibility>\r\n"
                                    "    <Style id=\"lineStyle\">\r\n"
                                    "      <LineStyle>\r\n"
                                    "        <colorMode>random</colorMode>\r\n"
                                    "        <width>4</width>\r\n"
                                    "      </LineStyle>\r\n"
                                    "    </Style>\r\n"
                                    "    <Folder>\r\n"
                                    "      <name>Tracks</name>\r\n"
                                    "      <visibility>1</visibility>\r\n";
// Closes the folder, the Document and the root, after any Placemarks.
const char* const kTail = "    </Folder>\r\n"
                          "  </Document>\r\n"
                          "</kml>\r\n";

// All four properties are set for each point, so no value carries over from the one before.
// LastRecord is set before AddPoint, which reads it.
void feed(TKML& kml, const std::vector<Point>& points) {
    for (const auto& p : points) {
        kml.Longitude = p.lon;
        kml.Latitude = p.lat;
        kml.Altitude = p.alt;
        kml.LastRecord = p.last;
        kml.AddPoint();
    }
}

} // namespace

// Each coordinate entry is "lon,lat,alt" followed by a bare CR with no LF, so an empty altitude
// leaves a trailing comma. The fourth case shows that writing a Placemark does not clear the list:
// the second path repeats 1,2,3.
TEST(KmlWriter, Documents) {
    const std::string head(kHead), style(kStyleAndFolder), tail(kTail);
    const KmlCase cases[] = {
        {"no last record: the folder holds no placemark",
         "export.kml",
         {{"121.5", "25.03", "12", false}, {"121.6", "25.04", "13", false}},
         head + "    <name>export.kml</name>\r\n" + style + tail},
        {"a single point that is the last",
         "one",
         {{"121.5", "-25.03", "12.5", true}},
         head + "    <name>one</name>\r\n" + style +
             "      <Placemark>\r\n"
             "        <styleUrl>#lineStyle</styleUrl>\r\n"
             "        <name>Path</name>\r\n"
             "        <MultiGeometry>\r\n"
             "          <LineString>\r\n"
             "            <coordinates>121.5,-25.03,12.5\r</coordinates>\r\n"
             "          </LineString>\r\n"
             "        </MultiGeometry>\r\n"
             "      </Placemark>\r\n" +
             tail},
        {"three points, an empty altitude; a name with an ampersand and an apostrophe",
         "/home/o'neil/R&D/trip.kml",
         {{"121.5", "25.03", "12", false},
          {"-0.000001", "25.04", "", false},
          {"121.7", "25.05", "14", true}},
         head + "    <name>/home/o&apos;neil/R&amp;D/trip.kml</name>\r\n" + style +
             "      <Placemark>\r\n"
             "        <styleUrl>#lineStyle</styleUrl>\r\n"
             "        <name>Path</name>\r\n"
             "        <MultiGeometry>\r\n"
             "          <LineString>\r\n"
             "            <coordinates>121.5,25.03,12\r-0.000001,25.04,\r121.7,25.05,14\r"
             "</coordinates>\r\n"
             "          </LineString>\r\n"
             "        </MultiGeometry>\r\n"
             "      </Placemark>\r\n" +
             tail},
        {"an empty name; LastRecord stays set and every further point adds a path",
         "",
         {{"1", "2", "3", true}, {"4", "5", "6", true}},
         head + "    <name/>\r\n" + style +
             "      <Placemark>\r\n"
             "        <styleUrl>#lineStyle</styleUrl>\r\n"
             "        <name>Path</name>\r\n"
             "        <MultiGeometry>\r\n"
             "          <LineString>\r\n"
             "            <coordinates>1,2,3\r</coordinates>\r\n"
             "          </LineString>\r\n"
             "        </MultiGeometry>\r\n"
             "      </Placemark>\r\n"
             "      <Placemark>\r\n"
             "        <styleUrl>#lineStyle</styleUrl>\r\n"
             "        <name>Path</name>\r\n"
             "        <MultiGeometry>\r\n"
             "          <LineString>\r\n"
             "            <coordinates>1,2,3\r4,5,6\r</coordinates>\r\n"
             "          </LineString>\r\n"
             "        </MultiGeometry>\r\n"
             "      </Placemark>\r\n" +
             tail},
        {"coordinate texts are escaped like every text",
         "x",
         {{"a<b", "&", "'", true}},
         head + "    <name>x</name>\r\n" + style +
             "      <Placemark>\r\n"
             "        <styleUrl>#lineStyle</styleUrl>\r\n"
             "        <name>Path</name>\r\n"
             "        <MultiGeometry>\r\n"
             "          <LineString>\r\n"
             "            <coordinates>a&lt;b,&amp;,&apos;\r</coordinates>\r\n"
             "          </LineString>\r\n"
             "        </MultiGeometry>\r\n"
             "      </Placemark>\r\n" +
             tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh writer per case, named from the case, so coordinates never carry from one case
        // to the next.
        writers_test::expectDocument<TKML>([&] { return std::make_unique<TKML>(c.name); },
                                           [&](TKML& kml) { feed(kml, c.points); }, c.expected);
    }
}

// GPSDateTime, Speed, NS and WE can be set, but for the same points the saved text matches that of
// a writer where they were never touched.
TEST(KmlWriter, KeptPropertiesChangeNothing) {
    const std::vector<Point> points = {{"121.5", "25.03", "12", false}, {"1", "2", "3", true}};
    TKML plain("n");
    feed(plain, points);
    TKML withExtras("n");
    withExtras.GPSDateTime = 40000.5;
    withExtras.Speed = "99";
    withExtras.NS = "S";
    withExtras.WE = "W";
    feed(withExtras, points);
    EXPECT_EQ(plain.saveToString(), withExtras.saveToString());
}

TEST(KmlWriter, StartsReset) {
    TKML kml("n");
    EXPECT_EQ(kml.Latitude, "");
    EXPECT_EQ(kml.Longitude, "");
    EXPECT_EQ(kml.Altitude, "");
    EXPECT_FALSE(kml.LastRecord);
    kml.AddPoint();
    // coordinates() exposes the list built so far; three empty texts still add an entry made of
    // two commas and the CR.
    EXPECT_EQ(kml.coordinates(), ",,\r");
}
