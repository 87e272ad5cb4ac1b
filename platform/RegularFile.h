#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;

namespace platform {

// How links on the way to a file are treated.
enum class Links {
    KernelRule,  // followed where the kernel's protected_symlinks rule would follow them
    NotFollowed, // the file itself may not be a link (the session folder's own files)
};

// A file opened for reading that its own descriptor shows to be a regular file. A pipe, a
// device or a socket under the name is refused without waiting in open() and without reading
// bytes that never end. The check is made on what is read, so no other process can swap a
// pipe in between: callers open through this and do not look at the path first.
class RegularFile {
public:
    RegularFile();
    ~RegularFile();
    RegularFile(RegularFile &&other) noexcept;
    RegularFile &operator=(RegularFile &&other) noexcept;
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    // Opens the file at path, closing the one open before; a failure gives the system's reason
    // ("Not a regular file" for a pipe or device).
    Result<> open(const QString &path, Links links = Links::KernelRule);
    bool isOpen() const { return m_fd >= 0; }
    // What the last open found: nothing to read under the name (no such file, or a folder on
    // the way is missing), or a folder.
    bool isMissing() const;
    bool isFolder() const;
    // The size the file had when it was opened.
    qint64 size() const { return m_size; }

    // The open file, read unbuffered from where it stands; only while isOpen().
    QFile &file();
    // The rest of the file, or the system's reason why it cannot be read.
    Result<QByteArray> readAll();
    // The descriptor, from now on the caller's to close.
    int takeDescriptor();

private:
    void close();

    int m_fd = -1;
    int m_error = 0; // of the last open
    qint64 m_size = 0;
    std::unique_ptr<QFile> m_file;
};

// The whole file at path, when it is a regular file that can be read; else the system's reason.
Result<QByteArray> readRegularFile(const QString &path, Links links = Links::KernelRule);

} // namespace platform
