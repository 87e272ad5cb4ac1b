/*
 * Finds the running executable's folder, following links through /proc/self/exe when that
 * resolves, and splits the folder part off a path.
 */
#include "platform/AppDir.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace platform {

QString appDir()
{
    QString dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    dir = dir.isEmpty() ? QCoreApplication::applicationDirPath() : QFileInfo(dir).absolutePath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString folderPart(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // E.g. "a/b/c.chm" gives "a/b/", and "c.chm" gives an empty string.
    return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace platform
