/*
 * Gives type names and icons from an item's name and kind alone; only the root path counts as a
 * drive.
 */
#include "explorer/ShellIconProvider.h"

#include <QFileInfo>

namespace explorer {

namespace {
bool isDrive(const QFileInfo &info)
{
    return info.isRoot();
}
} // namespace

QString shellTypeName(const QString &fileName, bool isDir, bool isDrive)
{
    if (isDrive)
        return QStringLiteral("Drive");
    if (isDir)
        return QStringLiteral("File Folder");
    const QString ext = QFileInfo(fileName).suffix();
    // The suffix follows the last dot: "a.qvs" gives "QVS File", "README" gives "File".
    return ext.isEmpty() ? QStringLiteral("File") : ext.toUpper() + QStringLiteral(" File");
}

QIcon ShellIconProvider::icon(const QFileInfo &info) const
{
    if (isDrive(info))
        return icon(Drive);
    return icon(info.isDir() ? Folder : File);
}

QString ShellIconProvider::type(const QFileInfo &info) const
{
    return shellTypeName(info.fileName(), info.isDir(), isDrive(info));
}

} // namespace explorer
