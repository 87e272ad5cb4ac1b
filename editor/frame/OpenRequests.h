#pragma once

#include <QString>
#include <QStringList>

// What the editor makes of the files it is asked to open from outside: the command line and
// a drop.
namespace openrequests {

// The file the command line names: the arguments joined with blanks, trimmed of codes 0 to
// 32; a name without a folder is taken from the program folder (appDir ends in "/"), another
// relative path from currentDir. Empty when the arguments name nothing.
QString commandLinePath(const QStringList &arguments, const QString &appDir, const QString &currentDir);

// The dropped files the editor opens, in order: each path cut to 1024 characters, kept when
// its name ends in ".qvs" or ".tpl" exactly.
QStringList droppedScripts(const QStringList &paths);

} // namespace openrequests
