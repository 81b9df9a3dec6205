#pragma once
// Opening a file with the program the desktop associates with its type (the KMZ archive in the
// globe viewer). The desktop is asked first whether it has such a program, and the opener's exit
// status tells whether it opened the file: a launcher that starts and then finds nothing to run
// would otherwise fail unseen. Tests install a replacement, or give the real one their own
// answers, so that no outside program starts.
#include <QString>
#include <functional>
#include <memory>

namespace corvanta {

// The desktop's answer to "which program opens this type of file?".
enum class DefaultProgram { Found, None, Unknown };

// Asks the desktop's MIME database (xdg-mime, found on PATH) for the default program of
// mimeType. Unknown when it cannot be asked: no type, xdg-mime missing, failing, or still silent
// after timeoutMs.
DefaultProgram xdgDefaultProgram(const QString& mimeType, int timeoutMs = 20000);

// Told once whether the file was opened.
using OpenOutcome = std::function<void(bool opened)>;

// Hands fileName to the desktop's opener (xdg-open, found on PATH) without waiting for it, and
// tells outcome from the event loop whether it opened the file: whether it started and ended
// with status 0. Outside a desktop session the opener runs the program itself and ends with it,
// so the answer may come only when that program ends. Called on the main thread.
void xdgOpen(const QString& fileName, OpenOutcome outcome);

class AssociatedProgram {
public:
    using Lookup = std::function<DefaultProgram(const QString& mimeType)>;
    using Launcher = std::function<void(const QString& fileName, OpenOutcome outcome)>;
    // Empty functions stand for the desktop's own: xdgDefaultProgram and xdgOpen.
    explicit AssociatedProgram(Lookup lookup = {}, Launcher launch = {});
    virtual ~AssociatedProgram() = default;

    // Opens fileName with the desktop's program for its type. outcome learns whether that
    // worked: at once when the desktop knows no program for the type or cannot tell, else when
    // the launcher knows. A relative name is taken from the program's current folder.
    virtual void open(const QString& fileName, OpenOutcome outcome);
    // The type the desktop files fileName under, by its name; empty without a MIME database.
    static QString mimeTypeOf(const QString& fileName);

    static AssociatedProgram& instance();
    // Installs a replacement (tests); null restores the desktop's launcher.
    static void install(std::unique_ptr<AssociatedProgram> launcher);

private:
    Lookup m_lookup;
    Launcher m_launch;
};

} // namespace corvanta
