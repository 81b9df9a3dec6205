/*
 * Tests how translation files reach the program's widgets, how message boxes show their text, how
 * the main window and the parameters dialog load their language files, and the design of the
 * parameters dialog and the splash window. SampleWindow holds one named control of each kind with
 * default captions and tooltips, so the single text kTranslations shows, control by control, what
 * is replaced and what is kept. lookAtMessageBox drives a modal message box from a timer so a test
 * can inspect and close it without user input.
 */
#include "CurrentFolder.h"
#include "FormDownloadParams.h"
#include "FormSplash.h"
#include "ImageBox.h"
#include "LanguageApply.h"
#include "LanguageFolderTest.h"
#include "LanguageId.h"
#include "Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace corvanta;

namespace {

// The object name is the key the translation file puts before ".Caption" or ".Hint"; the parent
// owns and deletes the widget.
template <typename W> W* add(QWidget* parent, const char* name, const QString& hint = {})
{
    auto* w = new W(parent);
    w->setObjectName(name);
    w->setToolTip(hint);
    return w;
}

// A window with one control of every kind the translation file knows, and some it does not.
struct SampleWindow {
    // Tooltips given here are what the cases expect where the file's hint is not taken, e.g.
    // "tree" for TreeView1 although the file says "never".
    SampleWindow()
    {
        auto* panel = add<QWidget>(&window, "sPanel3", "panel hint");
        add<QPushButton>(panel, "ButtonDownload", "Download");
        add<QToolButton>(panel, "ButtonGolf", "Golf");
        add<QLabel>(&window, "LabelMaxSpeed")->setText("Max Speed:");
        add<QLabel>(&window, "Label29")->setText(">=");
        // The picture lets the test check that a caption line for an image does not clear what it
        // shows.
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::red);
        add<ImageBox>(&window, "ImageTimeZone", "Time zone")->setPixmap(pixmap);
        add<QCheckBox>(&window, "CheckBoxEnableManualDownload")->setText("Manual");
        add<QGroupBox>(&window, "GroupBox1")->setTitle("Group");
        add<QComboBox>(&window, "ComboBoxTimeZone", "Time zone");
        add<QDateEdit>(&window, "DatePickerStart");
        add<QTreeView>(&window, "TreeView1", "tree");
    }
    // Controls with no caption, such as combo boxes, date edits, trees and plain panels, give "-",
    // so a case can tell "no caption" from an empty one; check boxes and both kinds of button are
    // QAbstractButton.
    QString text(const char* name) const
    {
        QWidget* w = window.findChild<QWidget*>(name);
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w))
            return g->title();
        return "-";
    }
    QString hint(const char* name) const { return window.findChild<QWidget*>(name)->toolTip(); }
    QWidget window;
};

// Besides the window's controls, the text names ComboBoxUnit and sBitBtn1 of the parameters
// dialog, holds a [Messages] entry, and gives LabelMaxSpeed an empty value, which the cases expect
// to leave "Max Speed:" in place.
const QByteArray kTranslations = "[Translations]\n"
                                 "ButtonDownload.Hint=Herunterladen\n"
                                 "ButtonGolf.Caption=Golf!\n"
                                 "LabelMaxSpeed.Caption=\n"
                                 "Label29.Caption=ab\n"
                                 "ImageTimeZone.Caption=no caption for a picture\n"
                                 "ImageTimeZone.Hint=Zeitzone\n"
                                 "CheckBoxEnableManualDownload.Caption=no caption\n"
                                 "CheckBoxEnableManualDownload.Hint=Von Hand\n"
                                 "GroupBox1.Caption=Gruppe\n"
                                 "ComboBoxTimeZone.Hint=Zone\n"
                                 "ComboBoxUnit.Hint=Einheit\n"
                                 "DatePickerStart.Hint=Beginn\n"
                                 "TreeView1.Hint=never\n"
                                 "sPanel3.Hint=never\n"
                                 "sBitBtn1.Caption=never\n"
                                 "[Messages]\n"
                                 "ModeSport=Golf\n";

