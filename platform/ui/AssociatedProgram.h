#pragma once
// Opening a file with the program the desktop associates with its type (the KMZ archive in the
// globe viewer). Tests install a replacement so that no outside program starts.
#include <QString>
#include <memory>

namespace corvanta {

class AssociatedProgram {
public:
    virtual ~AssociatedProgram() = default;
    // False when no program could be asked to open the file.
    virtual bool open(const QString& fileName);

    static AssociatedProgram& instance();
    // Installs a replacement (tests); null restores the desktop's launcher.
    static void install(std::unique_ptr<AssociatedProgram> launcher);
};

} // namespace corvanta
