/*
 * Draws every icon as a rounded, coloured square with a white mark centred in it. lookOf gives
 * each toolbar glyph its colour and mark. The public functions render these badges at 32 pixels
 * for icons and 20 pixels for the unmarked small pictures. Nothing is cached, so each call paints
 * fresh pixmaps.
 */
#include "Glyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace corvanta {
namespace {

struct GlyphLook {
    QColor colour;
    const char* mark;
};

// A Glyph value without a case in this switch falls through to the grey question mark.
GlyphLook lookOf(Glyph glyph)
{
    switch (glyph) {
    case Glyph::Download:
        // Marks are narrow literals; glyphIcon decodes them with fromUtf8, so non-ASCII marks such
        // as this arrow must be stored as UTF-8.
        return {QColor(30, 120, 60), "\u2193"};
    case Glyph::OpenFile:
        return {QColor(200, 150, 30), "O"};
    case Glyph::SaveFile:
        return {QColor(40, 90, 170), "S"};
    case Glyph::POI:
        return {QColor(190, 40, 40), "P"};
    case Glyph::KMZ:
        return {QColor(20, 130, 150), "K"};
    case Glyph::Golf:
        return {QColor(60, 150, 40), "G"};
    case Glyph::DeleteLog:
        return {QColor(150, 30, 30), "X"};
    case Glyph::GPSData:
        return {QColor(90, 90, 90), "D"};
    case Glyph::GMap:
        return {QColor(50, 110, 200), "M"};
    case Glyph::Speed:
        return {QColor(210, 90, 20), "V"};
    case Glyph::Altitude:
        return {QColor(120, 70, 160), "A"};
    case Glyph::Summary:
        return {QColor(70, 70, 130), "\u03a3"};
    case Glyph::PhotoManualMapping:
        return {QColor(150, 60, 150), "W"}; // to the chosen waypoint
    case Glyph::PhotoSingleMapping:
        return {QColor(40, 130, 110), "1"};
    case Glyph::PhotoDeleteSingleMapping:
        return {QColor(200, 100, 40), "\u2212"};
    case Glyph::PhotoMapping:
        return {QColor(30, 110, 170), "\u21c9"}; // every photograph onto the track
    case Glyph::PhotoDeleteAllMapping:
        return {QColor(190, 50, 90), "\u2715"};
    case Glyph::PhotoOpenFolder:
        return {QColor(160, 110, 60), "F"};
    case Glyph::Landmark:
        return {QColor(170, 40, 120), "L"};
    }
    return {Qt::gray, "?"};
}

QPixmap badge(const QColor& colour, const QString& mark, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The border is the fill colour darkened, which keeps light badges visible against a light
    // background.
    p.setPen(QPen(colour.darker(140), 1.5));
    p.setBrush(colour);
    // For size 32, the square spans 1.5 to 30.5, so the 1.5-pixel pen stays inside the pixmap. The
    // corner radius is 6.4.
    p.drawRoundedRect(QRectF(1.5, 1.5, size - 3, size - 3), size / 5.0, size / 5.0);
    QFont font = p.font();
    font.setBold(true);
    // Integer arithmetic: 32 gives a 19-pixel mark, 20 gives 12.
    font.setPixelSize(size * 3 / 5);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, mark);
    return pixmap;
}

} // namespace

QIcon glyphIcon(Glyph glyph)
{
    const GlyphLook look = lookOf(glyph);
    return QIcon(badge(look.colour, QString::fromUtf8(look.mark), 32));
}

QVector<QIcon> treeImages()
{
    // Order is root, modes 1 to 4, then journeys, matching the indexes the tree's image callback
    // returns.
    return {
        QIcon(badge(QColor(90, 90, 90), "*", 32)),   QIcon(badge(QColor(40, 90, 170), "1", 32)),
        QIcon(badge(QColor(200, 120, 30), "2", 32)), QIcon(badge(QColor(30, 130, 60), "3", 32)),
        QIcon(badge(QColor(170, 40, 40), "4", 32)),  QIcon(badge(QColor(20, 130, 150), "J", 32))};
}

QVector<QIcon> filteringImages()
{
    // Grey for index 0 (filter off), green for index 1 (filter on).
    return {QIcon(badge(QColor(150, 150, 150), "F", 32)),
            QIcon(badge(QColor(30, 150, 60), "F", 32))};
}

QPixmap smallPicture(const QColor& colour)
{
    // An empty mark gives a plain coloured 20-pixel square.
    return badge(colour, QString(), 20);
}

} // namespace corvanta
