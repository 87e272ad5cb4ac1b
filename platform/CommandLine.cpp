/*
 * Collects the arguments after the program name, decoding each with Qt's local file-name encoding.
 */
#include "platform/CommandLine.h"

#include <QFile>

namespace platform {

QStringList programArguments(int argc, const char *const *argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QFile::decodeName(argv[i]);
    return args;
}

} // namespace platform
