#pragma once

#include <QStringList>

namespace platform {

// The program's own arguments (argv[1] on), read before the application object exists.
// The application object is then made with the program's name alone, so that none of them
// is taken as one of Qt's own options (-reverse, -platform, -style ...).
QStringList programArguments(int argc, const char *const *argv);

} // namespace platform
