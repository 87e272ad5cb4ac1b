/*
 * Opens a path read-only and keeps the descriptor only when fstat on that descriptor shows a
 * regular file, recording the errno of the last open so that isMissing and isFolder can answer
 * afterwards. A QFile over the descriptor is made lazily by file(), and close() drops it before
 * closing the descriptor. readRegularFile opens and reads in one call.
 */
#include "platform/RegularFile.h"

#include "platform/LinkRule.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Negative, so it cannot clash with a positive errno, and isMissing and isFolder stay false for
// it.
constexpr int kNotRegular = -1; // no errno says it

QString reasonFor(int error)
{
    return error == kNotRegular ? QStringLiteral("Not a regular file") : qt_error_string(error);
}

} // namespace

RegularFile::RegularFile() = default;

Result<> RegularFile::open(const QString &path, Links links)
{
    // Releases the QFile and descriptor of an earlier open first.
    close();
    // Reset so that a failed open never reports the previous file's error or size.
    m_error = 0;
    m_size = 0;
    const QByteArray name = QFile::encodeName(path);
    if (links == Links::KernelRule) {
        if (Result<> followed = linksMayBeFollowed(path); !followed) {
            // EACCES keeps isMissing and isFolder false after a refused link.
            m_error = EACCES;
            return followed;
        }
    }
    // A name that is no link now is opened as none: a link swapped in meanwhile is refused.
    struct stat st {};
    const bool seen = ::lstat(name.constData(), &st) == 0;
    const bool link = seen && S_ISLNK(st.st_mode);
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (!link || links == Links::NotFollowed)
        flags |= O_NOFOLLOW;
    // Looked at first so that a device is not even opened, as opening some has effects of its
    // own; the descriptor has the last word.
    const bool known = link ? links == Links::KernelRule && ::stat(name.constData(), &st) == 0 : seen;
    int error = 0;
    // known is false after a failed lstat or for a link under NotFollowed, so then the open itself
    // decides.
    if (known && !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegular;
    } else {
        // Without O_NONBLOCK a pipe would hold open() until someone writes to it.
        int fd;
        do
            fd = ::open(name.constData(), flags);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            error = errno;
        } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            // A folder opens read-only without error, so EISDIR is set here by hand.
            error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegular;
            ::close(fd);
        } else {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            m_fd = fd;
            m_size = st.st_size;
            return {};
        }
    }
    m_error = error;
    return fail(reasonFor(error));
}

RegularFile::~RegularFile()
{
    close();
}

RegularFile::RegularFile(RegularFile &&other) noexcept
    : m_fd(other.m_fd)
    , m_error(other.m_error)
    , m_size(other.m_size)
    , m_file(std::move(other.m_file))
{
    // The moved-from object then closes nothing in its destructor.
    other.m_fd = -1;
}

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    if (this != &other) {
        // The descriptor held so far is closed before another is taken over.
        close();
        m_fd = other.m_fd;
        m_error = other.m_error;
        m_size = other.m_size;
        m_file = std::move(other.m_file);
        other.m_fd = -1;
    }
    return *this;
}

void RegularFile::close()
{
    m_file.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool RegularFile::isMissing() const
{
    // ENOTDIR means a part of the path is a file, not a folder.
    return m_error == ENOENT || m_error == ENOTDIR;
}

bool RegularFile::isFolder() const
{
    return m_error == EISDIR;
}

QFile &RegularFile::file()
{
    Q_ASSERT(isOpen());
    if (!m_file) {
        m_file = std::make_unique<QFile>();
        // DontCloseHandle leaves closing the descriptor to close().
        m_file->open(m_fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
    }
    return *m_file;
}

Result<QByteArray> RegularFile::readAll()
{
    QFile &in = file();
    QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return fail(in.errorString());
    return bytes;
}

int RegularFile::takeDescriptor()
{
    // The QFile goes first, so nothing here uses the descriptor once it is handed over.
    m_file.reset();
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

Result<QByteArray> readRegularFile(const QString &path, Links links)
{
    RegularFile file;
    if (Result<> opened = file.open(path, links); !opened)
        return fail(opened.error());
    return file.readAll();
}

} // namespace platform
