#pragma once
// The parameters dialog asked before each download: the time offset handed to the logger and
// the unit it delivers in. It keeps the last choice between downloads.
#include <QDialog>
#include <cstdint>

class QComboBox;
class QPushButton;

namespace corvanta {

class ImageBox;

class TFrmParameters : public QDialog {
    Q_OBJECT
public:
    explicit TFrmParameters(QWidget* parent = nullptr);

    ImageBox* ImageDayLightSaving;
    ImageBox* ImageUnit;
    QComboBox* ComboBoxDaylightSaving;
    QComboBox* ComboBoxUnit;
    QPushButton* sBitBtn1;

    void FormShow();
    void LoadLanguageHints();

    // The chosen offset in hours; 0.0 for the empty item or any text that is not a number.
    double timeOffset() const;
    // 0 metric, 1 imperial, 2 nautical; -1 when none is chosen.
    int32_t unit() const;
    // Selects the item written as the offset's shortest text; none when no item is.
    void selectTimeOffset(double hours);
    // Selects the unit's item; none when it is outside 0 to 2.
    void selectUnit(int32_t unit);

protected:
    void showEvent(QShowEvent* event) override;
};

extern TFrmParameters* FrmParameters;

} // namespace corvanta
