/*
 * Walks the path one component at a time with lstat, keeping a folder reached so far, and splices
 * each symbolic link's target in front of the components still left, so every link met, including
 * links inside targets, is checked against its folder's owner and the sticky, world-writable mode
 * before it is followed.
 */
#include "platform/LinkRule.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Each link followed counts; one past this fails with ELOOP, so a loop of links ends.
constexpr int kMaxLinks = 40; // the kernel's own limit before ELOOP

Failure refuse(int error)
{
    return fail(qt_error_string(error));
}

} // namespace

Result<> linksMayBeFollowed(const QString &path)
{
    // Components still to walk, and the folder reached so far (always absolute, no links).
    QStringList left = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString folder = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QDir::currentPath();
    int links = 0;
    while (!left.isEmpty()) {
        const QString part = left.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // The folder holds no links, so cleaning ".." away textually gives its real parent.
            folder = QDir::cleanPath(folder + QStringLiteral("/.."));
            continue;
        }
        const QString next = folder == QLatin1String("/") ? folder + part : folder + QLatin1Char('/') + part;
        struct stat link {};
        if (::lstat(QFile::encodeName(next).constData(), &link) != 0)
            return {}; // nothing further exists to follow
        if (!S_ISLNK(link.st_mode)) {
            folder = next;
            continue;
        }
        struct stat parent {};
        if (::stat(QFile::encodeName(folder).constData(), &parent) != 0)
            return refuse(errno);
        // For example mode 1777, as /tmp has.
        const bool shared = (parent.st_mode & S_ISVTX) && (parent.st_mode & S_IWOTH);
        if (shared && link.st_uid != ::geteuid() && link.st_uid != parent.st_uid)
            return refuse(EACCES);
        if (++links > kMaxLinks)
            return refuse(ELOOP);
        char target[PATH_MAX];
        const ssize_t size = ::readlink(QFile::encodeName(next).constData(), target, sizeof target);
        // A target that fills the whole buffer may be cut short, so it is refused as too long.
        if (size < 0 || size == ssize_t(sizeof target))
            return refuse(size < 0 ? errno : ENAMETOOLONG);
        const QString text = QFile::decodeName(QByteArray(target, int(size)));
        if (text.startsWith(QLatin1Char('/')))
            folder = QStringLiteral("/");
        // For /tmp/a linking to "b/c" with "d" left, the walk goes on with b, c, d from /tmp.
        left = text.split(QLatin1Char('/'), Qt::SkipEmptyParts) + left;
    }
    return {};
}

} // namespace platform
