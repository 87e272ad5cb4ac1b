#pragma once

#include <QString>

namespace platform {

// Takes the instance lock of the program file name (upper-cased, without folder) for the
// life of the process. False when another instance of that name holds it.
bool acquireInstanceLock(const QString &programFileName);

// Brings forward the window whose registered title equals title; nothing when none.
void activateRunningInstance(const QString &title);

} // namespace platform
