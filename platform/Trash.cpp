#include "platform/Trash.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The freedesktop.org trash: an item goes into "files" of a trash folder, and an information
// file of the same name plus ".trashinfo" in its "info" records where it came from. The
// information file is made first, exclusively, so that two programs trashing items of the
// same name never take the same place.
namespace platform {
namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder of the user's own that a trash may live in: a real folder, not a link.
bool isOwnFolder(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & S_IRWXU) == S_IRWXU;
}

// The folder, made readable by the user alone when missing; true when it is there and the
// user's own.
bool ownFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isOwnFolder(path);
}

// Makes the folder and its missing parents, each readable by the user alone, as desktops
// make the folders under the user's data folder.
Result<> makeFolders(const QString &path)
{
    qsizetype slash = 0;
    while (slash >= 0) {
        slash = path.indexOf(QLatin1Char('/'), slash + 1);
        const QByteArray part = QFile::encodeName(slash < 0 ? path : path.left(slash));
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) {
            return fail(QStringLiteral("The trash folder %1 cannot be made: %2")
                            .arg(QFile::decodeName(part), systemReason(errno)));
        }
    }
    if (QFileInfo(path).isDir())
        return {};
    return fail(QStringLiteral("The trash folder %1 cannot be made.").arg(path));
}

struct TrashFolder {
    QString path;   // the trash, holding "files" and "info"
    QString topDir; // the folder recorded paths are relative to; empty: they are absolute
};

QString homeTrashPath()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return dataHome.startsWith(QLatin1Char('/')) ? dataHome + QStringLiteral("/Trash") : QString();
}

// The device of the path or, while it does not exist yet, of its nearest existing parent.
dev_t deviceOf(QString path)
{
    struct stat st;
    while (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return ::stat("/", &st) == 0 ? st.st_dev : 0;
        path.truncate(slash);
    }
    return st.st_dev;
}

// The top folder of the file system holding the folder: its highest parent on the same device.
QString topFolderOf(const QString &folder, dev_t device)
{
    QString top = folder;
    while (top != QLatin1String("/")) {
        const qsizetype slash = top.lastIndexOf(QLatin1Char('/'));
        const QString parent = slash <= 0 ? QStringLiteral("/") : top.left(slash);
        struct stat st;
        if (::stat(QFile::encodeName(parent).constData(), &st) != 0 || st.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

// The trash of the user on the file system whose top folder is top: $top/.Trash/$uid when an
// administrator made $top/.Trash (a sticky folder, not a link), else $top/.Trash-$uid. Empty
// when neither can be used.
QString topFolderTrash(const QString &top)
{
    const QString base = top == QLatin1String("/") ? QString() : top;
    const QString uid = QString::number(::getuid());
    const QByteArray shared = QFile::encodeName(base + QStringLiteral("/.Trash"));
    struct stat st;
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QString own = base + QStringLiteral("/.Trash/") + uid;
        if (ownFolder(QFile::encodeName(own)))
            return own;
    }
    const QString own = base + QStringLiteral("/.Trash-") + uid;
    return ownFolder(QFile::encodeName(own)) ? own : QString();
}

// The home trash for items on its own file system; for others the trash of their file system,
// as desktops keep it, and the home trash only when that file system has none.
Result<TrashFolder> chooseTrash(const QString &folder, dev_t device)
{
    const QString home = homeTrashPath();
    if (home.isEmpty())
        return fail(QStringLiteral("There is no folder for the trash."));
    if (deviceOf(home) != device) {
        const QString top = topFolderOf(folder, device);
        const QString own = topFolderTrash(top);
        if (!own.isEmpty())
            return TrashFolder{own, top};
    }
    if (Result<> made = makeFolders(home); !made)
        return fail(made.error());
    return TrashFolder{home, QString()};
}

// The trashed name for the n-th try: the name itself, then "a.2.qvs", "a.3.qvs", ...; cut
// (between UTF-8 characters) where its information file's name would be too long.
QByteArray candidateName(const QByteArray &name, int n)
{
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray number = n == 1 ? QByteArray() : '.' + QByteArray::number(n);
    QByteArray candidate = dot > 0 ? name.left(dot) + number + name.mid(dot) : name + number;
    constexpr qsizetype kLongest = NAME_MAX - qsizetype(sizeof(".trashinfo") - 1);
    if (candidate.size() > kLongest) {
        qsizetype cut = kLongest - number.size();
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        candidate = name.left(cut) + number;
    }
    return candidate;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray trashInfoText(const QByteArray &recordedPath, const QDateTime &deletion)
{
    // Escaped as in URLs: every byte but the unreserved ones and "/" as %XX, so that blanks,
    // "%" and line breaks in a name come back exactly as they were.
    return "[Trash Info]\nPath=" + recordedPath.toPercentEncoding("/")
         + "\nDeletionDate=" + deletion.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + '\n';
}

// Renames without replacing an entry that appeared at the target meanwhile, where the file
// system can tell.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

} // namespace

Result<> moveToTrash(const QString &path)
{
    const QString item = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const qsizetype slash = item.lastIndexOf(QLatin1Char('/'));
    const QString name = item.mid(slash + 1);
    if (name.isEmpty() || name == QLatin1String(".."))
        return fail(systemReason(EBUSY));
    const QByteArray itemBytes = QFile::encodeName(item);
    struct stat itemStat;
    if (::lstat(itemBytes.constData(), &itemStat) != 0)
        return fail(systemReason(errno));
    // The item is renamed within its folder's file system; the folder's real path gives the
    // top folder and the path recorded for a trash there.
    const QString folder = slash == 0 ? QStringLiteral("/") : item.left(slash);
    struct stat folderStat;
    if (::stat(QFile::encodeName(folder).constData(), &folderStat) != 0)
        return fail(systemReason(errno));
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    const Result<TrashFolder> chosen = chooseTrash(realFolder, folderStat.st_dev);
    if (!chosen)
        return fail(chosen.error());
    const TrashFolder &trash = *chosen;
    const QByteArray files = QFile::encodeName(trash.path + QStringLiteral("/files"));
    const QByteArray info = QFile::encodeName(trash.path + QStringLiteral("/info"));
    if (!ownFolder(files) || !ownFolder(info))
        return fail(QStringLiteral("The trash folder %1 cannot be used.").arg(trash.path));

    QString recorded = item;
    if (!trash.topDir.isEmpty()) {
        const QString real = (realFolder == QLatin1String("/") ? QString() : realFolder) + QLatin1Char('/') + name;
        recorded = real.mid(trash.topDir == QLatin1String("/") ? 1 : trash.topDir.size() + 1);
    }
    const QByteArray text = trashInfoText(QFile::encodeName(recorded), QDateTime::currentDateTime());

    const QByteArray nameBytes = QFile::encodeName(name);
    for (int n = 1;; ++n) {
        const QByteArray trashed = candidateName(nameBytes, n);
        const QByteArray target = files + '/' + trashed;
        struct stat st;
        if (::lstat(target.constData(), &st) == 0)
            continue;
        const QByteArray infoFile = info + '/' + trashed + ".trashinfo";
        const int fd = ::open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return fail(systemReason(errno));
        const bool written = writeAll(fd, text);
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            ::unlink(infoFile.constData());
            return fail(systemReason(written ? errno : writeError));
        }
        const int error = renameNoReplace(itemBytes, target);
        if (error == 0)
            return {};
        ::unlink(infoFile.constData());
        if (error == EEXIST)
            continue;
        return fail(systemReason(error));
    }
}

} // namespace platform
