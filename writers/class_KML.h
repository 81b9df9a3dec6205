#pragma once
// TKML: a KML document that shows the exported points as one line, the "Path" placemark of the
// folder "Tracks". The coordinates are gathered as the points come in; the point
// fed with LastRecord set also writes the placemark.
#include "DateTime.h"
#include "OutputBuffer.h"
#include "ShortString.h"
#include "XmlDocument.h"

#include <string>
#include <string_view>

namespace corvanta {

class TKML : public XmlDocument {
public:
    // The document's name is cut to 255 characters.
    explicit TKML(std::string_view name);

    ShortString Latitude;  // second value of the point's tuple
    ShortString Longitude; // first value
    ShortString Altitude;  // third value
    bool LastRecord = false;
    // Kept, never written.
    TDateTime GPSDateTime = 0;
    ShortString Speed;
    ShortString NS;
    ShortString WE;

    // Appends "Longitude,Latitude,Altitude" and a carriage return to the coordinate text; with
    // LastRecord set also appends the "Path" placemark holding the whole coordinate text.
    void AddPoint();

    // The coordinate text gathered so far.
    std::string_view coordinates() const { return m_coordinates.view(); }

private:
    void ResetValues();

    OutputBuffer m_coordinates;
    XmlNode* m_folder = nullptr;
};

} // namespace corvanta
