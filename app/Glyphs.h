#pragma once
// The main window's pictures, drawn rather than shipped: toolbar glyphs, the journey tree's
// images and the filter button's two states.
#include <QIcon>
#include <QPixmap>
#include <QVector>

namespace corvanta {

enum class Glyph {
    Download,
    OpenFile,
    SaveFile,
    POI,
    KMZ,
    Golf,
    DeleteLog,
    GPSData,
    GMap,
    Speed,
    Altitude,
    Summary,
    // The photo panel's commands.
    PhotoManualMapping,
    PhotoSingleMapping,
    PhotoDeleteSingleMapping,
    PhotoMapping,
    PhotoDeleteAllMapping,
    PhotoOpenFolder,
    Landmark,
};

QIcon glyphIcon(Glyph glyph);
// Images 0 to 5: root, modes 1 to 4, journeys; 32 by 32 pixels.
QVector<QIcon> treeImages();
// Image 0: the filter is off; 1: it is on.
QVector<QIcon> filteringImages();
// A small picture for the filter panel's and photo panel's image boxes.
QPixmap smallPicture(const QColor& colour);

} // namespace corvanta