TEST(TranslationApplyTest, EachKindOfControlTakesItsCaptionOrHint)
{
    SampleWindow s;
    applyTranslations(&s.window, IniFile::fromBytes(kTranslations, 1252), TranslatedKinds::All);
    struct Case {
        const char* name;
        QString text, hint;
    };
    // Traced from the text: ButtonDownload was made without a caption so its text stays empty,
    // ButtonGolf has no hint line and keeps "Golf", the caption lines for the image and the check
    // box are not taken, and the hints for TreeView1 and sPanel3 are not applied although listed.
    const Case cases[] = {
        {"ButtonDownload", "", "Herunterladen"},
        {"ButtonGolf", "Golf!", "Golf"},
        {"LabelMaxSpeed", "Max Speed:", ""},
        {"Label29", "ab", ""},
        {"ImageTimeZone", "", "Zeitzone"},
        {"CheckBoxEnableManualDownload", "Manual", "Von Hand"},
        {"GroupBox1", "Gruppe", ""},
        {"ComboBoxTimeZone", "-", "Zone"},
        {"DatePickerStart", "-", "Beginn"},
        {"TreeView1", "-", "tree"},
        {"sPanel3", "-", "panel hint"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.text(c.name), c.text) << c.name;
        EXPECT_EQ(s.hint(c.name), c.hint) << c.name;
    }
    // The ImageTimeZone.Caption line must leave the picture alone.
    EXPECT_FALSE(s.window.findChild<ImageBox*>("ImageTimeZone")->pixmap().isNull());
}

