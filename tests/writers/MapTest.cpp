/*
 * Checks TGMap, which builds a map web page in memory in three calls. WriteHeader starts the page
 * with a Start marker made from StartLatitude, StartLongitude and PointDateTime. Each
 * AddPhotoMarker adds a photo marker. WriteFooter adds an End marker from EndLatitude and
 * EndLongitude, the track-loading script, and a map div sized from its two arguments. WriteHeader
 * empties gmap.html in PageFolder, and the file gets the whole page only at WriteFooter. Tests
 * compare pageText, lineCount and the file, and also cover empty inputs, a failed create, and the
 * UrlEncode and FileUrl helpers.
 */
#include "class_MAP.h"

#include "DateTime.h"
#include "OutputFile.h"

#include "WriterTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace corvanta;

namespace {

// The 54 header lines for StartLatitude 25.03, StartLongitude 121.5 and PointDateTime
// 2009-05-12 14:03:22.
const char* const kHeader =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\r\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:v=\"urn:schemas-microsoft-com:vml\">\r\n"
    "<head>\r\n"
    "<meta http-equiv=\"content-type\" content=\"text/html ; charset=utf-8\"/>\r\n"
    "<title>Google Maps</title>\r\n"
    "<style type=\"text/css\">\r\n"
    "v\\:* {behavior:url(#default#VML);}\r\n"
    "</style>\r\n"
    "<script src=\"http://maps.google.com/maps?file=api&amp;v=2&amp;\" "
    "type=\"text/javascript\"></script>\r\n"
    "<script src=\"PolylineEncoder.js\" type=\"text/javascript\"></script>\r\n"
    "<script type=\"text/javascript\">\r\n"
    "function load()\r\n"
    "{\r\n"
    "var fitBound = new GLatLngBounds(new GLatLng(25.03,121.5), new GLatLng(25.03,121.5));\r\n"
    "var mapTypes;\r\n"
    "var fitZoom = 14;\r\n"
    "var mapZoom = 14;\r\n"
    "var mapBounds = null;\r\n"
    "\r\n"
    "var map = new GMap2(document.getElementById(\"map\"));\r\n"
    "map.addControl(new GLargeMapControl());\r\n"
    "map.addControl(new GMapTypeControl());\r\n"
    "map.addControl(new GScaleControl());\r\n"
    "map.addControl(new GOverviewMapControl());\r\n"
    "mapTypes = map.getMapTypes();\r\n"
    "mapZoom = map.getBoundsZoomLevel(fitBound);\r\n"
    "fitZoom = mapZoom;\r\n"
    "map.setCenter(new GLatLng(25.03,121.5), 13);\r\n"
    "mapBounds = map.getBounds();\r\n"
    "map.enableDoubleClickZoom();\r\n"
    "map.enableContinuousZoom();\r\n"
    "map.enableScrollWheelZoom();\r\n"
    "GEvent.addListener(map, 'infowindowclose', function () { bullonOn = false; curPOIID = 0; "
    "});\r\n"
    "\r\n"
    "var PhotoIcon = new GIcon();\r\n"
    "PhotoIcon.image = \"http://maps.google.com/mapfiles/kml/shapes/camera_maps.png\";\r\n"
    "PhotoIcon.shadow = \"http://maps.google.com/mapfiles/kml/shapes/camera_maps.shadow.png\";\r\n"
    "PhotoIcon.shadowSize = new GSize(22, 20);\r\n"
    "PhotoIcon.iconAnchor = new GPoint(6, 20);\r\n"
    "PhotoIcon.infoWindowAnchor = new GPoint(5, 1);\r\n"
    "var StartIcon = new GIcon();\r\n"
    "StartIcon.image = \"http://maps.google.com/mapfiles/kml/pushpin/blue-pushpin_maps.png\";\r\n"
    "StartIcon.shadow = "
    "\"http://maps.google.com/mapfiles/kml/pushpin/blue-pushpin_maps.shadow.png\";\r\n"
    "StartIcon.shadowSize = new GSize(22, 20);\r\n"
    "StartIcon.iconAnchor = new GPoint(6, 20);\r\n"
    "StartIcon.infoWindowAnchor = new GPoint(5, 1);\r\n"
    "var point = new GPoint(121.5,25.03);\r\n"
    "var marker1 = new GMarker(point,StartIcon);\r\n"
    "var html1 ='Start <br>DateTime: 2009/05/12 14:03:22<br>Longitude: 121.5<br>Latitude:  "
    "25.03';\r\n"
    "GEvent.addListener(marker1, \"click\", function() {\r\n"
    "marker1.openInfoWindowHtml(html1);\r\n"
    "});\r\n"
    "map.addOverlay(marker1);\r\n"
    "\r\n";

// Table 3 from its line 9 on, for a browser of 439 by 207 pixels.
const char* const kFooterTail =
    "var polylineEncoder = new PolylineEncoder();\r\n"
    "var request = GXmlHttp.create();\r\n"
    "request.open(\"GET\", \"gmap.gpx\", true);\r\n"
    "request.onreadystatechange = function()\r\n"
    "{\r\n"
    "if(request.readyState == 4)\r\n"
    "{\r\n"
    "xmlDoc = GXml.parse(request.responseText);\r\n"
    "var trks = xmlDoc.documentElement.getElementsByTagName(\"trk\");\r\n"
    "for (i = 0; i<trks.length; i++)\r\n"
    "{\r\n"
    "var trkPoints = trks[i].getElementsByTagName(\"trkpt\");\r\n"
    "var points = new Array(0);\r\n"
    "for (j = 0; j<trkPoints.length; j++)\r\n"
    "{\r\n"
    "points[j] = new GLatLng(parseFloat(trkPoints[j].getAttribute(\"lat\")),\r\n"
    "parseFloat(trkPoints[j].getAttribute(\"lon\")));\r\n"
    "}\r\n"
    "// Encode!\r\n"
    "polyline = polylineEncoder.dpEncodeToGPolyline(points,\"#0000ff\",6,0.6);\r\n"
    "map.addOverlay(polyline);\r\n"
    "}\r\n"
    "}\r\n"
    "}\r\n"
    "request.send(null);\r\n"
    "\r\n"
    "}\r\n"
    "</script>\r\n"
    "</head>\r\n"
    "<body onload=\"load()\" onunload=\"GUnload()\">\r\n"
    "<div id=\"map\" style=\"width: 419px; height: 187px\"></div>\r\n"
    "</body>\r\n"
    "</html>\r\n";

// number becomes MarkerNumber, which names the script variables, as in PhotoIcon7, marker7 and
// html7. photoPath is turned into a file address in the marker's image.
struct Marker {
    int number;
    const char* lon;
    const char* lat;
    const char* photoPath;
};

struct MapCase {
    const char* what;
    std::vector<Marker> markers;
    // The photo marker lines and table 3's lines 1 to 8.
    std::string middle;
    // Expected lineCount: 54 header lines, 10 per photo marker and 41 for the footer, so two
    // photos give 54 + 20 + 41 = 115.
    std::size_t lines;
};

// Every marker uses this one moment, so each DateTime on the page reads 2009/05/12 14:03:22 in the
// year/month/day order the writer uses.
TDateTime pointTime() {
    return encodeDateTime(2009, 5, 12, 14, 3, 22);
}

// The order matters: WriteHeader must come first because it starts the page and the file, each
// AddPhotoMarker reads the Point properties set just before it, and WriteFooter reads the End
// coordinates.
void writePage(TGMap& map, const std::string& folder, const std::vector<Marker>& markers) {
    map.PageFolder = folder;
    map.StartLatitude = "25.03";
    map.StartLongitude = "121.5";
    // The Start marker's DateTime comes from PointDateTime, so it has to be set before the header
    // is written.
    map.PointDateTime = pointTime();
    map.WriteHeader();
    for (const auto& m : markers) {
        map.PointLatitude = m.lat;
        map.PointLongitude = m.lon;
        map.PointDateTime = pointTime();
        map.MarkerNumber = m.number;
        map.PhotoPath = m.photoPath;
        map.AddPhotoMarker();
    }
    // These are read only by WriteFooter for the End marker.
    map.EndLatitude = "25.04";
    map.EndLongitude = "121.6";
    // A browser of 439 by 207 gives a div of 419 by 187: both sides lose 20 pixels.
    map.WriteFooter(439, 207);
}

} // namespace

