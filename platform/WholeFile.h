#pragma once

#include "platform/Result.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace platform {

enum class DirectWrite {
    Off,      // the program's own file: always replaced by a complete new file
    Fallback, // the user's file: keeps its identity, written in place where a new file cannot
};

// Replaces the file at path with bytes. The new text goes to a new file beside it, which is
// renamed over the old one only once every byte has been written and synced to the disk. On
// failure the old file stays as it was, no temporary file is left behind, and the error is
// the system's reason. A link is followed only where the kernel's protected_symlinks rule
// would follow it.
//
// With DirectWrite::Fallback the file stays the same file for its users: the new file
// replaces it only when it takes the old one's owner, group and mode, and the old one has a
// single link and no extended attributes; otherwise the file is written in place, with a copy
// of the old bytes in keptCopyFolder() until the new ones are synced (put back and removed
// when the write fails, left there when the program dies on the way). A file without a write
// bit for its owner is read-only for everyone, root included.
Result<> writeWholeFile(const QString &path, QByteArrayView bytes, DirectWrite direct);
// The same, with the bytes given as parts written one after another.
Result<> writeWholeFile(const QString &path, const QList<QByteArrayView> &parts, DirectWrite direct);

// Where an in-place write keeps the old bytes: $XDG_CACHE_HOME/qv/kept (~/.cache/qv/kept). A
// copy is named after the file's full path, each '/' written as '%', then '.' and six
// random characters.
QString keptCopyFolder();

} // namespace platform
