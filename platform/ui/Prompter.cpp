/*
 * Wraps Qt's message boxes and file dialogs in Prompter's virtual methods. instance() hands out
 * the installed replacement when there is one, else a real Prompter made on first use. showError
 * and runGuarded go through instance(), so a replacement also sees every error they show.
 */
#include "Prompter.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <exception>

namespace corvanta {
namespace {

// Function-local, so the slot exists before first use; install(nullptr) empties it and instance()
// falls back to the real Prompter.
std::unique_ptr<Prompter>& installed()
{
    static std::unique_ptr<Prompter> p;
    return p;
}

} // namespace

QMessageBox::StandardButton Prompter::message(QWidget* parent, QMessageBox::Icon icon,
                                              const QString& title, const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // Messages carry file names and translated texts: whatever they hold is shown as written.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString Prompter::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                               const QString& filter, QString* selectedFilter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter);
}

QString Prompter::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                               const QString& filter, QString* selectedFilter)
{
    // The caller asks about replacing the file it will really write.
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter,
                                        QFileDialog::DontConfirmOverwrite);
}

int Prompter::exec(QWidget* dialog)
{
    if (auto* d = qobject_cast<QDialog*>(dialog))
        return d->exec();
    // A widget that is not a QDialog is never shown and gives 0, the code of a rejected dialog.
    return 0;
}

Prompter& Prompter::instance()
{
    static Prompter real;
    return installed() ? *installed() : real;
}

void Prompter::install(std::unique_ptr<Prompter> prompter) { installed() = std::move(prompter); }

void showError(const QString& message, const QString& title)
{
    // activeWindow() is null when no window of the application is active; the box then has no
    // parent.
    const QString caption = title.isEmpty() ? QApplication::applicationName() : title;
    Prompter::instance().message(QApplication::activeWindow(), QMessageBox::Critical, caption,
                                 message, QMessageBox::Ok, QMessageBox::Ok);
}

bool runGuarded(const std::function<void()>& body, const QString& title)
{
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()), title);
    } catch (...) {
        showError(QStringLiteral("Unknown error"), title);
    }
    return false;
}

} // namespace corvanta
