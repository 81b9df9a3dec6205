/*
 * Builds a frameless splash window whose only content is a label showing a picture painted in
 * code. The window takes exactly the picture's size and is centred on the primary screen's
 * available area. The picture is a sky gradient with faint hill contours, a winding track with
 * evenly spaced dots, and the program's title and subtitle.
 */
#include "FormSplash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace corvanta {

// Stays null until it is assigned elsewhere.
TSplashForm* SplashForm = nullptr;

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName("SplashForm");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setPixmap(picture());
    Image1->setGeometry(0, 0, kPictureWidth, kPictureHeight);
    setFixedSize(kPictureWidth, kPictureHeight);

    // Moves the window so its centre meets the centre of the screen's available area. Without a
    // primary screen, the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QPixmap TSplashForm::picture()
{
    // The pixmap is not cleared first; the gradient fill just below covers every pixel.
    QPixmap pixmap(kPictureWidth, kPictureHeight);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, kPictureHeight);
    sky.setColorAt(0.0, QColor(22, 58, 96));
    sky.setColorAt(1.0, QColor(58, 128, 160));
    p.fillRect(pixmap.rect(), sky);

    // Contour lines of a hill, and a track with its fixes winding over it.
    p.setPen(QPen(QColor(255, 255, 255, 40), 1.5));
    // Six concentric ellipses around (460, 190); each ring adds 26 pixels to the horizontal radius
    // and 16 to the vertical.
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPointF(460, 190), 40.0 + i * 26, 24.0 + i * 16);
    QPainterPath track(QPointF(40, 270));
    track.cubicTo(140, 180, 220, 300, 320, 210);
    track.cubicTo(400, 140, 470, 250, 570, 110);
    p.setPen(QPen(QColor(255, 196, 60), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(track);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    // Steps of 0.125 are exact in binary, so t reaches 1.0 and nine dots are drawn, from the
    // track's start to its end.
    for (qreal t = 0.0; t <= 1.0; t += 0.125)
        p.drawEllipse(track.pointAtPercent(t), 4.5, 4.5);

    p.setPen(Qt::white);
    QFont title("Sans", 40, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(40, 40, 540, 70), Qt::AlignLeft | Qt::AlignVCenter, "Corvanta");
    QFont sub("Sans", 14);
    p.setFont(sub);
    p.drawText(QRect(44, 110, 540, 30), Qt::AlignLeft | Qt::AlignVCenter,
               "GPS track logger companion");
    return pixmap;
}

} // namespace corvanta
