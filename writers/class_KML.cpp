#include "class_KML.h"

#include "KmlHead.h"

namespace corvanta {

TKML::TKML(std::string_view name)
    : XmlDocument("kml") {
    ResetValues();
    XmlNode* document = kml::beginDocument(*this);
    SetChildText(document, "name", cutToChars(name));
    SetChildText(document, "visibility", "1");
    kml::addLineStyle(*this, document);
    m_folder = kml::addTracksFolder(*this, document);
}

void TKML::ResetValues() {
    Altitude.clear();
    Latitude.clear();
    Longitude.clear();
    LastRecord = false;
}

void TKML::AddPoint() {
    m_coordinates.put(Longitude.view());
    m_coordinates.put(',');
    m_coordinates.put(Latitude.view());
    m_coordinates.put(',');
    m_coordinates.put(Altitude.view());
    m_coordinates.put('\r');
    if (!LastRecord)
        return;
    // The path placemark: "styleUrl" (appended, then given its text), "name" (SetChildText),
    // "MultiGeometry" > "LineString" > "coordinates" (SetChildText). Nothing changes it once
    // made and a later one is appended after it, so it is written out at once.
    ElementWriter placemark = streamElement(m_folder, "Placemark");
    placemark.leaf("styleUrl", "#lineStyle");
    placemark.leaf("name", "Path");
    placemark.open("MultiGeometry");
    placemark.open("LineString");
    placemark.leaf("coordinates", m_coordinates.view());
    placemark.end();
}

} // namespace corvanta
