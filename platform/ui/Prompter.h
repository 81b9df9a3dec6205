#pragma once
// Every modal question of the program goes through the one Prompter, so that a test can answer
// message boxes and file dialogs and a handler runs end to end without a person.
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace corvanta {

class Prompter {
public:
    virtual ~Prompter() = default;

    virtual QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon,
                                                const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton);
    // Empty when cancelled. selectedFilter, when given, receives the chosen filter.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter, QString* selectedFilter = nullptr);
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter, QString* selectedFilter = nullptr);
    // Runs a dialog modally and returns its result code.
    virtual int exec(QWidget* dialog);

    static Prompter& instance();
    // Installs a replacement (tests); null restores the real dialogs.
    static void install(std::unique_ptr<Prompter> prompter);
};

// The application's one error display: the message of an exception in a box titled with the
// application's title ("Application Error" for errors raised in a worker).
void showError(const QString& message, const QString& title = QString());
// Runs body; an exception that escapes it is shown by showError. Returns false when one did.
bool runGuarded(const std::function<void()>& body, const QString& title = QString());

} // namespace corvanta
