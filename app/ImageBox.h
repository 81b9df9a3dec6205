#pragma once
// A picture with a hint: the kind of control the translation file gives a hint, never a caption.
#include <QLabel>

namespace corvanta {

class ImageBox : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

} // namespace corvanta
