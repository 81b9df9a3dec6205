/*
 * Builds the parameters dialog: a fixed-size tool window with a time-offset combo and a unit
 * combo, each beside a painted picture, plus an OK button. Each time it is shown, it reloads the
 * hints of its combos and image boxes from the system default language's file. Callers preset the
 * choice with selectTimeOffset and selectUnit and read it back with timeOffset and unit. Those
 * four methods depend on the combos' item texts and order set up in the constructor.
 */
#include "FormDownloadParams.h"

#include "ImageBox.h"
#include "LanguageApply.h"
#include "LanguageId.h"
#include "NumberText.h"

#include <QComboBox>
#include <QPainter>
#include <QPushButton>

namespace corvanta {

// Stays null until it is assigned elsewhere; nothing in this file sets it.
TFrmParameters* FrmParameters = nullptr;

namespace {

// The dialog's two small pictures: a clock face for the time offset, a ruler for the unit.
QPixmap clockPicture()
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 90, 160), 2));
    p.setBrush(QColor(235, 242, 252));
    p.drawEllipse(QRectF(2, 2, 20, 20));
    // Two hands start at the centre (12, 12): one points six pixels straight up, the other toward
    // the lower right.
    p.drawLine(QPointF(12, 12), QPointF(12, 6));
    p.drawLine(QPointF(12, 12), QPointF(16, 14));
    return pixmap;
}

QPixmap rulerPicture()
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(120, 80, 20), 1));
    p.setBrush(QColor(245, 215, 120));
    p.drawRect(QRect(1, 8, 21, 8));
    // Ticks fall at x = 4, 7, 10, 13, 16 and 19. Because the step is 3, their parity alternates,
    // so the ticks alternate long (even x, down to 13) and short (odd x, down to 11).
    for (int x = 4; x < 22; x += 3)
        p.drawLine(x, 8, x, x % 2 ? 11 : 13);
    return pixmap;
}

} // namespace

TFrmParameters::TFrmParameters(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName("FrmParameters");
    setWindowTitle("Parameters");
    setFixedSize(192, 96);

    ImageDayLightSaving = new ImageBox(this);
    ImageDayLightSaving->setObjectName("ImageDayLightSaving");
    ImageDayLightSaving->setPixmap(clockPicture());
    ImageDayLightSaving->setToolTip("Daylight Saving time");
    ImageDayLightSaving->setGeometry(8, 8, 24, 24);

    ComboBoxDaylightSaving = new QComboBox(this);
    ComboBoxDaylightSaving->setObjectName("ComboBoxDaylightSaving");
    ComboBoxDaylightSaving->setToolTip("Daylight Saving");
    // Offsets run from 12 down to -12, with the half hours 3.5 and -3.5, and end with an empty
    // item. selectTimeOffset matches against these exact texts, and timeOffset reads the empty
    // item as 0.0.
    ComboBoxDaylightSaving->addItems(
        {"12", "11", "10", "9",    "8",  "7",  "6",  "5",  "4",  "3.5", "3",   "2",   "1",   "0",
         "-1", "-2", "-3", "-3.5", "-4", "-5", "-6", "-7", "-8", "-9",  "-10", "-11", "-12", ""});
    // Starts with no item chosen, so timeOffset gives 0.0 until something is selected.
    ComboBoxDaylightSaving->setCurrentIndex(-1);
    ComboBoxDaylightSaving->setGeometry(40, 8, 144, 24);

    ImageUnit = new ImageBox(this);
    ImageUnit->setObjectName("ImageUnit");
    ImageUnit->setPixmap(rulerPicture());
    ImageUnit->setToolTip("Unit");
    ImageUnit->setGeometry(8, 36, 24, 24);

    ComboBoxUnit = new QComboBox(this);
    ComboBoxUnit->setObjectName("ComboBoxUnit");
    ComboBoxUnit->setToolTip("Unit");
    ComboBoxUnit->addItems({"Metric", "Imperial System", "Nautical"});
    // Metric, index 0, is the initial unit; the item order here defines unit numbers 0 to 2.
    ComboBoxUnit->setCurrentIndex(0);
    ComboBoxUnit->setGeometry(40, 36, 144, 24);

    sBitBtn1 = new QPushButton("OK", this);
    sBitBtn1->setObjectName("sBitBtn1");
    sBitBtn1->setGeometry(112, 66, 72, 24);
    // The dialog's answer is never asked: closing it by any way goes on with the download.
    connect(sBitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmParameters::showEvent(QShowEvent* event)
{
    // FormShow runs after the base class's show handling, so the hints are reapplied on every
    // showing, not only the first.
    QDialog::showEvent(event);
    FormShow();
}

void TFrmParameters::FormShow()
{
    LoadLanguageHints();
}

void TFrmParameters::LoadLanguageHints()
{
    // Only combo and image box hints are applied. A missing language file leaves the built-in tool
    // tips in place, and the returned flag is ignored.
    loadLanguageHints(this, systemDefaultLanguageId());
}

double TFrmParameters::timeOffset() const
{
    bool ok = false;
    // The combo text is parsed as a number: "3.5" gives 3.5, while the empty item or no selection
    // fails the parse and yields 0.0.
    const double hours = ComboBoxDaylightSaving->currentText().toDouble(&ok);
    return ok ? hours : 0.0;
}

int32_t TFrmParameters::unit() const
{
    // The row is the unit number directly, and -1 when no item is current.
    return ComboBoxUnit->currentIndex();
}

void TFrmParameters::selectTimeOffset(double hours)
{
    // Adding 0.0 turns -0.0 into +0.0, so the search is for "0" rather than a negative zero. An
    // offset with no matching item, such as 5.5, makes findText return -1, which clears the
    // selection.
    ComboBoxDaylightSaving->setCurrentIndex(
        ComboBoxDaylightSaving->findText(QString::fromStdString(floatToStr(hours + 0.0))));
}

void TFrmParameters::selectUnit(int32_t unit)
{
    // An out-of-range unit, such as 3, selects -1, leaving no item chosen.
    ComboBoxUnit->setCurrentIndex(unit >= 0 && unit < ComboBoxUnit->count() ? unit : -1);
}

} // namespace corvanta
