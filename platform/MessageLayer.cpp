#include "platform/MessageLayer.h"

#include "platform/TextLines.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr char kMagic[4] = {'Q', 'V', 'M', '1'};
constexpr int kRecordSize = 16;
constexpr quint16 kFirstAtom = 0xC000;
constexpr int kMaxAtomLength = 255;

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

// A window lookup holds a shared lock on CLASS.lock for an instant; an exclusive lock that
// meets one is tried again for a short while, so that a lookup racing the registration
// cannot leave the window unfindable. A live window keeps its lock and still refuses.
bool lockExclusiveSoon(int fd)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        ::usleep(2000);
    }
    return false;
}

// Runs an operation on the atom table while holding its lock; the file descriptor closes
// (and the lock goes) when the guard ends.
class AtomTableLock {
public:
    AtomTableLock()
    {
        m_dir = sessionDir();
        if (m_dir.isEmpty())
            return;
        m_fd = ::open(encodePath(m_dir + QStringLiteral("/atoms.lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            return;
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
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
    QString tablePath() const { return m_dir + QStringLiteral("/atoms"); }
    QString tempPath() const { return m_dir + QStringLiteral("/atoms.tmp"); }

private:
    QString m_dir;
    int m_fd = -1;
};

struct AtomEntry {
    int count = 0;
    QByteArray text;
};
using AtomTable = std::map<quint16, AtomEntry>;

bool parseHexNumber(const QByteArray &digits, quint32 &out)
{
    bool ok = false;
    out = digits.toUInt(&ok, 16);
    return ok;
}

// Lines that do not follow the format are left out; of two lines for one atom the first counts.
AtomTable readAtomTable(const QString &path)
{
    AtomTable table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    for (const QByteArray &line : splitLines(file.readAll())) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 3 || parts[0].size() != 4)
            continue;
        quint32 atom = 0;
        if (!parseHexNumber(parts[0], atom) || atom < kFirstAtom || atom > 0xFFFF)
            continue;
        bool ok = false;
        const int count = parts[1].toInt(&ok, 10);
        if (!ok || count < 1 || parts[1].startsWith('+'))
            continue;
        const QByteArray &hex = parts[2];
        if (hex.isEmpty() || hex.size() % 2 != 0 || hex.size() > 2 * kMaxAtomLength)
            continue;
        bool valid = true;
        for (const char c : hex)
            valid = valid && std::isxdigit(static_cast<unsigned char>(c));
        if (!valid)
            continue;
        table.try_emplace(quint16(atom), AtomEntry{count, QByteArray::fromHex(hex)});
    }
    return table;
}

bool writeAtomTable(const AtomTableLock &lock, const AtomTable &table)
{
    QByteArray content;
    for (const auto &[atom, entry] : table) {
        content += QByteArray::number(atom, 16).toUpper().rightJustified(4, '0') + ' '
            + QByteArray::number(entry.count) + ' ' + entry.text.toHex() + '\n';
    }
    const QByteArray temp = encodePath(lock.tempPath());
    QFile file(lock.tempPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(content) != content.size() || !file.flush()) {
        file.close();
        ::unlink(temp.constData());
        return false;
    }
    file.close();
    if (::rename(temp.constData(), encodePath(lock.tablePath()).constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

bool sameTextIgnoringAsciiCase(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = char(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

QString sessionDir()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString dir = runtime.isEmpty()
        ? QStringLiteral("/tmp/qv-session-%1").arg(::getuid())
        : QFile::decodeName(runtime) + QStringLiteral("/qv-session");
    const QByteArray encoded = encodePath(dir);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // lstat: a link planted in the folder's place is not followed.
    struct stat st;
    if (::lstat(encoded.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
        || (st.st_mode & 077) != 0)
        return QString();
    return dir;
}

bool findWindow(const QString &windowClass)
{
    const QString dir = sessionDir();
    if (dir.isEmpty() || !validClassName(windowClass))
        return false;
    const int fd = ::open(encodePath(classFile(dir, windowClass, ".lock")).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // also drops the shared lock when it was granted
    return held;
}

bool postMessage(const QString &windowClass, unsigned msg, qint32 wParam, qint32 lParam)
{
    if (!findWindow(windowClass))
        return false;
    sockaddr_un addr;
    if (!fillSocketAddress(classFile(sessionDir(), windowClass, ".sock"), addr))
        return true;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0) {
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

// One accepted connection: its socket, its notifier and the bytes of a record not yet whole.
struct WindowEndpoint::Connection {
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    QByteArray pending;
};

WindowEndpoint::WindowEndpoint(QWidget *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
}

WindowEndpoint::~WindowEndpoint()
{
    unregisterWindow();
}

bool WindowEndpoint::registerWindow(const QString &windowClass, const QString &title)
{
    unregisterWindow();
    const QString dir = sessionDir();
    if (dir.isEmpty() || !validClassName(windowClass))
        return false;

    const int lockFd = ::open(encodePath(classFile(dir, windowClass, ".lock")).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0)
        return false;
    if (!lockExclusiveSoon(lockFd)) {
        ::close(lockFd);
        return false;
    }

    // Holding the lock, any socket file of the class is a dead window's.
    const QString socketPath = classFile(dir, windowClass, ".sock");
    const QByteArray encodedSocket = encodePath(socketPath);
    ::unlink(encodedSocket.constData());
    sockaddr_un addr;
    const int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd < 0 || !fillSocketAddress(socketPath, addr)
        || ::bind(listenFd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(listenFd, SOMAXCONN) != 0) {
        if (listenFd >= 0)
            ::close(listenFd);
        ::unlink(encodedSocket.constData());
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
    // Written whole under a temporary name and renamed, so that a reader never sees half.
    writeWholeFile(classFile(m_dir, m_class, ".title"), title.toUtf8(), DirectWrite::Off);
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
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break;
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(connection->notifier, &QSocketNotifier::activated, this, [this, fd] {
            if (readConnection(fd))
                deliver();
        });
        m_connections.emplace(fd, std::move(connection));
        // Data may already be waiting; it is delivered once every waiting peer is accepted.
        if (readConnection(fd))
            queued = true;
    }
    if (queued)
        deliver();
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
    bool closed = false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            connection.pending.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // End of stream or a real error ends the connection; EAGAIN waits for more.
        closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    const size_t queuedBefore = m_queue.size();
    qsizetype at = 0;
    while (connection.pending.size() - at >= kRecordSize) {
        const char *record = connection.pending.constData() + at;
        if (std::memcmp(record, kMagic, 4) != 0) {
            closed = true;
            break;
        }
        m_queue.push_back({getLe32(record + 4), qint32(getLe32(record + 8)), qint32(getLe32(record + 12))});
        at += kRecordSize;
    }
    connection.pending.remove(0, at);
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
        if (m_window) {
            if (m_window->isMinimized())
                m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
            m_window->show();
            m_window->raise();
            m_window->activateWindow();
        }
        return;
    }
    emit messageReceived(msg, wParam, lParam);
}

quint16 globalAddAtom(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > kMaxAtomLength)
        return 0;
    const AtomTableLock lock;
    if (!lock.held())
        return 0;
    AtomTable table = readAtomTable(lock.tablePath());
    quint16 atom = 0;
    for (auto &[key, entry] : table) {
        if (sameTextIgnoringAsciiCase(entry.text, text)) {
            if (entry.count == INT32_MAX)
                return key;
            ++entry.count;
            atom = key;
            break;
        }
    }
    if (atom == 0) {
        for (quint32 candidate = kFirstAtom; candidate <= 0xFFFF; ++candidate) {
            if (table.find(quint16(candidate)) == table.end()) {
                atom = quint16(candidate);
                table.emplace(atom, AtomEntry{1, text});
                break;
            }
        }
        if (atom == 0)
            return 0;
    }
    return writeAtomTable(lock, table) ? atom : 0;
}

QByteArray globalGetAtomName(quint16 atom, int bufferSize)
{
    if (bufferSize <= 1)
        return QByteArray();
    const AtomTableLock lock;
    if (!lock.held())
        return QByteArray();
    const AtomTable table = readAtomTable(lock.tablePath());
    const auto it = table.find(atom);
    return it == table.end() ? QByteArray() : it->second.text.left(bufferSize - 1);
}

void globalDeleteAtom(quint16 atom)
{
    const AtomTableLock lock;
    if (!lock.held())
        return;
    AtomTable table = readAtomTable(lock.tablePath());
    const auto it = table.find(atom);
    if (it == table.end())
        return;
    if (--it->second.count <= 0)
        table.erase(it);
    writeAtomTable(lock, table);
}

} // namespace platform
