#include "PolylineScript.h"

namespace corvanta {

// The page hands over the track's points already parsed from "gmap.gpx"; the map service's own
// line overlay draws them as they are, so nothing needs encoding or simplifying here.
const std::string_view kPolylineEncoderScript =
    R"js(// Draws a track as one line through its points.
function PolylineEncoder() {
}

PolylineEncoder.prototype.dpEncodeToGPolyline = function (points, color, weight, opacity) {
  return new GPolyline(points, color, weight, opacity);
};
)js";

} // namespace corvanta
