/*
 * Writes a KML head into an XmlDocument. beginDocument must run before anything is written out,
 * because layout and encoding cannot change after the declaration. It returns the Document
 * element, to which addLineStyle and addTracksFolder append their children.
 */
#include "KmlHead.h"

namespace corvanta::kml {

XmlNode* beginDocument(XmlDocument& doc) {
    doc.SetDeclaredEncoding("UTF-8");
    doc.setLayoutMode(0);
    XmlNode* document = doc.AddChildElement(doc.RootElement(), "Document");
    doc.SetAttributeText(document, "xmlns:xlink", "http://www.w3.org/1999/xlink");
    return document;
}

void addLineStyle(XmlDocument& doc, XmlNode* document) {
    XmlNode* style = doc.AddChildElement(document, "Style");
    doc.SetAttributeText(style, "id", "lineStyle");
    XmlNode* lineStyle = doc.AddChildElement(style, "LineStyle");
    doc.SetChildText(lineStyle, "colorMode", "random");
    doc.SetChildText(lineStyle, "width", "4");
}

XmlNode* addTracksFolder(XmlDocument& doc, XmlNode* document) {
    XmlNode* folder = doc.AddChildElement(document, "Folder");
    doc.SetChildText(folder, "name", "Tracks");
    doc.SetChildText(folder, "visibility", "1");
    return folder;
}

} // namespace corvanta::kml
