#pragma once

#include <QString>

namespace platform {

// Takes the instance lock of the program file name (upper-cased, without folder) for the
// life of the process. False when another instance of that name holds it. Without a
// usable session folder the program runs unguarded (true).
bool acquireInstanceLock(const QString &programFileName);

// Brings forward the window whose registered title equals title (posts kActivateMessage
// to its class); nothing when none. True when such a window was found.
bool activateRunningInstance(const QString &title);

} // namespace platform
