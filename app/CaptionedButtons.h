#pragma once
// Glyph buttons that may take a caption from the translation file, and the rows that hold them.
// A caption is shown whole: the button grows, never the caption shrinks.
#include <QPushButton>
#include <QScrollArea>

class QHBoxLayout;

namespace corvanta {

// Where a caption stands: beside the glyph, or on a line of its own under it, which keeps a row
// of captioned buttons about as narrow as its captions.
enum class CaptionPlace { Beside, Under };

class GlyphButton : public QPushButton {
    Q_OBJECT
public:
    // designSize: the size without a caption, and the height it keeps with one.
    GlyphButton(QSize designSize, QWidget* parent = nullptr,
                CaptionPlace place = CaptionPlace::Beside);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool captionUnder() const { return m_place == CaptionPlace::Under && !text().isEmpty(); }
    // What the style needs for the glyph and the caption where it stands.
    QSize captionedSize() const;

    QSize m_designSize;
    CaptionPlace m_place;
};

// A row of buttons that scrolls sideways when their captions make it wider than its place, so
// that no button is squeezed below what its caption needs. Buttons then lose some height for the
// scroll bar, down to what their glyph and caption need.
class ButtonRow : public QScrollArea {
    Q_OBJECT
public:
    explicit ButtonRow(QWidget* parent = nullptr);
    QHBoxLayout* row() const { return m_row; }

    // As high as the buttons are designed; at least as high as they need beside a scroll bar.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QHBoxLayout* m_row;
};

} // namespace corvanta
