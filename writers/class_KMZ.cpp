/*
 * Builds the KML text of a KMZ archive. The constructor writes the fixed head: the name with
 * ".kmz", the styles and the Tracks folder. A call of AddPlacemark with SeqNo "1" then opens a
 * journey folder with a Points folder and writes "Start". Later calls add intermediate points, and
 * a Stop call writes "Stop" and, unless IsLandMark is set, the Path placemark. Each point
 * placemark is streamed out at once and appends its coordinate line to m_path, which the Path
 * placemark carries.
 */
#include "class_KMZ.h"

#include "KmlHead.h"

namespace corvanta {
namespace {

// The "icon" element that the "StyleMap" carries as its own raw text (147 characters).
constexpr std::string_view kStyleMapText =
    "\r<icon xlink:href=\"root://icons/bitmap-4.png?x=128&amp;y=0&amp;w=32&amp;h=32\">\r"
    "  root://icons/bitmap-4.png?x=128&amp;y=0&amp;w=32&amp;h=32\r</icon>\r";
static_assert(kStyleMapText.size() == 147);

bool keptInName(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == '~';
}

} // namespace

std::string TKMZ::percentEncodeName(std::string_view name) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (const char ch : name) {
        // Through unsigned char, c >> 4 stays within 0 to 15, and bytes of 128 or more fail
        // keptInName, so each byte of a UTF-8 character is encoded on its own: the byte 0xC3 gives
        // "%C3" and a space gives "%20".
        const auto c = static_cast<unsigned char>(ch);
        if (keptInName(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

TKMZ::TKMZ(std::string_view name)
    : XmlDocument("kml") {
    ResetValues();
    XmlNode* document = kml::beginDocument(*this);
    // The name is cut before ".kmz" is appended, so the suffix is always kept and the whole name
    // can reach 259 characters.
    std::string documentName(cutToChars(name));
    documentName += ".kmz";
    SetChildText(document, "name", documentName);
    SetChildText(document, "visibility", "1");

    XmlNode* styleMap = AddChildElement(document, "StyleMap");
    SetAttributeText(styleMap, "id", "track");
    // Raw text goes in unescaped, which is why the icon address already writes its ampersands as
    // "&amp;".
    SetRawText(styleMap, kStyleMapText);
    XmlNode* pair = AddChildElement(styleMap, "Pair");
    SetChildText(pair, "key", "normal");
    SetChildText(pair, "styleUrl", "#SpeedStamp0");
    pair = AddChildElement(styleMap, "Pair");
    SetChildText(pair, "key", "highlight");
    SetChildText(pair, "styleUrl", "#SpeedStamp1");

    for (int i = 0; i < 2; ++i) {
        XmlNode* style = AddChildElement(document, "Style");
        SetAttributeText(style, "id", i == 0 ? "SpeedStamp0" : "SpeedStamp1");
        XmlNode* icon = AddChildElement(AddChildElement(style, "IconStyle"), "Icon");
        SetChildText(icon, "href", kTrackIcon);
        XmlNode* labelStyle = AddChildElement(style, "LabelStyle");
        if (i == 0)
            SetChildText(labelStyle, "scale", "0");
    }

    kml::addLineStyle(*this, document);
    m_tracks = kml::addTracksFolder(*this, document);
}

void TKMZ::ResetValues() {
    SeqNo.clear();
    Name.clear();
    Description.clear();
    PicName.clear();
    Heading.clear();
    Range.clear();
    Tilt.clear();
    Latitude.clear();
    Longitude.clear();
    Altitude.clear();
    withPic = false;
    Speed = 0;
    Stop = false;
    TimeStamp.clear();
    StartName.clear();
    OmitKMZPoint = false;
    PathGenerated = false;
    IsLandMark = false;
    m_path.clear();
}

void TKMZ::AddPlacemark() {
    // Only the exact text "1" opens a journey; "01" or " 1" does not.
    const bool first = SeqNo == "1";
    if (first) { // step A
        m_journey = AddChildElement(m_tracks, "Folder");
        SetChildText(m_journey, "visibility", "1");
        SetChildText(m_journey, "name", StartName);
        m_points = AddChildElement(m_journey, "Folder");
        SetChildText(m_points, "visibility", "1");
        SetChildText(m_points, "name", "Points");
        addPointPlacemark("Start", false, PointKind::StartStop);
    }
    // m_points is set only by step A, so every call before the first SeqNo "1" adds nothing.
    if (!m_points)
        return;
    // The first point is already "Start" and a Stop point becomes "Stop" below, so neither also
    // gets an intermediate placemark.
    if (!first && !Stop) // step B
        addPointPlacemark(Name, true, PointKind::Intermediate);
    // With SeqNo "1" and Stop both set, one call writes Start, Stop and a Path of two identical
    // coordinate lines; for landmarks PathGenerated stays false, so each Stop call adds another
    // "Stop".
    if (Stop && !PathGenerated) { // step C
        addPointPlacemark("Stop", false, PointKind::StartStop);
        if (!IsLandMark) {
            addPathPlacemark();
            PathGenerated = true;
        }
    }
}

void TKMZ::addPointPlacemark(std::string_view name, bool withVisibility, PointKind kind) {
    // A fresh placemark whose children all have distinct names, complete when made and never
    // changed later (later placemarks are appended after it): written out at once, as
    // AddChildElement, SetChildText, SetRawText and SetElementText would make it.
    ElementWriter placemark = streamElement(m_points, "Placemark");
    placemark.leaf("name", name);
    if (withVisibility)
        placemark.leaf("visibility", withPic ? "1" : "0");
    if (withPic) {
        // The percent-encoded name holds no quote, "]" or ">", so it cannot end the src attribute
        // or the CDATA block.
        m_scratch.assign("<![CDATA[<br/><table width='400'><tr><td></td></tr><tr><td><img src='");
        m_scratch.append(percentEncodeName(PicName));
        m_scratch.append("' width='400'></td></tr></table>]]>");
        placemark.rawLeaf("description", m_scratch);
    }
    placemark.open("Style");
    placemark.open("IconStyle");
    placemark.open("Icon");
    if (withPic) {
        placemark.leaf("href", kCameraIcon);
    } else {
        const bool startStop = kind == PointKind::StartStop;
        placemark.leaf("href", "root://icons/palette-2.png");
        placemark.leaf("x", startStop ? "160" : "224");
        placemark.leaf("y", startStop ? "224" : "192");
        placemark.leaf("w", "32");
        placemark.leaf("h", "32");
    }
    placemark.close();
    placemark.close();
    placemark.close();
    placemark.leaf("styleUrl", "#track");
    placemark.open("Point");
    placemark.leaf("extrude", "1");
    m_scratch.assign(Longitude.view());
    m_scratch += ',';
    m_scratch.append(Latitude.view());
    m_scratch += ',';
    m_scratch.append(Altitude.view());
    placemark.leaf("coordinates", m_scratch);
    placemark.close();
    placemark.open("TimeInstant");
    placemark.leaf("timePosition", TimeStamp);
    placemark.end();
    m_path.put(m_scratch);
    m_path.put('\r');
}

void TKMZ::addPathPlacemark() {
    XmlNode* placemark = AddChildElement(m_journey, "Placemark");
    // styleUrl is added before name and given its text afterwards, so it stays the placemark's
    // first child.
    XmlNode* styleUrl = AddChildElement(placemark, "styleUrl");
    SetChildText(placemark, "name", "Path");
    SetElementText(styleUrl, "#lineStyle");
    XmlNode* lineString =
        AddChildElement(AddChildElement(placemark, "MultiGeometry"), "LineString");
    SetChildText(lineString, "coordinates", m_path.view());
    // Not committed: a later intermediate point still goes into the "Points" folder before it.
}

} // namespace corvanta
