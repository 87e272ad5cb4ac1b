#pragma once

#include "platform/Result.h"

#include <QString>

namespace platform {

// Moves a file or folder to the user's freedesktop.org trash, where every desktop's trash
// client finds it. An item on the file system of the home trash ($XDG_DATA_HOME/Trash, made
// when missing) goes there; an item on another file system goes to that file system's trash
// ($topdir/.Trash/$uid or $topdir/.Trash-$uid), or to the home trash when it has none.
// An item that cannot be trashed gives the reason; it then stays where it is and no record
// of it is left in the trash.
Result<> moveToTrash(const QString &path);

} // namespace platform
