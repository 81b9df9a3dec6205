#pragma once
// Glyph buttons that may take a caption from the translation file, and the rows that hold them.
// A caption stands beside the glyph and is shown whole: the button grows, never the caption
// shrinks.
#include <QPushButton>
#include <QScrollArea>

class QHBoxLayout;

namespace corvanta {

class GlyphButton : public QPushButton {
    Q_OBJECT
public:
    // designSize: the size without a caption, and the height it keeps with one.
    GlyphButton(QSize designSize, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSize m_designSize;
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
