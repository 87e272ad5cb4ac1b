#pragma once

#include "platform/Result.h"

#include <QString>

namespace platform {

// Starts a program without waiting for it. The parameter text is split at blanks into
// arguments, as a command line would be; the current directory is inherited. A program that
// cannot be started gives the error text: the file and the system's reason.
Result<> startProgram(const QString &command, const QString &parameters);

} // namespace platform
