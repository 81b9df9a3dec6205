#pragma once
// The pieces of the document head that the KML file and the KMZ document share.
#include "XmlDocument.h"

namespace corvanta::kml {

// Readable layout, UTF-8, and the "Document" element with the XLink namespace.
XmlNode* beginDocument(XmlDocument& doc);
// "Style" with id "lineStyle": a line of random colour and width 4, used by the "Path".
void addLineStyle(XmlDocument& doc, XmlNode* document);
// The "Tracks" folder, visible.
XmlNode* addTracksFolder(XmlDocument& doc, XmlNode* document);

} // namespace corvanta::kml
