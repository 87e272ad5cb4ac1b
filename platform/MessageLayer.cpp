#include "platform/MessageLayer.h"

#include "platform/MessageLayerAtomTable.h"
#include "platform/WholeFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <ftw.h>
#include <optional>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr char kMagic[4] = {'Q', 'V', 'M', '1'};
constexpr int kRecordSize = 16;
// Connections held open at most.
constexpr int kMaxConnections = 256;
constexpr std::chrono::milliseconds kIdleSweepInterval{500};
// How long accepting rests when the process is out of file descriptors.
constexpr std::chrono::milliseconds kAcceptPause{100};
// How long a post tries again to reach a window that is found but not yet listening.
constexpr std::chrono::milliseconds kPostRetryTime{250};
// The longest wait on a lock of the session folder.
constexpr std::chrono::milliseconds kLockWait{1000};
// A window lookup holds a shared lock on CLASS.lock for an instant; registration tries
// again for this long, so that a lookup racing it cannot leave the window unfindable.
constexpr std::chrono::milliseconds kClassLockWait{100};

QByteArray encodePath(const QString &path)
{
    return QFile::encodeName(path);
}

// A class name becomes part of file names in the session folder; one that could step out
// of it, or that names nothing, is never registered or found.
bool validClassName(const QString &windowClass)
{
    return !windowClass.isEmpty() && !windowClass.contains(QLatin1Char('/'))
        && !windowClass.startsWith(QLatin1Char('.')) && !windowClass.contains(QChar(0));
}

QString classFile(const QString &dir, const QString &windowClass, const char *suffix)
{
    return dir + QLatin1Char('/') + windowClass + QLatin1String(suffix);
}

void putLe32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

quint32 getLe32(const char *p)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | quint8(p[i]);
    return v;
}

