#include "platform/OneInstance.h"

#include "platform/MessageLayer.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

// Locks taken by this process, by upper-cased program name; they stay open until it ends.
QHash<QString, int> &heldLocks()
{
    static QHash<QString, int> locks;
    return locks;
}

} // namespace

bool acquireInstanceLock(const QString &programFileName)
{
    const QString name = QFileInfo(programFileName).fileName().toUpper();
    if (heldLocks().contains(name))
        return true;
    const Result<QString> dir = sessionDir();
    // Without a usable session folder no other instance can be seen either: run unguarded.
    if (!dir || name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return true;
    const QByteArray path = QFile::encodeName(*dir + QLatin1Char('/') + name + QStringLiteral(".instance"));
    // Close-on-exec: a program started by this one must not inherit the lock.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return !busy;
    }
    heldLocks().insert(name, fd);
    return true;
}

bool activateRunningInstance(const QString &title)
{
    const Result<QString> session = sessionDir();
    if (!session)
        return false;
    const QString &dir = *session;
    const QByteArray wanted = title.toUtf8();
    const QStringList titles = QDir(dir).entryList({QStringLiteral("*.title")}, QDir::Files, QDir::Name);
    for (const QString &entry : titles) {
        RegularFile titleFile;
        // A title longer than any window's is not read whole.
        if (!titleFile.open(dir + QLatin1Char('/') + entry, Links::NotFollowed)
            || titleFile.file().read(wanted.size() + 1) != wanted)
            continue;
        const QString windowClass = entry.chopped(int(sizeof(".title") - 1));
        if (findWindow(windowClass))
            return postMessage(windowClass, kActivateMessage, 0, 0);
    }
    return false;
}

} // namespace platform