TEST(TranslationApplyTest, LabelCaptionIsShownAsWrittenNotAsMarkup)
{
    QWidget window;
    auto* label = add<QLabel>(&window, "LabelFrom");
    applyTranslations(
        &window, IniFile::fromBytes("[Translations]\nLabelFrom.Caption=<b>Von</b> <i>bis\n", 1252),
        TranslatedKinds::All);
    EXPECT_EQ(label->text(), "<b>Von</b> <i>bis");
    // Plain text format keeps QLabel from rendering the tags; comparing the text alone would not
    // show that.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// Runs `open`, which should show a message box and wait for its answer, and hands the box to
// `look` once it is up; the box is closed then, whatever `look` found. A modal window of another
// kind fails the test and is closed, and so does a box that never shows: the test ends instead
// of waiting for a click.
void lookAtMessageBox(const std::function<void()>& open,
                      const std::function<void(QMessageBox&)>& look)
{
    bool seen = false;
    QTimer poll;
    // open() blocks inside the modal's own event loop, and this timer fires from within it every
    // 10 ms until a modal widget appears.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        poll.stop();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen = true;
            look(*box);
            // Ending the box returns open() from its event loop; this runs even when look stopped
            // early on a failed ASSERT, which only returns from the lambda.
            box->done(QMessageBox::Ok);
        } else {
            ADD_FAILURE() << "a modal " << modal->metaObject()->className()
                          << " instead of a message box";
            // A QDialog is rejected so its exec() returns; any other modal widget is closed.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    poll.start(10);
    open();
    poll.stop();
    EXPECT_TRUE(seen) << "no message box was shown";
}

TEST(MessageBoxTest, TextNamingAFileIsShownAsWrittenNotAsMarkup)
{
    // A message often carries a file name or a translated text: markup in it is the user's data.
    const QString text = "<b>x</b>.kmz cannot be opened";
    lookAtMessageBox(
        [&] {
            Prompter::instance().message(nullptr, QMessageBox::Warning, "Corvanta", text,
                                         QMessageBox::Ok, QMessageBox::Ok);
        },
        [&](QMessageBox& box) {
            // qt_msgbox_label is the object name Qt gives the box's text label.
            const auto* label = box.findChild<QLabel*>("qt_msgbox_label");
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_EQ(label->text(), text);
        });
}

TEST_F(LanguageFolderTest, MainWindowLoaderReadsTheFileOfItsLanguage)
{
    SampleWindow s;
    MessageTexts texts = MessageTexts::defaults();
    texts.ModeGeneral = "kept";
    // No file for 1031 exists yet, so the load fails and leaves both the hints and the message
    // texts as they were.
    EXPECT_FALSE(loadLanguageFile(&s.window, 1031, texts));
    EXPECT_EQ(s.hint("ButtonDownload"), "Download");
    EXPECT_EQ(texts.ModeGeneral, "kept");

    writeFile("1031.lng", kTranslations);
    EXPECT_FALSE(loadLanguageFile(&s.window, 1033, texts));
    EXPECT_TRUE(loadLanguageFile(&s.window, 1031, texts));
    EXPECT_EQ(s.hint("ButtonDownload"), "Herunterladen");
    // The file has no ModeGeneral line, yet the hand-set value becomes "General": a load that
    // succeeds starts the message texts from their defaults.
    EXPECT_EQ(texts.ModeGeneral, "General");
    EXPECT_EQ(texts.ModeSport, "Golf");
}

TEST_F(LanguageFolderTest, MainWindowLoaderLeavesItsChildWindowsAlone)
{
    // The main window owns the parameters dialog and the golf window; the file names controls
    // of both, which the main window's loader must not reach.
    SampleWindow s;
    // Both are children of the window, so a recursive search by name from it would also reach
    // their Label29, ButtonGolf and ComboBoxUnit.
    auto* dialog = new TFrmParameters(&s.window);
    auto* golf = new QDialog(&s.window);
    auto* golfLabel = add<QLabel>(add<QWidget>(golf, "sPanel1"), "Label29");
    golfLabel->setText("Course");
    auto* golfButton = add<QPushButton>(golf, "ButtonGolf", "Golf");
    writeFile("1031.lng", kTranslations);
    MessageTexts texts = MessageTexts::defaults();
    ASSERT_TRUE(loadLanguageFile(&s.window, 1031, texts));

    EXPECT_EQ(s.text("Label29"), "ab"); // the window's own control
    EXPECT_EQ(dialog->sBitBtn1->text(), "OK");
    EXPECT_EQ(dialog->ComboBoxUnit->toolTip(), "Unit"); // the dialog's own loader sets it
    EXPECT_EQ(golfLabel->text(), "Course");
    // The button was made without a caption, and the file's ButtonGolf.Caption was not applied to
    // it.
    EXPECT_EQ(golfButton->text(), "");

    dialog->show(); // its own loader: hints of its combo boxes and images only
    EXPECT_EQ(dialog->ComboBoxUnit->toolTip(), "Einheit");
    EXPECT_EQ(dialog->sBitBtn1->text(), "OK");
}

TEST(ParametersDialogTest, DesignAsTheUserFindsIt)
{
    TFrmParameters dialog;
    EXPECT_EQ(dialog.windowTitle(), "Parameters");
    EXPECT_EQ(dialog.size(), QSize(192, 96));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::Tool));
    // The list ends with an empty item at index 27 and starts with nothing selected, in which case
    // timeOffset reads 0.
    ASSERT_EQ(dialog.ComboBoxDaylightSaving->count(), 28);
    EXPECT_EQ(dialog.ComboBoxDaylightSaving->itemText(9), "3.5");
    EXPECT_EQ(dialog.ComboBoxDaylightSaving->itemText(13), "0");
    EXPECT_EQ(dialog.ComboBoxDaylightSaving->itemText(17), "-3.5");
    EXPECT_EQ(dialog.ComboBoxDaylightSaving->itemText(26), "-12");
    EXPECT_EQ(dialog.ComboBoxDaylightSaving->itemText(27), "");
    EXPECT_EQ(dialog.ComboBoxDaylightSaving->currentIndex(), -1);
    EXPECT_EQ(dialog.timeOffset(), 0.0);
    EXPECT_EQ(dialog.ComboBoxUnit->count(), 3);
    EXPECT_EQ(dialog.ComboBoxUnit->itemText(1), "Imperial System");
    EXPECT_EQ(dialog.unit(), 0);
    EXPECT_EQ(dialog.sBitBtn1->text(), "OK");
    const std::map<QWidget*, QString> hints = {{dialog.ComboBoxDaylightSaving, "Daylight Saving"},
                                               {dialog.ComboBoxUnit, "Unit"},
                                               {dialog.ImageDayLightSaving, "Daylight Saving time"},
                                               {dialog.ImageUnit, "Unit"}};
    for (const auto& [w, hint] : hints)
        EXPECT_EQ(w->toolTip(), hint) << w->objectName().toStdString();
}

