#pragma once
// TGPX: a GPX 1.1 document of one track of one segment, one track point per AddTrackPoint
// The caller sets the six properties of a point, calls AddTrackPoint, and saves
// the document at the end (SaveDocumentToFile, or streamTo before the first point and finish
// after the last).
#include "ShortString.h"
#include "XmlDocument.h"

#include <string_view>

namespace corvanta {

class TGPX : public XmlDocument {
public:
    // The track name is cut to 255 characters.
    explicit TGPX(std::string_view trackName);

    // Texts of the next track point, kept from one point to the next.
    ShortString trkTime;      // text of "time"
    ShortString trkLongitude; // attribute "lon"
    ShortString trkLatitude;  // attribute "lat"
    ShortString trkAltitude;  // text of "ele"
    ShortString trkSpeed;     // text of "speed"
    ShortString trkDesc;      // text of "desc"

    // Appends a "trkpt" made of the current property values to "trkseg". The point is complete
    // when this returns and is written out at once (see XmlDocument::streamElement).
    void AddTrackPoint();
    // The same point from texts given here (each cut as a property would cut it); the
    // properties keep their values.
    void AddTrackPoint(std::string_view latitude, std::string_view longitude,
                       std::string_view altitude, std::string_view time, std::string_view desc,
                       std::string_view speed);

    static constexpr std::string_view kCreator = "Quillon";

private:
    void ResetValues();
    void putLeaf(OutputBuffer& out, std::string_view name, std::string_view text) const;

    std::string m_pointIndent, m_childIndent; // blanks before "trkpt" and before its children

    XmlNode* m_track = nullptr;
    XmlNode* m_segment = nullptr;
};

} // namespace corvanta