// The End marker takes whatever MarkerNumber holds: 0 on a new writer, or 12 after the photos, so
// marker12 is declared a second time. In the page's photo addresses, '-' and '_' are encoded as
// %2D and %5F.
TEST(MapPage, Pages) {
    const MapCase cases[] = {
        {"no photograph: 54 + 41 lines; the End marker takes MarkerNumber 0",
         {},
         "var point = new GPoint(121.6,25.04);\r\n"
         "var marker0 = new GMarker(point, StartIcon);\r\n"
         "var html0='End <br>DateTime: 2009/05/12 14:03:22<br>Longitude: 121.6<br>Latitude:  "
         "25.04';\r\n"
         "GEvent.addListener(marker0, \"click\", function() {\r\n"
         "marker0.openInfoWindowHtml(html0);\r\n"
         "});\r\n"
         "map.addOverlay(marker0);\r\n"
         "\r\n",
         95},
        {"two photographs; the End marker repeats the last marker's names",
         {{7, "121.5", "25.03", "/home/u/Work Data/TempPhoto/7.jpg"},
          {12, "-0.5", "-25", "TempPhoto/x-y_1.jpg"}},
         "var PhotoIcon7= new GIcon(PhotoIcon);\r\n"
         "\r\n"
         "var point = new GPoint(121.5,25.03);\r\n"
         "var marker7 = new GMarker(point,PhotoIcon7);\r\n"
         "var html7='Photo <br><img src=\"file:///home/u/Work%20Data/TempPhoto/7.jpg\" "
         "height=240 width=320><br>DateTime: 2009/05/12 14:03:22<br>Longitude: "
         "121.5<br>Latitude:  25.03';\r\n"
         "GEvent.addListener(marker7, \"click\", function() {\r\n"
         "marker7.openInfoWindowHtml(html7);\r\n"
         "});\r\n"
         "map.addOverlay(marker7);\r\n"
         "\r\n"
         "var PhotoIcon12= new GIcon(PhotoIcon);\r\n"
         "\r\n"
         "var point = new GPoint(-0.5,-25);\r\n"
         "var marker12 = new GMarker(point,PhotoIcon12);\r\n"
         "var html12='Photo <br><img src=\"file:///TempPhoto/x%2Dy%5F1.jpg\" height=240 "
         "width=320><br>DateTime: 2009/05/12 14:03:22<br>Longitude: -0.5<br>Latitude:  "
         "-25';\r\n"
         "GEvent.addListener(marker12, \"click\", function() {\r\n"
         "marker12.openInfoWindowHtml(html12);\r\n"
         "});\r\n"
         "map.addOverlay(marker12);\r\n"
         "\r\n"
         "var point = new GPoint(121.6,25.04);\r\n"
         "var marker12 = new GMarker(point, StartIcon);\r\n"
         "var html12='End <br>DateTime: 2009/05/12 14:03:22<br>Longitude: 121.6<br>Latitude:  "
         "25.04';\r\n"
         "GEvent.addListener(marker12, \"click\", function() {\r\n"
         "marker12.openInfoWindowHtml(html12);\r\n"
         "});\r\n"
         "map.addOverlay(marker12);\r\n"
         "\r\n",
         115},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes into its own temporary folder, so no gmap.html is left over from an
        // earlier case.
        writers_test::TempDir dir;
        TGMap map;
        writePage(map, dir.path(), c.markers);
        const std::string expected = std::string(kHeader) + c.middle + kFooterTail;
        EXPECT_EQ(map.pageText(), expected);
        EXPECT_EQ(map.lineCount(), c.lines);
        // After WriteFooter the file holds exactly the text kept in memory.
        EXPECT_EQ(writers_test::readFile(dir.file("gmap.html")), expected);
    }
}

