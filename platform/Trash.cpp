#include "platform/Trash.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace platform {
namespace {

// Makes the folder and its missing parents, each readable by the user alone, as desktops
// make the folders under the user's data folder.
bool makeFolder(const QString &path, QString *reason)
{
    if (QFileInfo(path).isDir())
        return true;
    qsizetype slash = 0;
    while (slash >= 0) {
        slash = path.indexOf(QLatin1Char('/'), slash + 1);
        const QString part = slash < 0 ? path : path.left(slash);
        if (QFileInfo(part).isDir())
            continue;
        if (::mkdir(QFile::encodeName(part).constData(), 0700) != 0 && errno != EEXIST) {
            *reason = QStringLiteral("The trash folder %1 cannot be made: %2")
                          .arg(part, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    if (QFileInfo(path).isDir())
        return true;
    *reason = QStringLiteral("The trash folder %1 cannot be made.").arg(path);
    return false;
}

// The home trash with its two folders; Qt trashes there when the item's own file system has
// no trash of the user's, and into the current directory when even that is missing.
bool makeHomeTrash(QString *reason)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!dataHome.startsWith(QLatin1Char('/'))) {
        *reason = QStringLiteral("There is no folder for the trash.");
        return false;
    }
    const QString trash = dataHome + QStringLiteral("/Trash");
    return makeFolder(trash + QStringLiteral("/files"), reason)
        && makeFolder(trash + QStringLiteral("/info"), reason);
}

} // namespace

bool moveToTrash(const QString &path, QString *reason)
{
    if (!makeHomeTrash(reason))
        return false;
    QFile file(path);
    if (file.moveToTrash())
        return true;
    *reason = file.errorString();
    return false;
}

} // namespace platform