TEST(ParametersDialogTest, ChoicesBecomeOffsetAndUnit)
{
    TFrmParameters dialog;
    // The empty item reads as 0 hours, like the "0" item.
    const std::pair<const char*, double> offsets[] = {{"", 0.0},  {"3.5", 3.5}, {"-12", -12.0},
                                                      {"0", 0.0}, {"12", 12.0}, {"-3.5", -3.5}};
    for (const auto& [item, hours] : offsets) {
        dialog.ComboBoxDaylightSaving->setCurrentIndex(
            dialog.ComboBoxDaylightSaving->findText(item));
        EXPECT_EQ(dialog.timeOffset(), hours) << item;
    }
    // -0.0 compares equal to 0.0 and picks index 13; 1.25 and 13.0 match no item and leave nothing
    // selected.
    const std::pair<double, int> selections[] = {{3.5, 9},    {0.0, 13},  {-0.0, 13},
                                                 {-12.0, 26}, {1.25, -1}, {13.0, -1}};
    for (const auto& [hours, index] : selections) {
        dialog.selectTimeOffset(hours);
        EXPECT_EQ(dialog.ComboBoxDaylightSaving->currentIndex(), index) << hours;
    }
    // ComboBoxUnit has three items, so only 0 to 2 select one; 3, -1 and 7 leave unit() at -1,
    // even right after 2 was selected.
    const std::pair<int, int> units[] = {{0, 0}, {2, 2}, {3, -1}, {-1, -1}, {7, -1}};
    for (const auto& [unit, expected] : units) {
        dialog.selectUnit(unit);
        EXPECT_EQ(dialog.unit(), expected) << unit;
    }
}

TEST_F(LanguageFolderTest, DialogTakesItsHintsEachTimeItOpens)
{
    TFrmParameters dialog;
    // A second [Translations] section after [Messages]; its ImageUnit line is not taken, as the
    // tooltip staying "Unit" shows.
    writeFile("1031.lng", kTranslations + "[Translations]\nImageUnit.Hint=late section\n");
    dialog.show();
    EXPECT_EQ(dialog.ComboBoxUnit->toolTip(), "Einheit");
    EXPECT_EQ(dialog.ImageUnit->toolTip(), "Unit");
    EXPECT_EQ(dialog.sBitBtn1->text(), "OK");
    dialog.sBitBtn1->click();
    EXPECT_FALSE(dialog.isVisible());
    // The OK button closes the dialog with Rejected, not Accepted.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // After a file dialog moved the current folder away, the hints stay.
    QTemporaryDir elsewhere;
    // With the current folder moved elsewhere, showing again keeps the hints already set.
    CurrentFolder::set(elsewhere.path().toStdString());
    dialog.show();
    EXPECT_EQ(dialog.ComboBoxUnit->toolTip(), "Einheit");
    dialog.hide();

    writeFile("1031.lng", "[Translations]\nImageUnit.Hint=Massstab\n");
    CurrentFolder::set(m_dir.path().toStdString());
    // With the folder back and the file rewritten, the next show takes the new hint: the file is
    // read each time the dialog opens.
    dialog.show();
    EXPECT_EQ(dialog.ImageUnit->toolTip(), "Massstab");
}

TEST(SplashTest, BorderlessWindowOfItsPicture)
{
    TSplashForm splash;
    EXPECT_EQ(splash.size(), QSize(615, 308));
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    const QImage picture = splash.Image1->pixmap().toImage();
    ASSERT_EQ(picture.size(), QSize(615, 308));
    // Two distant pixels that differ rule out a picture of one colour.
    EXPECT_NE(picture.pixel(10, 10), picture.pixel(320, 240)); // not a blank picture
}

} // namespace
