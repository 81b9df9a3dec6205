/*
 * Builds the map page in memory as CR LF lines added through addLine, and writes it whole to
 * pageFileName(). WriteHeader comes first: it empties the page and the line count, saves the empty
 * page, then adds the head, the map set-up and the Start marker numbered 1. Each AddPhotoMarker
 * adds one camera marker numbered MarkerNumber. WriteFooter adds the End marker, the script that
 * draws the track from gmap.gpx and the body, then saves the page again.
 */
#include "class_MAP.h"

#include "OutputFile.h"

namespace corvanta {
namespace {

std::string decimal(std::int64_t value) {
    return std::to_string(value);
}

} // namespace

// Pieces are joined with nothing between them; each call adds one CR LF line and counts it, which
// keeps lineCount equal to the line counts the header states.
void TGMap::addLine(std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces)
        m_page.append(piece);
    m_page.append("\r\n");
    ++m_lineCount;
}

// A marker's info window opens on a click; then the marker goes on the map and an empty line
// follows.
void TGMap::addClickAndOverlay(std::string_view n) {
    // n must be the number used when the marker and html variables were declared.
    addLine({"GEvent.addListener(marker", n, ", \"click\", function() {"});
    addLine({"marker", n, ".openInfoWindowHtml(html", n, ");"});
    addLine({"});"});
    addLine({"map.addOverlay(marker", n, ");"});
    addLine({""});
}

void TGMap::savePage() const {
    // Through a temporary file: a failed save leaves the previous page whole.
    writeWholeFile(pageFileName(), m_page);
}

void TGMap::WriteHeader() {
    // The page on disk is emptied before any header line is added, so a run that stops before
    // WriteFooter leaves an empty page rather than an earlier one.
    m_page.clear();
    m_lineCount = 0;
    savePage();

    const std::string host(kMapHost);
    // The Start window shows PointDateTime, so it must hold the start time when the header is
    // written.
    const std::string t = formatLogDateTime(PointDateTime);
    // Coordinates go into the script unquoted, so they must be plain numbers: "52.5" is one
    // argument, while "52,5" would become two.
    const std::string_view sLat = StartLatitude, sLon = StartLongitude;
    addLine({"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
             "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"});
    addLine({"<html xmlns=\"http://www.w3.org/1999/xhtml\" "
             "xmlns:v=\"urn:schemas-microsoft-com:vml\">"});
    addLine({"<head>"});
    addLine({"<meta http-equiv=\"content-type\" content=\"text/html ; charset=utf-8\"/>"});
    addLine({"<title>Google Maps</title>"});
    addLine({"<style type=\"text/css\">"});
    addLine({"v\\:* {behavior:url(#default#VML);}"});
    addLine({"</style>"});
    addLine({"<script src=\"", host,
             "/maps?file=api&amp;v=2&amp;\" type=\"text/javascript\">"
             "</script>"});
    addLine({"<script src=\"PolylineEncoder.js\" type=\"text/javascript\"></script>"});
    addLine({"<script type=\"text/javascript\">"});
    addLine({"function load()"});
    addLine({"{"});
    addLine({"var fitBound = new GLatLngBounds(new GLatLng(", sLat, ",", sLon, "), new GLatLng(",
             sLat, ",", sLon, "));"});
    addLine({"var mapTypes;"});
    addLine({"var fitZoom = 14;"});
    addLine({"var mapZoom = 14;"});
    addLine({"var mapBounds = null;"});
    addLine({""});
    addLine({"var map = new GMap2(document.getElementById(\"map\"));"});
    addLine({"map.addControl(new GLargeMapControl());"});
    addLine({"map.addControl(new GMapTypeControl());"});
    addLine({"map.addControl(new GScaleControl());"});
    addLine({"map.addControl(new GOverviewMapControl());"});
    addLine({"mapTypes = map.getMapTypes();"});
    addLine({"mapZoom = map.getBoundsZoomLevel(fitBound);"});
    addLine({"fitZoom = mapZoom;"});
    addLine({"map.setCenter(new GLatLng(", sLat, ",", sLon, "), 13);"});
    addLine({"mapBounds = map.getBounds();"});
    addLine({"map.enableDoubleClickZoom();"});
    addLine({"map.enableContinuousZoom();"});
    addLine({"map.enableScrollWheelZoom();"});
    addLine({"GEvent.addListener(map, 'infowindowclose', function () { bullonOn = false; "
             "curPOIID = 0; });"});
    addLine({""});
    addLine({"var PhotoIcon = new GIcon();"});
    addLine({"PhotoIcon.image = \"", host, "/mapfiles/kml/shapes/camera_maps.png\";"});
    addLine({"PhotoIcon.shadow = \"", host, "/mapfiles/kml/shapes/camera_maps.shadow.png\";"});
    addLine({"PhotoIcon.shadowSize = new GSize(22, 20);"});
    addLine({"PhotoIcon.iconAnchor = new GPoint(6, 20);"});
    addLine({"PhotoIcon.infoWindowAnchor = new GPoint(5, 1);"});
    addLine({"var StartIcon = new GIcon();"});
    addLine({"StartIcon.image = \"", host, "/mapfiles/kml/pushpin/blue-pushpin_maps.png\";"});
    addLine(
        {"StartIcon.shadow = \"", host, "/mapfiles/kml/pushpin/blue-pushpin_maps.shadow.png\";"});
    addLine({"StartIcon.shadowSize = new GSize(22, 20);"});
    addLine({"StartIcon.iconAnchor = new GPoint(6, 20);"});
    addLine({"StartIcon.infoWindowAnchor = new GPoint(5, 1);"});
    // GPoint takes x then y, so longitude comes first here, the reverse of GLatLng.
    addLine({"var point = new GPoint(", sLon, ",", sLat, ");"});
    // The Start marker always takes number 1; later markers take MarkerNumber, so 2 gives marker2
    // and html2.
    addLine({"var marker1 = new GMarker(point,StartIcon);"});
    addLine({"var html1 ='Start <br>DateTime: ", t, "<br>Longitude: ", sLon,
             "<br>Latitude:  ", sLat, "';"});
    addLine({"GEvent.addListener(marker1, \"click\", function() {"});
    addLine({"marker1.openInfoWindowHtml(html1);"});
    addLine({"});"});
    addLine({"map.addOverlay(marker1);"});
    addLine({""});
}