TEST(MapPage, FileIsEmptyBetweenHeaderAndFooter) {
    writers_test::TempDir dir;
    // Old content proves that WriteHeader empties an existing file rather than leaving it as it
    // was.
    std::ofstream(dir.file("gmap.html")) << "old page";
    TGMap map;
    map.PageFolder = dir.path();
    map.WriteHeader();
    EXPECT_EQ(map.lineCount(), 54u);
    EXPECT_EQ(writers_test::readFile(dir.file("gmap.html")), "");
    // A marker with no properties set still adds its 10 lines.
    map.AddPhotoMarker();
    EXPECT_EQ(map.lineCount(), 64u);
    EXPECT_EQ(writers_test::readFile(dir.file("gmap.html")), "");
    map.WriteFooter(100, 100);
    EXPECT_EQ(map.lineCount(), 105u);
    EXPECT_EQ(writers_test::readFile(dir.file("gmap.html")), map.pageText());
    // Writing again starts over.
    map.WriteHeader();
    // WriteHeader resets the line count to the 54 header lines, dropping the earlier marker, so
    // the second footer ends at 95.
    EXPECT_EQ(map.lineCount(), 54u);
    map.WriteFooter(100, 100);
    EXPECT_EQ(map.lineCount(), 95u);
}

TEST(MapPage, EmptyTextsAndOddNumbers) {
    writers_test::TempDir dir;
    TGMap map;
    map.PageFolder = dir.path();
    // Nothing but PageFolder is set before this call, so every start text is empty.
    map.WriteHeader(); // empty start texts
    map.MarkerNumber = -3;
    map.AddPhotoMarker();
    map.WriteFooter(15, 15);
    const std::string& page = map.pageText();
    EXPECT_NE(page.find("\r\nvar point = new GPoint(,);\r\n"), std::string::npos);
    EXPECT_NE(page.find("\r\nmap.setCenter(new GLatLng(,), 13);\r\n"), std::string::npos);
    // A PointDateTime never set is formatted as 1899/12/30 00:00:00.
    EXPECT_NE(page.find("DateTime: 1899/12/30 00:00:00<br>"), std::string::npos);
    // A negative MarkerNumber is written as it is, minus sign included, into the variable names.
    EXPECT_NE(page.find("\r\nvar PhotoIcon-3= new GIcon(PhotoIcon);\r\n"), std::string::npos);
    EXPECT_NE(page.find("<img src=\"file:///\" height=240"), std::string::npos);
    // The 20-pixel reduction has no lower limit: 15 by 15 gives -5px on both sides.
    EXPECT_NE(page.find("\r\n<div id=\"map\" style=\"width: -5px; height: -5px\"></div>\r\n"),
              std::string::npos);
}

