#include "RecycleBin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace corvanta {

bool moveToRecycleBin(const QString& fileName)
{
    // Qt reports success and moves the file into "./files" of the working folder when the home
    // trash's parent folder does not exist yet (a fresh account has no ~/.local/share).
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QString inTrash;
    if (!QFile::moveToTrash(fileName, &inTrash))
        return false;
    if (QFileInfo(inTrash).isRelative()) {
        const QFileInfo moved(inTrash);
        QFile::remove(moved.path() + "/../info/" + moved.fileName() + ".trashinfo");
        QFile::rename(inTrash, fileName);
        return false;
    }
    return true;
}

} // namespace corvanta
