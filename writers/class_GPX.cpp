#include "class_GPX.h"

namespace corvanta {

TGPX::TGPX(std::string_view trackName)
    : XmlDocument("gpx") {
    ResetValues();
    SetDeclaredEncoding("UTF-8");
    setLayoutMode(0);
    XmlNode* root = RootElement();
    SetAttributeText(root, "version", "1.1");
    SetAttributeText(root, "creator", kCreator);
    SetAttributeText(root, "xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    SetAttributeText(root, "xmlns", "http://www.topografix.com/GPX/1/1");
    SetAttributeText(root, "xsi:schemaLocation",
                     "http://www.topografix.com/GPX/1/1 "
                     "http://www.topografix.com/GPX/1/1/gpx.xsd "
                     "http://www.topografix.com/GPX/gpx_overlay/0/3 "
                     "http://www.topografix.com/GPX/gpx_overlay/0/3/gpx_overlay.xsd "
                     "http://www.topografix.com/GPX/gpx_modified/0/1 "
                     "http://www.topografix.com/GPX/gpx_modified/0/1/gpx_modified.xsd");
    m_track = AddChildElement(root, "trk");
    SetChildText(m_track, "name", cutToChars(trackName));
    m_segment = AddChildElement(m_track, "trkseg");
}

void TGPX::ResetValues() {
    trkTime.clear();
    trkLongitude.clear();
    trkLatitude.clear();
    trkAltitude.clear();
    trkSpeed.clear();
    trkDesc.clear();
}

void TGPX::AddTrackPoint() {
    // A new "trkpt" with its attributes and four fresh children, complete at once: written out
    // directly, as AddChildElement, SetAttributeText and SetChildText would make it.
    ElementWriter point = streamElement(m_segment, "trkpt");
    point.attribute("lat", trkLatitude);
    point.attribute("lon", trkLongitude);
    point.leaf("ele", trkAltitude);
    point.leaf("time", trkTime);
    point.leaf("desc", trkDesc);
    point.leaf("speed", trkSpeed);
    point.end();
}

} // namespace corvanta
