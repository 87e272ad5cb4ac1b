#include "platform/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <optional>
#include <unistd.h>

namespace platform {
namespace {

// QSaveFile writes in place exactly when it may not create its temporary file in the folder
// of the file (of a link's target).
bool folderTakesNoNewFile(const QFileInfo &file)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(file.canonicalFilePath()).absolutePath());
    return ::access(folder.constData(), W_OK | X_OK) != 0;
}

std::optional<QByteArray> bytesToPutBack(const QString &path, DirectWrite direct)
{
    const QFileInfo info(path);
    if (direct != DirectWrite::Fallback || !info.isFile() || !folderTakesNoNewFile(info))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void putBack(const QString &path, const QByteArray &old)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return;
    if (file.readAll() == old)
        return;
    file.seek(0);
    if (file.write(old) == old.size())
        file.resize(old.size());
}

bool writeAll(QSaveFile &file, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qint64 left = bytes.size();
    // A short write (file size limit, disk just full) reports no error; the next one does.
    while (left > 0) {
        const qint64 written = file.write(data, left);
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// A file system may report a full disk or quota only when the data goes out (NFS).
bool syncToDisk(QSaveFile &file, QString &reason)
{
    if (::fsync(file.handle()) == 0 || errno == EINVAL || errno == EROFS)
        return true;
    reason = qt_error_string(errno);
    return false;
}

} // namespace

bool writeWholeFile(const QString &path, QByteArrayView bytes, DirectWrite direct, QString *reason)
{
    return writeWholeFile(path, QList<QByteArrayView>{bytes}, direct, reason);
}

bool writeWholeFile(const QString &path, const QList<QByteArrayView> &parts, DirectWrite direct, QString *reason)
{
    const std::optional<QByteArray> old = bytesToPutBack(path, direct);
    QString why;
    QSaveFile file(path);
    file.setDirectWriteFallback(direct == DirectWrite::Fallback);
    // Unbuffered: QSaveFile notes only an error inside write(). The buffer flush of commit()
    // may fail (disk full) unnoticed, and the short temporary file would replace the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    bool ok = true;
    for (const QByteArrayView part : parts)
        ok = ok && writeAll(file, part);
    if (!ok)
        why = file.errorString();
    else
        ok = syncToDisk(file, why);
    if (!ok) {
        file.cancelWriting();
        file.commit(); // removes the temporary file
        if (old)
            putBack(path, *old);
    } else if (!file.commit()) {
        ok = false;
        why = file.errorString();
    }
    if (!ok && reason)
        *reason = why;
    return ok;
}

} // namespace platform
