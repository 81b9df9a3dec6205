/*
 * TGPX writes a GPX track document. The constructor switches to the readable layout, sets the root
 * attributes and builds "trk" with its "name" and one empty "trkseg". Each AddTrackPoint then
 * writes a complete "trkpt" straight into the document's output buffer, between beginRawElement
 * and endRawElement, so points never become nodes. The trkseg node therefore stays open for as
 * long as points keep coming.
 */
#include "class_GPX.h"

namespace corvanta {

TGPX::TGPX(std::string_view trackName)
    : XmlDocument("gpx") {
    ResetValues();
    SetDeclaredEncoding("UTF-8");
    // Layout 0 must be set before any point, because the first point sizes its cached indents from
    // indentWidth().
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
    // "trk" has no children yet, so this appends "name" with the escaped, cut track name.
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
        // Texts within ShortString::kMaxChars pass as they are, so point texts are cut as a
        // property would cut them.
        return text.size() <= ShortString::kMaxChars ? text
                                                     : cutToChars(text, ShortString::kMaxChars);
    };
    // A new "trkpt" with its attributes and four fresh children, complete at once: its text is
    // written straight to the output, byte for byte what an ElementWriter describing it (or
    // AddChildElement, SetAttributeText and SetChildText) would give.
    if (m_pointIndent.empty()) {
        // Depths are gpx 0, trk 1, trkseg 2, so with two blanks per depth "trkpt" gets 6 blanks
        // and its children 8.
        m_pointIndent.assign(static_cast<std::size_t>(m_segment->depth() + 1) * indentWidth(), ' ');
        m_childIndent.assign(m_pointIndent.size() + indentWidth(), ' ');
    }
    // Writes out whatever precedes the new point under trkseg and returns the buffer that takes
    // the point's text.
    OutputBuffer& out = beginRawElement(m_segment, "trkpt");
    out.put(m_pointIndent);
    out.put("<trkpt lat=\"");
    out.putEscaped(cut(latitude));
    out.put("\" lon=\"");
    out.putEscaped(cut(longitude));
    out.put("\">");
    out.put(eol());
    putLeaf(out, "ele", cut(altitude));
    putLeaf(out, "time", cut(time));
    putLeaf(out, "desc", cut(desc));
    putLeaf(out, "speed", cut(speed));
    out.put(m_pointIndent);
    out.put("</trkpt>");
    out.put(eol());
    endRawElement();
}

void TGPX::putLeaf(OutputBuffer& out, std::string_view name, std::string_view text) const
{
    out.put(m_childIndent);
    // An empty text gives the short form, for example "<ele/>".
    putLeafElement(out, name, text, true);
    out.put(eol());
}

} // namespace corvanta
