#pragma once

#include <QString>

namespace platform {

// Moves a file or folder to the user's trash, the freedesktop.org home trash of every
// desktop on the machine. The home trash ($XDG_DATA_HOME/Trash with its "files" and "info") is made when it
// is missing, so the item never lands anywhere else. False, with the reason, when the item
// cannot be trashed; it then stays where it is.
bool moveToTrash(const QString &path, QString *reason);

} // namespace platform
