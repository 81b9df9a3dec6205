/*
 * Checks that TGPX turns a track name and a run of track points into one exact GPX document. Each
 * case builds a fresh writer from its track name, copies each point's texts into the trk*
 * properties, calls AddTrackPoint, and passes the writer and the expected text to expectDocument.
 * Two more tests check that the properties start empty and keep their values after a point is
 * added, and that long texts are cut at 255 characters.
 */
#include "class_GPX.h"

#include "WriterTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace corvanta;

namespace {

// Prolog and gpx root element that every expected document in Documents starts with; all lines end
// in CRLF, so the expected text must match byte for byte.
const char* const kGpxStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<gpx version=\"1.1\" creator=\"Quillon\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns=\"http://www.topografix.com/GPX/1/1\" "
    "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
    "http://www.topografix.com/GPX/1/1/gpx.xsd "
    "http://www.topografix.com/GPX/gpx_overlay/0/3 "
    "http://www.topografix.com/GPX/gpx_overlay/0/3/gpx_overlay.xsd "
    "http://www.topografix.com/GPX/gpx_modified/0/1 "
    "http://www.topografix.com/GPX/gpx_modified/0/1/gpx_modified.xsd\">\r\n";

// One point's texts, assigned unchanged to the writer's trk* properties; because coordinates stay
// strings, an empty latitude comes out as lat="" rather than being rejected.
struct Point {
    const char* time;
    const char* lon;
    const char* lat;
    const char* alt;
    const char* speed;
    const char* desc;
};

// what labels a failing case through SCOPED_TRACE; expected is the whole document, prolog
// included.
struct GpxCase {
    const char* what;
    const char* trackName;
    // nullopt: AddTrackPoint without setting the properties again.
    std::vector<std::optional<Point>> points;
    std::string expected;
};

// The properties are set only for a present point, but AddTrackPoint runs for every entry, so a
// nullopt entry writes the previous point's values again.
void feed(TGPX& gpx, const std::vector<std::optional<Point>>& points) {
    for (const auto& p : points) {
        if (p) {
            gpx.trkTime = p->time;
            gpx.trkLongitude = p->lon;
            gpx.trkLatitude = p->lat;
            gpx.trkAltitude = p->alt;
            gpx.trkSpeed = p->speed;
            gpx.trkDesc = p->desc;
        }
        gpx.AddTrackPoint();
    }
}

} // namespace

// The expected texts show the writer's rules: empty elements take the short form, lat comes before
// lon, children follow the order ele, time, desc, speed, and &, <, > and ' become entities.
TEST(GpxWriter, Documents) {
    const GpxCase cases[] = {
        {"no point: trkseg in the short empty form",
         "Track",
         {},
         std::string(kGpxStart) + "  <trk>\r\n"
                                  "    <name>Track</name>\r\n"
                                  "    <trkseg/>\r\n"
                                  "  </trk>\r\n"
                                  "</gpx>\r\n"},
        {"an empty track name",
         "",
         {},
         std::string(kGpxStart) + "  <trk>\r\n"
                                  "    <name/>\r\n"
                                  "    <trkseg/>\r\n"
                                  "  </trk>\r\n"
                                  "</gpx>\r\n"},
        {"two points; empty texts; the third repeats the second; escaping",
         "2009/07/05 08:03:09 & more",
         {Point{"2009-07-05T08:03:09Z", "121.5", "-24.123456", "12.5", "30",
                "Speed: 30 <fast> & 'ok'"},
          Point{"2009-07-05T08:03:10Z", "-0.000001", "", "", "", ""}, std::nullopt},
         std::string(kGpxStart) +
             "  <trk>\r\n"
             "    <name>2009/07/05 08:03:09 &amp; more</name>\r\n"
             "    <trkseg>\r\n"
             "      <trkpt lat=\"-24.123456\" lon=\"121.5\">\r\n"
             "        <ele>12.5</ele>\r\n"
             "        <time>2009-07-05T08:03:09Z</time>\r\n"
             "        <desc>Speed: 30 &lt;fast&gt; &amp; &apos;ok&apos;</desc>\r\n"
             "        <speed>30</speed>\r\n"
             "      </trkpt>\r\n"
             "      <trkpt lat=\"\" lon=\"-0.000001\">\r\n"
             "        <ele/>\r\n"
             "        <time>2009-07-05T08:03:10Z</time>\r\n"
             "        <desc/>\r\n"
             "        <speed/>\r\n"
             "      </trkpt>\r\n"
             "      <trkpt lat=\"\" lon=\"-0.000001\">\r\n"
             "        <ele/>\r\n"
             "        <time>2009-07-05T08:03:10Z</time>\r\n"
             "        <desc/>\r\n"
             "        <speed/>\r\n"
             "      </trkpt>\r\n"
             "    </trkseg>\r\n"
             "  </trk>\r\n"
             "</gpx>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new writer built from its own track name, so points from one case never
        // reach the next.
        writers_test::expectDocument<TGPX>([&] { return std::make_unique<TGPX>(c.trackName); },
                                           [&](TGPX& gpx) { feed(gpx, c.points); }, c.expected);
    }
}

TEST(GpxWriter, PropertiesStartEmptyAndKeepTheirValues) {
    TGPX gpx("t");
    EXPECT_EQ(gpx.trkTime, "");
    EXPECT_EQ(gpx.trkLongitude, "");
    EXPECT_EQ(gpx.trkLatitude, "");
    EXPECT_EQ(gpx.trkAltitude, "");
    EXPECT_EQ(gpx.trkSpeed, "");
    EXPECT_EQ(gpx.trkDesc, "");
    // A property keeps its value after AddTrackPoint, and feed's nullopt entries depend on that.
    gpx.trkDesc = "d";
    gpx.AddTrackPoint();
    EXPECT_EQ(gpx.trkDesc, "d");
}

TEST(GpxWriter, TextsAreCutTo255Characters) {
    // 300 two-byte characters: the cut keeps 255 whole characters.
    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += "\xC3\xA9";
    TGPX gpx(longText);
    gpx.trkDesc = longText;
    // The cut happens when the property is assigned, before any point is added.
    EXPECT_EQ(gpx.trkDesc.size(), 510u);
    gpx.trkLatitude = std::string(256, '1');
    // 256 one-byte characters lose only the last one.
    EXPECT_EQ(gpx.trkLatitude, std::string(255, '1'));
    gpx.AddTrackPoint();
    const std::string text = gpx.saveToString();
    // The constructor's name is cut the same way; the closing tag must follow the first 510 bytes
    // directly.
    EXPECT_NE(text.find("<name>" + longText.substr(0, 510) + "</name>"), std::string::npos);
    EXPECT_NE(text.find("<desc>" + longText.substr(0, 510) + "</desc>"), std::string::npos);
}