bool fillSocketAddress(const QString &path, sockaddr_un &addr)
{
    const QByteArray encoded = encodePath(path);
    if (encoded.size() >= qsizetype(sizeof(addr.sun_path)))
        return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

// A blocking flock is woken by a real-time signal of the layer's own, sent to the
// waiting thread every few milliseconds until the time limit; its handler does nothing,
// so the wait returns EINTR. Waiting in the kernel rather than polling keeps the turns
// fair: a blocked waiter gets the lock as soon as it is free, even from a peer that
// takes it again at once.
const int kWakeSignal = SIGRTMIN + 5;
constexpr long kWakeIntervalNs = 5'000'000;

extern "C" void ignoreWakeSignal(int) {}

bool wakeSignalInstalled()
{
    static const bool installed = [] {
        struct sigaction current {};
        if (::sigaction(kWakeSignal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            return false;
        struct sigaction action {};
        action.sa_handler = ignoreWakeSignal;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the wait must return
        return ::sigaction(kWakeSignal, &action, nullptr) == 0;
    }();
    return installed;
}

// Takes the flock within the time limit, so that a peer keeping a lock makes the call
// fail instead of freezing the caller.
bool lockWithin(int fd, int operation, std::chrono::milliseconds limit)
{
    if (::flock(fd, operation | LOCK_NB) == 0)
        return true;
    if (errno != EWOULDBLOCK && errno != EINTR)
        return false;
    const QDeadlineTimer deadline(limit);

    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = kWakeSignal;
    event._sigev_un._tid = ::gettid();
    timer_t timer{};
    sigset_t wake, previous;
    ::sigemptyset(&wake);
    ::sigaddset(&wake, kWakeSignal);
    if (wakeSignalInstalled() && ::timer_create(CLOCK_MONOTONIC, &event, &timer) == 0) {
        // Repeating, so that a tick that comes before the wait begins is followed by another.
        const itimerspec ticks{{0, kWakeIntervalNs}, {0, kWakeIntervalNs}};
        ::pthread_sigmask(SIG_UNBLOCK, &wake, &previous);
        bool locked = false;
        if (::timer_settime(timer, 0, &ticks, nullptr) == 0) {
            for (;;) {
                if (::flock(fd, operation) == 0) {
                    locked = true;
                    break;
                }
                if (errno != EINTR || deadline.hasExpired())
                    break;
            }
        }
        ::timer_delete(timer);
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return locked;
    }

    // Without the signal: tries again now and then.
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (deadline.hasExpired())
            return false;
        ::usleep(1000);
    }
}

// Removes what stands at path when it is the user's own, of any type: a folder with its
// contents, a link itself and never what it points to.
bool removeEntry(const QString &path)
{
    const QByteArray encoded = encodePath(path);
    struct stat st;
    if (::lstat(encoded.constData(), &st) != 0)
        return errno == ENOENT;
    if (st.st_uid != ::getuid())
        return false;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(encoded.constData()) == 0 || errno == ENOENT;
    const auto removeOne = [](const char *entry, const struct stat *, int, FTW *) {
        return ::remove(entry) == 0 || errno == ENOENT ? 0 : -1;
    };
    return ::nftw(encoded.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT) == 0;
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return ::lstat(encodePath(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens CLASS.lock, first replacing an entry of another type left in its place. The
// replacement holds the session folder's own lock, so that two registrations at once
// cannot each remove the lock file the other has just made.
int openClassLock(const QString &dir, const QString &path)
{
    const QByteArray encoded = encodePath(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat st;
        if (::lstat(encoded.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
            const int dirFd = ::open(encodePath(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dirFd < 0)
                return -1;
            const bool removed = lockWithin(dirFd, LOCK_EX, kLockWait) && (isRegularFile(path) || removeEntry(path));
            ::close(dirFd);
            if (!removed)
                return -1;
        }
        const int fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            return fd;
        if (fd >= 0)
            ::close(fd);
    }
    return -1;
}

// Runs an operation on the atom table while holding its lock; the file descriptor closes
// (and the lock goes) when the guard ends.
class AtomTableLock {
public:
    AtomTableLock()
    {
        const Result<QString> dir = sessionDir();
        if (!dir)
            return;
        m_dir = *dir;
        m_fd = ::open(encodePath(m_dir + QStringLiteral("/atoms.lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (m_fd >= 0 && !lockWithin(m_fd, LOCK_EX, kLockWait)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~AtomTableLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    AtomTableLock(const AtomTableLock &) = delete;
    AtomTableLock &operator=(const AtomTableLock &) = delete;

    bool held() const { return m_fd >= 0; }

    // The table as it stands; nothing when it cannot be read or is larger than any table
    // can be (a missing file is an empty table).
    std::optional<AtomTable> read() const
    {
        const int fd = ::open(encodePath(tablePath()).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            return errno == ENOENT ? std::optional<AtomTable>(AtomTable()) : std::nullopt;
        QByteArray content;
        struct stat st;
        bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= AtomTable::kMaxTableSize;
        if (ok)
            content.reserve(qsizetype(st.st_size));
        char buffer[65536];
        // The file may grow while it is read: no more than the largest table is taken.
        while (ok) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n == 0)
                break;
            if (n > 0) {
                content.append(buffer, n);
                ok = content.size() <= AtomTable::kMaxTableSize;
            } else {
                ok = errno == EINTR;
            }
        }
        ::close(fd);
        return ok ? std::optional<AtomTable>(AtomTable::parse(content)) : std::nullopt;
    }

    // Written whole to atoms.tmp, then renamed over the table.
    bool write(const AtomTable &table) const
    {
        const QByteArray content = table.serialize();
        // No table is written that its readers would refuse.
        if (content.size() > AtomTable::kMaxTableSize)
            return false;
        const QByteArray temp = encodePath(m_dir + QStringLiteral("/atoms.tmp"));
        // Whatever a dead writer left there goes first; a link in its place is never followed.
        if (!removeEntry(m_dir + QStringLiteral("/atoms.tmp")))
            return false;
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        bool ok = true;
        for (qsizetype done = 0; ok && done < content.size();) {
            const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
            if (n > 0)
                done += n;
            else
                ok = n < 0 && errno == EINTR;
        }
        ok = ::close(fd) == 0 && ok;
        if (!ok || ::rename(temp.constData(), encodePath(tablePath()).constData()) != 0) {
            ::unlink(temp.constData());
            return false;
        }
        return true;
    }

private:
    QString tablePath() const { return m_dir + QStringLiteral("/atoms"); }

    QString m_dir;
    int m_fd = -1;
};

} // namespace

namespace {

// Makes the folder and the missing folders above it with mode 0700, as the cache folder
// of a new user is made; false with errno when one cannot be made.
bool makePrivatePath(const QString &path)
{
    const QByteArray encoded = encodePath(path);
    if (::mkdir(encoded.constData(), 0700) == 0 || errno == EEXIST)
        return true;
    if (errno != ENOENT)
        return false;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0 || !makePrivatePath(path.left(slash)))
        return false;
    return ::mkdir(encoded.constData(), 0700) == 0 || errno == EEXIST;
}

QString cacheFolder()
{
    const QString cache = QFile::decodeName(qgetenv("XDG_CACHE_HOME"));
    // A relative path is no folder of the basedir rules.
    if (cache.startsWith(QLatin1Char('/')))
        return cache;
    return QDir::homePath() + QStringLiteral("/.cache");
}

} // namespace

Result<QString> sessionDir()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString parent = runtime.isEmpty() ? cacheFolder() : QFile::decodeName(runtime);
    const QString dir = parent + QStringLiteral("/qv-session");
    const QByteArray encoded = encodePath(dir);
    const auto unusable = [&dir](const QString &why) {
        return fail(QStringLiteral("The session folder \"%1\" cannot be used: %2. The programs of the "
                                   "workbench cannot find or message each other, and a second start of a "
                                   "program is not noticed.")
                        .arg(dir, why));
    };
    // Room for "/" + the longest class + ".sock" and the end mark.
    if (encoded.size() + 1 + kLongestWindowClass + 5 + 1 > qsizetype(sizeof(sockaddr_un::sun_path)))
        return unusable(QStringLiteral("the paths of its sockets would not fit in the %1 bytes of a socket address")
                            .arg(sizeof(sockaddr_un::sun_path)));
    // The runtime folder is the session's own; a cache folder is made when missing.
    const bool made = runtime.isEmpty() ? makePrivatePath(dir)
                                        : ::mkdir(encoded.constData(), 0700) == 0 || errno == EEXIST;
    if (!made)
        return unusable(QStringLiteral("it cannot be made (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    // lstat: a link planted in the folder's place is not followed.
    struct stat st;
    if (::lstat(encoded.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return unusable(QStringLiteral("it is not a folder"));
    if (st.st_uid != ::getuid())
        return unusable(QStringLiteral("it belongs to another user"));
    if ((st.st_mode & 077) != 0)
        return unusable(QStringLiteral("other users have access to it (mode %1, not 0700)")
                            .arg(uint(st.st_mode & 07777), 4, 8, QLatin1Char('0')));
    return dir;
}

bool findWindow(const QString &windowClass)
{
    const Result<QString> dir = sessionDir();
    if (!dir || !validClassName(windowClass))
        return false;
    const int fd = ::open(encodePath(classFile(*dir, windowClass, ".lock")).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // also drops the shared lock when it was granted
    return held;
}

bool postMessage(const QString &windowClass, unsigned msg, qint32 wParam, qint32 lParam)
{
    if (!findWindow(windowClass))
        return false;
    sockaddr_un addr;
    const Result<QString> dir = sessionDir();
    if (!dir || !fillSocketAddress(classFile(*dir, windowClass, ".sock"), addr))
        return true;
    // A window is found from the moment it holds its lock, a little before it listens, and a
    // busy window's backlog may be full for a moment: such a connect is tried again briefly,
    // while the window exists.
    const QDeadlineTimer retryUntil(kPostRetryTime);
    int fd = -1;
    int connected = -1;
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return true;
        connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
        const bool notYet = connected != 0 && (errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN);
        if (!notYet || retryUntil.hasExpired() || !findWindow(windowClass))
            break;
        ::close(fd);
        ::usleep(1000);
    }
    if (connected == 0) {
        char record[kRecordSize];
        std::memcpy(record, kMagic, 4);
        putLe32(record + 4, msg);
        putLe32(record + 8, quint32(wParam));
        putLe32(record + 12, quint32(lParam));
        // A short or failed write is a failed post: ignored.
        [[maybe_unused]] const ssize_t written = ::send(fd, record, kRecordSize, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    ::close(fd);
    return true;
}

// One accepted connection: its socket, its notifier, the bytes of a record not yet whole,
// and when it last brought a whole record (or was accepted).
struct WindowEndpoint::Connection {
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    QByteArray pending;
    QDeadlineTimer idleDeadline;
    quint64 lastProgress = 0; // order of progress among the connections
};

WindowEndpoint::WindowEndpoint(QObject *parent)
    : QObject(parent)
{
    m_idleTimer.setInterval(kIdleSweepInterval);
    connect(&m_idleTimer, &QTimer::timeout, this, &WindowEndpoint::dropIdleConnections);
    m_acceptPause.setSingleShot(true);
    m_acceptPause.setInterval(kAcceptPause);
    connect(&m_acceptPause, &QTimer::timeout, this, [this] {
        if (m_listenNotifier)
            m_listenNotifier->setEnabled(true);
    });
}

WindowEndpoint::~WindowEndpoint()
{
    unregisterWindow();
}

bool WindowEndpoint::registerWindow(const QString &windowClass, const QString &title)
{
    unregisterWindow();
    const Result<QString> session = sessionDir();
    if (!session || !validClassName(windowClass))
        return false;
    const QString &dir = *session;

    const int lockFd = openClassLock(dir, classFile(dir, windowClass, ".lock"));
    if (lockFd < 0)
        return false;
    if (!lockWithin(lockFd, LOCK_EX, kClassLockWait)) {
        ::close(lockFd);
        return false;
    }

    // Holding the lock, whatever stands under the class's other names is a dead window's.
    const QString socketPath = classFile(dir, windowClass, ".sock");
    sockaddr_un addr;
    const int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const bool bound = listenFd >= 0 && removeEntry(socketPath) && removeEntry(classFile(dir, windowClass, ".title"))
                    && fillSocketAddress(socketPath, addr)
                    && ::bind(listenFd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    if (!bound || ::listen(listenFd, SOMAXCONN) != 0) {
        if (listenFd >= 0)
            ::close(listenFd);
        // Only a socket file of its own is removed: another user's entry stays.
        if (bound)
            ::unlink(encodePath(socketPath).constData());
        ::close(lockFd);
        return false;
    }

    m_lockFd = lockFd;
    m_listenFd = listenFd;
    m_class = windowClass;
    m_dir = dir;
    m_listenNotifier = new QSocketNotifier(listenFd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &WindowEndpoint::acceptConnections);
    setTitle(title);
    return true;
}

void WindowEndpoint::setTitle(const QString &title)
{
    if (!isRegistered())
        return;
    // Written whole under a temporary name and renamed, so that a reader never sees half. A
    // title that cannot be written leaves the old one, as a failed post is ignored.
    static_cast<void>(writeWholeFile(classFile(m_dir, m_class, ".title"), title.toUtf8(), DirectWrite::Off));
}

void WindowEndpoint::setIdleTimeout(std::chrono::milliseconds timeout)
{
    m_idleTimeout = timeout;
    m_idleTimer.setInterval(std::min(kIdleSweepInterval, timeout));
}

void WindowEndpoint::unregisterWindow()
{
    // Notifiers go by deleteLater: this may run inside one of their own signals.
    m_queue.clear();
    for (auto &[fd, connection] : m_connections) {
        connection->notifier->setEnabled(false);
        connection->notifier->deleteLater();
        ::close(fd);
    }
    m_connections.clear();
    m_idleTimer.stop();
    m_acceptPause.stop();
    if (m_listenFd >= 0) {
        m_listenNotifier->setEnabled(false);
        m_listenNotifier->deleteLater();
        m_listenNotifier = nullptr;
        ::close(m_listenFd);
        m_listenFd = -1;
    }
    if (m_lockFd >= 0) {
        ::unlink(encodePath(classFile(m_dir, m_class, ".sock")).constData());
        ::unlink(encodePath(classFile(m_dir, m_class, ".title")).constData());
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    m_class.clear();
}

void WindowEndpoint::acceptConnections()
{
    bool queued = false;
    // Bounded, so that a stream of new connections cannot hold the thread; the notifier
    // fires again for the rest.
    for (int accepted = 0; accepted < kMaxConnections && m_listenFd >= 0; ++accepted) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of file descriptors or memory, the waiting peer stays queued: wait a
            // moment instead of being woken for it again at once.
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                m_listenNotifier->setEnabled(false);
                m_acceptPause.start();
            }
            break;
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        // At the limit the connection that has waited longest for a record gives way:
        // peers that post write at once and close, so it is an idle one.
        if (m_connections.size() >= size_t(kMaxConnections)) {
            const auto oldest = std::min_element(
                m_connections.begin(), m_connections.end(),
                [](const auto &a, const auto &b) { return a.second->lastProgress < b.second->lastProgress; });
            closeConnection(oldest->first);
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->idleDeadline.setRemainingTime(m_idleTimeout);
        connection->lastProgress = ++m_progress;
        connection->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(connection->notifier, &QSocketNotifier::activated, this, [this, fd] {
            if (readConnection(fd))
                deliver();
        });
        m_connections.emplace(fd, std::move(connection));
        if (!m_idleTimer.isActive())
            m_idleTimer.start();
        // Data may already be waiting; it is delivered once every waiting peer is accepted.
        if (readConnection(fd))
            queued = true;
    }
    if (queued)
        deliver();
}

void WindowEndpoint::dropIdleConnections()
{
    std::vector<int> idle;
    for (const auto &[fd, connection] : m_connections) {
        if (connection->idleDeadline.hasExpired())
            idle.push_back(fd);
    }
    for (const int fd : idle)
        closeConnection(fd);
    if (m_connections.empty())
        m_idleTimer.stop();
}

void WindowEndpoint::closeConnection(int fd)
{
    const auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    // The notifier may be the one whose signal is running now.
    it->second->notifier->setEnabled(false);
    it->second->notifier->deleteLater();
    ::close(fd);
    m_connections.erase(it);
}

bool WindowEndpoint::readConnection(int fd)
{
    const auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return false;
    Connection &connection = *it->second;
    const size_t queuedBefore = m_queue.size();
    bool closed = false;
    char buffer[4096];
    while (!closed) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // End of stream or a real error ends the connection; EAGAIN waits for more.
            closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        connection.pending.append(buffer, n);
        qsizetype at = 0;
        for (; connection.pending.size() - at >= kRecordSize; at += kRecordSize) {
            const char *record = connection.pending.constData() + at;
            if (std::memcmp(record, kMagic, 4) != 0) {
                closed = true;
                break;
            }
            m_queue.push_back({getLe32(record + 4), qint32(getLe32(record + 8)), qint32(getLe32(record + 12))});
        }
        connection.pending.remove(0, at);
    }
    if (m_queue.size() > queuedBefore) {
        connection.idleDeadline.setRemainingTime(m_idleTimeout);
        connection.lastProgress = ++m_progress;
    }
    // A record cut short by the end of the connection is dropped with it.
    if (closed)
        closeConnection(fd);
    return m_queue.size() > queuedBefore;
}

void WindowEndpoint::deliver()
{
    // A handler may run a nested event loop (a message box) in which further records
    // arrive and are delivered; taking each record off the queue before handling it keeps
    // the order, and the guard stops when a handler destroyed the endpoint.
    QPointer<WindowEndpoint> self(this);
    while (self && !m_queue.empty()) {
        const Record record = m_queue.front();
        m_queue.pop_front();
        handleRecord(record.msg, record.wParam, record.lParam);
    }
}

void WindowEndpoint::handleRecord(unsigned msg, qint32 wParam, qint32 lParam)
{
    if (msg == kActivateMessage) {
        emit activateRequested();
        return;
    }
    emit messageReceived(msg, wParam, lParam);
}

quint16 globalAddAtom(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > AtomTable::kMaxTextLength)
        return 0;
    const AtomTableLock lock;
    std::optional<AtomTable> table = lock.held() ? lock.read() : std::nullopt;
    if (!table)
        return 0;
    const quint16 atom = table->add(text);
    return atom != 0 && lock.write(*table) ? atom : 0;
}

QByteArray globalGetAtomName(quint16 atom, int bufferSize)
{
    if (bufferSize <= 1)
        return QByteArray();
    const AtomTableLock lock;
    const std::optional<AtomTable> table = lock.held() ? lock.read() : std::nullopt;
    const std::optional<QByteArray> text = table ? table->text(atom) : std::nullopt;
    return text ? text->left(bufferSize - 1) : QByteArray();
}

void globalDeleteAtom(quint16 atom)
{
    const AtomTableLock lock;
    std::optional<AtomTable> table = lock.held() ? lock.read() : std::nullopt;
    if (table && table->release(atom))
        lock.write(*table);
}

} // namespace platform
