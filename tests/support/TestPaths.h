#pragma once

#include <QFile>
#include <QString>

// Where the build put the programs.
inline QString binDir()
{
    return QStringLiteral(QV_BIN_DIR "/");
}

// Copies a built program into a program folder of a test's own (folder ends in "/"), under
// its own name or as, executable as it was built; false when it cannot.
inline bool installProgram(const QString &program, const QString &folder, const QString &as = {})
{
    const QString target = folder + (as.isEmpty() ? program : as);
    return QFile::copy(binDir() + program, target)
        && QFile::setPermissions(target, QFile::permissions(binDir() + program));
}
