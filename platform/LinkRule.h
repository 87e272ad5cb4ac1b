#pragma once

#include "platform/Result.h"

#include <QString>

namespace platform {

// Whether every symbolic link met on the way to path may be followed under the kernel's
// protected_symlinks rule: a link in a sticky, world-writable folder is followed only when
// the user or the folder's owner owns it. Programs that resolve links themselves (a save
// that renames a new file over the link's target) call this first, so that another user's
// link in /tmp cannot redirect them. A path that does not exist, in part or whole, passes as
// far as it exists. A refusal gives the system's reason.
Result<> linksMayBeFollowed(const QString &path);

} // namespace platform
