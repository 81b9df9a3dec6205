#pragma once
// Opening a file with the program the desktop associates with its type (the KMZ archive in the
// globe viewer). The desktop is asked first whether it has such a program: a launcher that starts
// and then finds nothing to run would fail unseen. Tests install a replacement, or give the real
// one their own answers, so that no outside program starts.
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

class AssociatedProgram {
public:
    using Lookup = std::function<DefaultProgram(const QString& mimeType)>;
    using Launcher = std::function<bool(const QString& fileName)>;
    // Empty functions stand for the desktop's own: xdgDefaultProgram and its opener.
    explicit AssociatedProgram(Lookup lookup = {}, Launcher launch = {});
    virtual ~AssociatedProgram() = default;

    // False when no program could be asked to open the file: the desktop knows none for its
    // type, cannot tell whether it knows one, or did not take the request.
    virtual bool open(const QString& fileName);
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
