#pragma once
// Puts the translation file's captions and hints on a window's controls, found by objectName.
#include "IniFile.h"
#include "LanguageTexts.h"

#include <cstdint>

class QWidget;

namespace corvanta {

enum class TranslatedKinds {
    All, // labels, check boxes, buttons, group boxes, combo boxes, date pickers, images
    HintsOfCombosAndImages, // the parameters dialog
};

// Each control of owner whose kind is translated takes the "Translations" entry named after it
// plus ".Caption" or ".Hint"; an absent or empty entry leaves the text as it is. Windows owned by
// owner (dialogs) and their controls are left alone.
void applyTranslations(QWidget* owner, const IniFile& file, TranslatedKinds kinds);

// The main window's loader: its controls and the message texts. False when there is no file;
// then nothing changes.
bool loadLanguageFile(QWidget* window, uint16_t languageId, MessageTexts& texts);
// The parameters dialog's loader: the hints of its combo boxes and images.
bool loadLanguageHints(QWidget* dialog, uint16_t languageId);

} // namespace corvanta
