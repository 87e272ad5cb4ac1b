#pragma once

#include <QString>
#include <QStringList>

// The recent-files list of the File menu, most recent first.
namespace recentfiles {

constexpr int kKeep = 8;

// Removes the first entry equal to path without case, puts path at the top, and removes
// the ninth entry when the list then holds more than eight.
void add(QStringList &list, const QString &path);

// Caption of the Reopen item at index: "&" + (index + 1) + " " + folder + name, the
// folder left out when it equals initialDir (compared with case).
QString reopenCaption(int index, const QString &entry, const QString &initialDir);

} // namespace recentfiles