TEST(MapPage, SaveErrorNamesThePage) {
    writers_test::TempDir dir;
    TGMap map;
    // PageFolder names a folder that doesn't exist, so creating gmap.html inside it fails.
    map.PageFolder = dir.file("missing");
    try {
        map.WriteHeader();
        ADD_FAILURE() << "no error";
    } catch (const FileCreateError& e) {
        // The message quotes the full page path and ends with the system's error text.
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + dir.file("missing/gmap.html") +
                                             "\". No such file or directory");
    }
    // When the create fails, no header lines are counted.
    EXPECT_EQ(map.lineCount(), 0u);
}

TEST(MapPage, UrlEncode) {
    struct Case {
        const char* text;
        bool blankAsPlus;
        const char* encoded;
    } cases[] = {
        {"", false, ""},
        {"C:\\My Files\\x-y", false, "C:/My%20Files/x%2Dy"},
        {"C:\\My Files\\x-y", true, "C:/My+Files/x%2Dy"},
        {"/home/u/a b/IMG_1.JPG", false, "/home/u/a%20b/IMG%5F1.JPG"},
        {"a~'%\"#?&=+,;", false, "a%7E%27%25%22%23%3F%26%3D%2B%2C%3B"},
        {"caf\xC3\xA9\t\x7F", false, "caf%C3%A9%09%7F"},
        {"AZaz09.:", false, "AZaz09.:"},
    };
    // Backslashes become '/', and a blank becomes %20, or '+' when blankAsPlus is set. Letters,
    // digits, '.', ':' and '/' are kept. Every other byte is written as %XX in uppercase hex,
    // including '-', '_', '~', tab, 0x7F and each byte of a multi-byte UTF-8 character.
    for (const auto& c : cases)
        EXPECT_EQ(TGMap::UrlEncode(c.text, c.blankAsPlus), c.encoded) << c.text;
}

TEST(MapPage, FileUrl) {
    EXPECT_EQ(TGMap::FileUrl("/home/u/Work Data/7.jpg"), "file:///home/u/Work%20Data/7.jpg");
    EXPECT_EQ(TGMap::FileUrl("C:\\Work Data\\TempPhoto\\7.jpg"),
              "file:///C:/Work%20Data/TempPhoto/7.jpg");
    EXPECT_EQ(TGMap::FileUrl(""), "file:///");
}
