/*
 * Keeps the recent-files list free of duplicates regardless of case and capped at kKeep, and
 * builds the numbered Reopen captions, which leave out the folder when it matches the current Open
 * folder.
 */
#include "editor/frame/RecentFiles.h"

#include "platform/AppDir.h"

namespace recentfiles {

void add(QStringList &list, const QString &path)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].compare(path, Qt::CaseInsensitive) == 0) {
            list.removeAt(i);
            break;
        }
    }
    list.prepend(path);
    if (list.size() > kKeep)
        list.removeAt(kKeep);
}

QString reopenCaption(int index, const QString &entry, const QString &initialDir)
{
    const QString folder = platform::folderPart(entry);
    const QString name = entry.mid(folder.size());
    const QString shown = folder == initialDir ? name : folder + name;
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}

} // namespace recentfiles
