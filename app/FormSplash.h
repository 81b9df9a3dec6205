#pragma once
// The window shown while the program starts: our picture, borderless, centred on the screen.
#include <QPixmap>
#include <QWidget>

class QLabel;

namespace corvanta {

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);

    QLabel* Image1;

    static constexpr int kPictureWidth = 615;
    static constexpr int kPictureHeight = 308;
    // The program's own start-up picture, drawn rather than shipped.
    static QPixmap picture();
};

extern TSplashForm* SplashForm;

} // namespace corvanta