void TGMap::AddPhotoMarker() {
    // MarkerNumber is only read, never advanced, so the caller sets it before each call.
    const std::string n = decimal(MarkerNumber);
    const std::string t = formatLogDateTime(PointDateTime);
    const std::string url = FileUrl(PhotoPath);
    const std::string_view lat = PointLatitude, lon = PointLongitude;
    addLine({"var PhotoIcon", n, "= new GIcon(PhotoIcon);"});
    addLine({""});
    addLine({"var point = new GPoint(", lon, ",", lat, ");"});
    addLine({"var marker", n, " = new GMarker(point,PhotoIcon", n, ");"});
    addLine({"var html", n, "='Photo <br><img src=\"", url,
             "\" height=240 width=320><br>DateTime: ", t, "<br>Longitude: ", lon,
             "<br>Latitude:  ", lat, "';"});
    addClickAndOverlay(n);
}

void TGMap::WriteFooter(std::int32_t Width, std::int32_t Height) {
    const std::string n = decimal(MarkerNumber);
    const std::string t = formatLogDateTime(PointDateTime);
    // Widened before subtracting, so no Width overflows; 800 by 600 gives a 780 by 580 pixel map.
    const std::string w = decimal(static_cast<std::int64_t>(Width) - 20);
    const std::string h = decimal(static_cast<std::int64_t>(Height) - 20);
    const std::string_view lat = EndLatitude, lon = EndLongitude;
    addLine({"var point = new GPoint(", lon, ",", lat, ");"});
    addLine({"var marker", n, " = new GMarker(point, StartIcon);"});
    addLine({"var html", n, "='End <br>DateTime: ", t, "<br>Longitude: ", lon,
             "<br>Latitude:  ", lat, "';"});
    addClickAndOverlay(n);
    addLine({"var polylineEncoder = new PolylineEncoder();"});
    addLine({"var request = GXmlHttp.create();"});
    // The address is relative, so gmap.gpx must sit beside the page; the request is asynchronous
    // and the track appears only once it completes.
    addLine({"request.open(\"GET\", \"gmap.gpx\", true);"});
    addLine({"request.onreadystatechange = function()"});
    addLine({"{"});
    addLine({"if(request.readyState == 4)"});
    addLine({"{"});
    addLine({"xmlDoc = GXml.parse(request.responseText);"});
    addLine({"var trks = xmlDoc.documentElement.getElementsByTagName(\"trk\");"});
    addLine({"for (i = 0; i<trks.length; i++)"});
    addLine({"{"});
    addLine({"var trkPoints = trks[i].getElementsByTagName(\"trkpt\");"});
    addLine({"var points = new Array(0);"});
    addLine({"for (j = 0; j<trkPoints.length; j++)"});
    addLine({"{"});
    // The lat and lon attributes of each trkpt become one point, in file order, and each trk gets
    // its own polyline.
    addLine({"points[j] = new GLatLng(parseFloat(trkPoints[j].getAttribute(\"lat\")),"});
    addLine({"parseFloat(trkPoints[j].getAttribute(\"lon\")));"});
    addLine({"}"});
    addLine({"// Encode!"});
    addLine({"polyline = polylineEncoder.dpEncodeToGPolyline(points,\"#0000ff\",6,0.6);"});
    addLine({"map.addOverlay(polyline);"});
    addLine({"}"});
    addLine({"}"});
    addLine({"}"});
    addLine({"request.send(null);"});
    addLine({""});
    addLine({"}"});
    addLine({"</script>"});
    addLine({"</head>"});
    addLine({"<body onload=\"load()\" onunload=\"GUnload()\">"});
    addLine({"<div id=\"map\" style=\"width: ", w, "px; height: ", h, "px\"></div>"});
    addLine({"</body>"});
    addLine({"</html>"});
    savePage();
}

std::string TGMap::FileUrl(std::string_view path) {
    const std::string encoded = UrlEncode(path, false);
    return (encoded.starts_with('/') ? "file://" : "file:///") + encoded;
}

std::string TGMap::UrlEncode(std::string_view Text, bool BlankAsPlus) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(Text.size());
    for (const char ch : Text) {
        const auto c = static_cast<unsigned char>(ch);
        // Unlike percentEncodeName, "_", "-" and "~" are encoded here while ":" and "/" stay, so
        // "a_b" gives "a%5Fb".
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
            c == '.' || c == ':' || c == '/') {
            out += ch;
        } else if (c == '\\') {
            out += '/';
        } else if (c == ' ') {
            out.append(BlankAsPlus ? "+" : "%20");
        } else {
            // Bytes of 128 or more always take this branch, one "%XX" per byte.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace corvanta
