/*
 * Applies the "Translations" section of a language file to a window's controls. Each widget is
 * found by its object name, as in "name.Caption" and "name.Hint". translateChildren walks the
 * widget tree depth first, stopping at child windows. translateControl chooses by widget type
 * which texts may change, and the hints-only mode limits it to image boxes and combos.
 * loadLanguageFile also reads the message texts; loadLanguageHints does not.
 */
#include "LanguageApply.h"

#include "ImageBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace corvanta {
namespace {

class Translator {
public:
    Translator(const IniFile& file, const QString& name)
        : m_file(file)
        , m_name(name)
    {
    }

    // The control's current text is the default, so a missing key leaves it unchanged, and so does
    // a key whose value is empty.
    template <typename Get, typename Set> void apply(const char* suffix, Get get, Set set) const
    {
        const QString value = m_file.readString("Translations", m_name + suffix, get());
        if (!value.isEmpty())
            set(value);
    }
    void hint(QWidget* w) const
    {
        apply(
            ".Hint", [w] { return w->toolTip(); }, [w](const QString& v) { w->setToolTip(v); });
    }

private:
    const IniFile& m_file;
    QString m_name;
};

// Counts any other abstract button as a push button. Radio buttons match no branch in
// translateControl and are never translated.
bool isPushButton(QWidget* w)
{
    return qobject_cast<QAbstractButton*>(w) && !qobject_cast<QCheckBox*>(w) &&
           !qobject_cast<QRadioButton*>(w);
}

void translateControl(QWidget* w, const Translator& t, TranslatedKinds kinds)
{
    const bool all = kinds == TranslatedKinds::All;
    // ImageBox derives from QLabel, so it must be tested before the label branch or it would
    // receive a caption.
    if (qobject_cast<ImageBox*>(w)) {
        t.hint(w);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        t.hint(combo);
    } else if (!all) {
        return;
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        // A caption from the file is shown as written, never taken for markup.
        t.apply(
            ".Caption", [label] { return label->text(); },
            [label](const QString& v) {
                label->setTextFormat(Qt::PlainText);
                label->setText(v);
            });
    } else if (qobject_cast<QCheckBox*>(w)) {
        // Check boxes get a hint only; their caption is never replaced.
        t.hint(w);
    } else if (isPushButton(w)) {
        auto* button = static_cast<QAbstractButton*>(w);
        t.apply(
            ".Caption", [button] { return button->text(); },
            [button](const QString& v) { button->setText(v); });
        t.hint(button);
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        t.apply(
            ".Caption", [group] { return group->title(); },
            [group](const QString& v) { group->setTitle(v); });
    } else if (qobject_cast<QDateTimeEdit*>(w)) {
        t.hint(w);
    }
}

// The controls of parent's window, depth first. A child window (the parameters dialog, the golf
// window) has its own texts and its own loader, if any: neither it nor its controls are visited.
void translateChildren(QWidget* parent, const IniFile& file, TranslatedKinds kinds)
{
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        // An unnamed widget gets no texts, but its children are still visited.
        if (!w->objectName().isEmpty())
            translateControl(w, Translator(file, w->objectName()), kinds);
        translateChildren(w, file, kinds);
    }
}

} // namespace

void applyTranslations(QWidget* owner, const IniFile& file, TranslatedKinds kinds)
{
    translateChildren(owner, file, kinds);
}

bool loadLanguageFile(QWidget* window, uint16_t languageId, MessageTexts& texts)
{
    const auto file = openLanguageFile(languageId);
    // Without a language file, neither the window nor the message texts are touched.
    if (!file)
        return false;
    applyTranslations(window, *file, TranslatedKinds::All);
    texts.read(*file);
    return true;
}

bool loadLanguageHints(QWidget* dialog, uint16_t languageId)
{
    const auto file = openLanguageFile(languageId);
    if (!file)
        return false;
    // Only hints are applied here; no message texts are read.
    applyTranslations(dialog, *file, TranslatedKinds::HintsOfCombosAndImages);
    return true;
}

} // namespace corvanta
