#pragma once

#include <QString>

#include <optional>

namespace platform {

// Starts a program without waiting for it. The parameter text is split at blanks into
// arguments, as a command line would be; the current directory is inherited. Gives the
// error text (the file and the system's reason) when the program cannot be started.
std::optional<QString> startProgram(const QString &command, const QString &parameters);

} // namespace platform
