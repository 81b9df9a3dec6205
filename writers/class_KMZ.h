#pragma once
// TKMZ: the KML document that the KMZ archive carries: a fixed head (styles and a
// "Tracks" folder) and, grown by AddPlacemark, one journey folder with a "Points" folder of
// Start, intermediate and Stop placemarks, and a "Path" placemark through every point.
//
// The photograph's name goes into the description's image address percent-encoded (every byte of
// its UTF-8 outside A-Z, a-z, 0-9, ".", "_", "-" and "~"), so no name can break or inject markup;
// the archive keeps the file under that name, which the address resolves to.
#include "OutputBuffer.h"
#include "ShortString.h"
#include "XmlDocument.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace corvanta {

class TKMZ : public XmlDocument {
public:
    // The document's name is the argument (cut to 255 characters) followed by ".kmz".
    explicit TKMZ(std::string_view name);

    ShortString SeqNo;       // exactly "1" opens the journey
    ShortString Name;        // name of an intermediate placemark
    ShortString Description; // cleared, never used
    std::string PicName;     // the photograph's entry name beside the document in the archive
    ShortString Heading;     // cleared, never used
    ShortString Range;       // cleared, never used
    ShortString Tilt;        // cleared, never used
    ShortString Latitude;
    ShortString Longitude;
    ShortString Altitude;
    bool withPic = false; // the point carries a photograph the archive holds
    std::int32_t Speed = 0;
    bool Stop = false; // the last point of the export
    ShortString TimeStamp;
    ShortString StartName;      // name of the journey folder
    bool OmitKMZPoint = false;  // cleared, never used
    bool PathGenerated = false; // set by AddPlacemark once the "Path" placemark is written
    bool IsLandMark = false;    // landmark records: no "Path" placemark

    // Adds the placemarks of the current point: the journey and "Start" when SeqNo is "1", an
    // intermediate point, "Stop" and the "Path" (unless landmarks). A call before
    // the first one with SeqNo "1" has no journey to write into and adds nothing.
    void AddPlacemark();

    // The path text gathered so far: "lon,lat,alt" and a carriage return per point placemark.
    std::string_view pathText() const { return m_path.view(); }

    // The map vendor's icon server.
    static constexpr std::string_view kTrackIcon =
        "http://maps.google.com/mapfiles/kml/pal4/icon15.png";
    static constexpr std::string_view kCameraIcon =
        "http://maps.google.com/mapfiles/kml/shapes/camera.png";

    // Every byte outside A-Z, a-z, 0-9, ".", "_", "-", "~" as "%" and two upper-case
    // hexadecimal digits.
    static std::string percentEncodeName(std::string_view name);

private:
    enum class PointKind { StartStop, Intermediate };

    void ResetValues();
    void addPointPlacemark(std::string_view name, bool withVisibility, PointKind kind);
    void addPathPlacemark();

    OutputBuffer m_path;
    std::string m_scratch;
    XmlNode* m_tracks = nullptr;
    XmlNode* m_journey = nullptr;
    XmlNode* m_points = nullptr;
};

} // namespace corvanta
