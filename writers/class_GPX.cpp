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
    AddTrackPoint(trkLatitude, trkLongitude, trkAltitude, trkTime, trkDesc, trkSpeed);
}

void TGPX::AddTrackPoint(std::string_view latitude, std::string_view longitude,
                         std::string_view altitude, std::string_view time, std::string_view desc,
                         std::string_view speed)
{
    const auto cut = [](std::string_view text) {
        return text.size() <= ShortString::kMaxChars ? text
                                                     : cutToChars(text, ShortString::kMaxChars);
    };
    // A new "trkpt" with its attributes and four fresh children, complete at once: written out
    // directly, as AddChildElement, SetAttributeText and SetChildText would make it.
    ElementWriter point = streamElement(m_segment, "trkpt");
    point.attribute("lat", cut(latitude));
    point.attribute("lon", cut(longitude));
    point.leaf("ele", cut(altitude));
    point.leaf("time", cut(time));
    point.leaf("desc", cut(desc));
    point.leaf("speed", cut(speed));
    point.end();
}

} // namespace corvanta
