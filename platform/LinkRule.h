#pragma once

#include <QString>

namespace platform {

// Whether every symbolic link met on the way to path may be followed under the kernel's
// protected_symlinks rule: a link in a sticky, world-writable folder is followed only when
// the user or the folder's owner owns it. Programs that resolve links themselves (a save
// that renames a new file over the link's target) call this first, so that another user's
// link in /tmp cannot redirect them. A path that does not exist, in part or whole, passes as
// far as it exists. On refusal reason (when given) holds the system's reason.
bool linksMayBeFollowed(const QString &path, QString *reason = nullptr);

} // namespace platform
