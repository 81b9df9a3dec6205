// What the panels show the eye: the glyph buttons and the selected thumbnail, from pictures of
// the real window drawn offscreen.
#include "CaptionedButtons.h"
#include "MainWindowFixture.h"
#include "PhotoThumbnails.h"

#include <QImage>
#include <QListWidget>
#include <QMap>
#include <algorithm>
#include <cmath>

namespace corvanta::test {
namespace {

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double luminance(QRgb rgb)
{
    auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An area's background (its most frequent colour) and the colour that stands out most against
// it, which is the text's when the area holds text.
struct AreaColours {
    QRgb background = 0, text = 0;
    double contrast = 1;
};

AreaColours areaColours(const QImage& image, const QRect& area)
{
    QMap<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    AreaColours colours;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most)
            std::tie(colours.background, most) = std::pair(it.key(), it.value());
    }
    colours.text = colours.background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (contrast(it.key(), colours.background) > colours.contrast) {
            colours.contrast = contrast(it.key(), colours.background);
            colours.text = it.key();
        }
    }
    return colours;
}

TEST_F(MainWindowTest, EachGlyphButtonShowsItsOwnPicture)
{
    start();
    const QList<GlyphButton*> buttons = FrmMain->findChildren<GlyphButton*>();
    ASSERT_GE(buttons.size(), 18); // the toolbar's twelve and the photo panel's six
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const QImage a = buttons[i]->icon().pixmap(32, 32).toImage();
        EXPECT_FALSE(a.isNull()) << buttons[i]->objectName().toStdString();
        for (qsizetype j = i + 1; j < buttons.size(); ++j)
            EXPECT_NE(a, buttons[j]->icon().pixmap(32, 32).toImage())
                << buttons[i]->objectName().toStdString() << " and "
                << buttons[j]->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, SelectedThumbnailNameIsReadable)
{
    start();
    const QString photos = m_dir.path() + "/photos";
    QDir().mkpath(photos);
    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(QColor(20, 120, 40));
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        ASSERT_TRUE(picture.save(photos + "/" + name));
    prompter_->files.push_back(photos + "/a.jpg");
    FrmMain->sPanel2->show(); // hidden in the design
    FrmMain->ButtonOpenPhoto->click();
    FrmMain->thumbnails().waitForThumbnails();
    QListWidget* view = FrmMain->ImageEnMView1;
    view->setCurrentRow(1);
    settle();

    const QImage shot = view->viewport()->grab().toImage();
    struct Case {
        int row;
        QPalette::ColorRole text;
    };
    for (const Case c : {Case{0, QPalette::Text}, Case{1, QPalette::HighlightedText}}) {
        SCOPED_TRACE(c.row);
        // The band under the picture that holds the name, inside the selection frame.
        const QRect item = view->visualItemRect(view->item(c.row));
        const int border = 4;
        const QRect band(item.left() + border, item.top() + border + PhotoThumbnails::kThumbSize,
                         item.width() - 2 * border,
                         item.height() - 2 * border - PhotoThumbnails::kThumbSize);
        ASSERT_GT(band.height(), 4);
        const AreaColours colours = areaColours(shot, band);
        // Text drawn smoothly reaches its colour only nearly.
        const QColor expected = view->palette().color(c.text);
        const QColor found(colours.text);
        EXPECT_LE(std::abs(found.red() - expected.red()) +
                      std::abs(found.green() - expected.green()) +
                      std::abs(found.blue() - expected.blue()),
                  48)
            << std::hex << colours.text << " for " << expected.rgb();
        EXPECT_GE(colours.contrast, 3.0)
            << "text " << std::hex << colours.text << " on " << colours.background;
    }
}

} // namespace
} // namespace corvanta::test
