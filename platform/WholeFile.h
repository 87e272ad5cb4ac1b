#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace platform {

enum class DirectWrite {
    Off,      // the file is only ever replaced by a complete temporary file
    Fallback, // in a folder that takes no new file, an existing file is written in place
};

// Replaces the file at path with bytes. The new text goes to a temporary file beside it,
// which is renamed over the old file only once every byte has been written and synced to the
// disk. On failure the old file stays as it was, no temporary file is left behind, and
// reason (when given) holds the system's reason. With DirectWrite::Fallback an in-place
// write that fails puts the old bytes back.
bool writeWholeFile(const QString &path, QByteArrayView bytes, DirectWrite direct, QString *reason = nullptr);
// The same, with the bytes given as parts written one after another.
bool writeWholeFile(const QString &path, const QList<QByteArrayView> &parts, DirectWrite direct,
                    QString *reason = nullptr);

} // namespace platform
