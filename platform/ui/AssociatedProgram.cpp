#include "AssociatedProgram.h"

#include <QDesktopServices>
#include <QUrl>

namespace corvanta {
namespace {

std::unique_ptr<AssociatedProgram>& installed()
{
    static std::unique_ptr<AssociatedProgram> p;
    return p;
}

} // namespace

bool AssociatedProgram::open(const QString& fileName)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

AssociatedProgram& AssociatedProgram::instance()
{
    static AssociatedProgram real;
    return installed() ? *installed() : real;
}

void AssociatedProgram::install(std::unique_ptr<AssociatedProgram> launcher)
{
    installed() = std::move(launcher);
}

} // namespace corvanta
