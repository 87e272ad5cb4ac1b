#include "platform/WholeFile.h"

#include "platform/LinkRule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {
namespace {

// An open descriptor, closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

Failure failure(int error)
{
    return fail(qt_error_string(error));
}

// Returns 0 or the error. A short write (file size limit, disk just full) reports no error;
// the next one does.
int writeAt(int fd, off_t offset, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(std::min<qsizetype>(left, 1 << 30)), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return ENOSPC;
        data += written;
        left -= written;
        offset += written;
    }
    return 0;
}

int writeParts(int fd, const QList<QByteArrayView> &parts)
{
    off_t offset = 0;
    for (const QByteArrayView part : parts) {
        if (const int error = writeAt(fd, offset, part))
            return error;
        offset += part.size();
    }
    return 0;
}

// Copies the first size bytes of from to to; size becomes what there was to copy.
int copyBytes(int from, int to, off_t &size)
{
    QByteArray buffer(qsizetype(std::min<off_t>(size, 1 << 20)), Qt::Uninitialized);
    off_t offset = 0;
    while (offset < size) {
        const ssize_t got = ::pread(from, buffer.data(), size_t(std::min<off_t>(buffer.size(), size - offset)), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        if (const int error = writeAt(to, offset, QByteArrayView(buffer.constData(), got)))
            return error;
        offset += got;
    }
    size = offset;
    return 0;
}

// A file system may report a full disk or quota only when the data goes out (NFS).
int syncFile(int fd)
{
    if (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS)
        return 0;
    return errno;
}

void syncFolder(const QByteArray &folder)
{
    const Fd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// A dot and six ASCII letters: the shape that the start-up's removal of a killed write's
// leftovers looks for.
QByteArray randomSuffix()
{
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray suffix(7, '.');
    for (qsizetype i = 1; i < suffix.size(); ++i)
        suffix[i] = kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
    return suffix;
}

// Creates a new file named stem plus a random suffix; returns its descriptor or -1 (errno).
int createUnique(const QByteArray &stem, mode_t mode, QByteArray &name)
{
    for (int tries = 0; tries < 100; ++tries) {
        name = stem + randomSuffix();
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The file behind an open descriptor, links resolved.
QByteArray pathOf(int fd, const QString &path)
{
    char buffer[PATH_MAX];
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t size = ::readlink(proc.constData(), buffer, sizeof buffer);
    if (size > 0 && size < ssize_t(sizeof buffer) && buffer[0] == '/')
        return QByteArray(buffer, size);
    return QFile::encodeName(QFileInfo(path).canonicalFilePath());
}

// Extended attributes (ACLs, user attributes) do not go over to a new file; a security label
// the new file gets from the system's policy.
bool hasExtendedAttributes(int fd)
{
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size <= 0)
        return false;
    QByteArray names(size, '\0');
    const ssize_t got = ::flistxattr(fd, names.data(), size_t(size));
    if (got < 0)
        return true;
    const QList<QByteArray> list = names.left(got).split('\0');
    return std::any_of(list.begin(), list.end(),
                       [](const QByteArray &name) { return !name.isEmpty() && name != "security.selinux"; });
}

enum class Outcome { Written, Failed, InPlace };

// Writes parts to a new file beside target and renames it over target. With keepIdentity a
// new file that cannot take old's owner, group and mode, or a refused rename, gives InPlace
// with nothing changed.
Outcome replaceByNewFile(const QByteArray &target, const struct stat *old, bool keepIdentity,
                         const QList<QByteArrayView> &parts, int &error)
{
    const bool mayGoInPlace = keepIdentity && old;
    const QByteArray folder = folderOf(target);
    const mode_t mode = old ? 0600 : 0666;
    // Unnamed until complete: a program killed on the way leaves nothing behind.
    Fd fd(::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    QByteArray named;
    if (!fd.valid() && (errno == EOPNOTSUPP || errno == EISDIR)) // no unnamed files there
        fd.reset(createUnique(target, mode, named));
    if (!fd.valid()) {
        error = errno;
        return mayGoInPlace ? Outcome::InPlace : Outcome::Failed;
    }
    const auto drop = [&named] {
        if (!named.isEmpty())
            ::unlink(named.constData());
    };
    if (old) {
        // fchown clears setuid and setgid: the mode goes on afterwards.
        const mode_t wanted = old->st_mode & 07777;
        struct stat now {};
        const bool owner = ::fchown(fd.get(), old->st_uid, old->st_gid) == 0;
        const bool same = ::fchmod(fd.get(), wanted) == 0 && ::fstat(fd.get(), &now) == 0
                       && (now.st_mode & 07777) == wanted;
        if (keepIdentity && !(owner && same)) {
            drop();
            return Outcome::InPlace;
        }
    }
    if ((error = writeParts(fd.get(), parts)) || (error = syncFile(fd.get()))) {
        drop();
        return Outcome::Failed;
    }
    if (named.isEmpty()) {
        const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd.get());
        for (int tries = 0; named.isEmpty() && tries < 100; ++tries) {
            const QByteArray name = target + randomSuffix();
            if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
                named = name;
            else if (errno != EEXIST)
                break;
        }
        if (named.isEmpty()) {
            error = errno;
            return Outcome::Failed;
        }
    }
    if (::rename(named.constData(), target.constData()) != 0) {
        error = errno;
        drop();
        return mayGoInPlace && (error == EPERM || error == EACCES) ? Outcome::InPlace : Outcome::Failed;
    }
    syncFolder(folder);
    return Outcome::Written;
}

// The old bytes of a file written in place, kept where the user can write until the new
// bytes are synced.
class KeptCopy {
public:
    ~KeptCopy()
    {
        if (m_done)
            ::unlink(m_name.constData());
    }

    Result<> make(int from, off_t size, const QByteArray &target)
    {
        const QString folder = keptCopyFolder();
        QDir().mkpath(folder);
        QByteArray stem = target;
        stem.replace('/', '%');
        // Room for the suffix in a name of at most 255 bytes: a long path keeps its end.
        stem = stem.right(240);
        m_fd.reset(createUnique(QFile::encodeName(folder) + '/' + stem, 0600, m_name));
        int error = m_fd.valid() ? 0 : errno;
        m_size = size;
        if (!error)
            error = copyBytes(from, m_fd.get(), m_size);
        if (!error)
            error = syncFile(m_fd.get());
        if (error) {
            if (m_fd.valid())
                ::unlink(m_name.constData());
            return fail(
                QStringLiteral("%1 (no copy of the old text could be kept in %2)").arg(qt_error_string(error), folder));
        }
        syncFolder(QFile::encodeName(folder));
        return {};
    }

    // Writes the old bytes back into to; the copy goes when they are on the disk.
    bool putBack(int to)
    {
        off_t size = m_size;
        m_done = copyBytes(m_fd.get(), to, size) == 0 && size == m_size && ::ftruncate(to, m_size) == 0
              && syncFile(to) == 0;
        return m_done;
    }

    void done() { m_done = true; }
    QString path() const { return QFile::decodeName(m_name); }

private:
    Fd m_fd;
    QByteArray m_name;
    off_t m_size = 0;
    bool m_done = false; // the file holds whole bytes again: the copy may go
};

Result<> writeInPlace(int fd, const struct stat &old, const QByteArray &target, const QList<QByteArrayView> &parts)
{
    off_t size = 0;
    for (const QByteArrayView part : parts)
        size += part.size();
    KeptCopy copy;
    if (Result<> kept = copy.make(fd, old.st_size, target); !kept)
        return kept;
    // Room first, so that a full disk mostly fails before an old byte is touched.
    if (size > old.st_size && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0
        && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        const int error = errno;
        copy.done();
        return failure(error);
    }
    int error = writeParts(fd, parts);
    if (!error && ::ftruncate(fd, size) != 0)
        error = errno;
    if (!error)
        error = syncFile(fd);
    if (!error) {
        copy.done();
        return {};
    }
    QString reason = qt_error_string(error);
    if (!copy.putBack(fd))
        reason += QStringLiteral(" (the old text is kept in %1)").arg(copy.path());
    return fail(reason);
}

} // namespace

QString keptCopyFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/qv/kept");
}

Result<> writeWholeFile(const QString &path, QByteArrayView bytes, DirectWrite direct)
{
    return writeWholeFile(path, QList<QByteArrayView>{bytes}, direct);
}

Result<> writeWholeFile(const QString &path, const QList<QByteArrayView> &parts, DirectWrite direct)
{
    if (Result<> followed = linksMayBeFollowed(path); !followed)
        return followed;
    const bool keepIdentity = direct == DirectWrite::Fallback;
    const QByteArray name = QFile::encodeName(path);
    int error = 0;
    // Non-blocking: a pipe in the file's place must not hang the program.
    const Fd fd(::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno != ENOENT)
            return failure(errno);
        if (replaceByNewFile(name, nullptr, keepIdentity, parts, error) == Outcome::Written)
            return {};
        return failure(error);
    }
    struct stat old {};
    if (::fstat(fd.get(), &old) != 0)
        return failure(errno);
    if (!S_ISREG(old.st_mode))
        return fail(QStringLiteral("Not a regular file"));
    // Root may write anything; a file its owner may not write is read-only all the same.
    if (keepIdentity && !(old.st_mode & S_IWUSR))
        return failure(EACCES);
    const QByteArray target = pathOf(fd.get(), path);
    if (!keepIdentity || (old.st_nlink == 1 && !hasExtendedAttributes(fd.get()))) {
        switch (replaceByNewFile(target, &old, keepIdentity, parts, error)) {
        case Outcome::Written: return {};
        case Outcome::Failed: return failure(error);
        case Outcome::InPlace: break;
        }
    }
    return writeInPlace(fd.get(), old, target, parts);
}

} // namespace platform
