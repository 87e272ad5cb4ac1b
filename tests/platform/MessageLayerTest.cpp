/*
 * Exercises the message layer through which one user's windows find each other and exchange
 * messages. A window registers a class name in a private session folder, which leaves a lock, a
 * socket and a title file there; others look the name up and post 16-byte records to that socket.
 * Most tests drive a WindowEndpoint in this process and check what it emits. RawConnection sends
 * hand-made bytes to test framing, bad input, idle timeouts and connection limits. Peer child
 * processes test locks held across processes, killed windows and traffic with atoms, and the tests
 * poll with waitFor.
 */
#include "PlatformPeer.h"

#include "platform/MessageLayer.h"
#include "support/FileSizeLimit.h"
#include "widgets/WindowActivation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::WindowEndpoint;

namespace {

// One delivered message as emitted by messageReceived; the defaulted == lets whole lists be
// compared with EXPECT_EQ.
struct Received {
    unsigned msg;
    qint32 w;
    qint32 l;
    bool operator==(const Received &) const = default;
};

// Found by googletest through argument-dependent lookup, so failure messages show records as {msg,
// w, l} instead of raw bytes.
void PrintTo(const Received &r, std::ostream *os)
{
    *os << "{" << r.msg << ", " << r.w << ", " << r.l << "}";
}

// Builds one wire record: the magic, then msg, w and l as 4 bytes each, lowest byte first, 16
// bytes in all. For example msg 3128 (0x0C38) gives 38 0C 00 00. The cast keeps the
// two's-complement bits, so l = -1 gives FF FF FF FF.
QByteArray record(const char *magic, quint32 msg, qint32 w, qint32 l)
{
    // Exactly 4 bytes of magic are taken, with no terminating zero.
    QByteArray r(magic, 4);
    for (const quint32 v : {msg, quint32(w), quint32(l)}) {
        for (int i = 0; i < 4; ++i)
            r += char((v >> (8 * i)) & 0xFF);
    }
    return r;
}

// A connection to a window's socket that the test writes raw bytes to.
class RawConnection {
public:
    // Connects to <session>/<class>.sock and sends nothing. A failed connect is only recorded in
    // m_connected and not asserted, so each test checks connected() itself. The session folder
    // must exist, since the value of sessionDir() is taken.
    explicit RawConnection(const QString &windowClass)
    {
        // SOCK_CLOEXEC keeps the descriptor from being inherited by programs the test starts.
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(platform::sessionDir().value() + QLatin1Char('/') + windowClass
                                                  + ".sock");
        // The zero-initialised sockaddr_un supplies the terminating zero after the copied path, as
        // long as the path is shorter than sun_path.
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    }
    ~RawConnection() { close(); }
    bool connected() const { return m_connected; }
    // True once the window has closed its end.
    bool closedByWindow() const
    {
        char byte;
        // A non-blocking peek tells the cases apart without consuming data. A return of 0 is end
        // of file. An error other than EAGAIN/EWOULDBLOCK, such as a reset, also counts as closed.
        // EAGAIN means the connection is open with nothing pending, and a pending byte (n == 1)
        // also counts as open.
        const ssize_t n = ::recv(m_fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    // Every byte must go out in one send; a short or failed send fails the test.
    void write(const QByteArray &bytes) { ASSERT_EQ(tryWrite(bytes), bytes.size()); }
    // For a connection the window may have closed meanwhile.
    ssize_t tryWrite(const QByteArray &bytes)
    {
        // MSG_NOSIGNAL makes a send to a connection the window already closed return -1 (EPIPE)
        // instead of raising SIGPIPE, which would end the test process.
        return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    }
    void close()
    {
        // Idempotent: m_fd is reset to -1, so the destructor after an explicit close() does
        // nothing.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

class MessageLayerTest : public SessionFolderTest {
protected:
    // A registered window whose messages are recorded.
    struct Window {
        // widget is declared before endpoint, so it exists when endpoint is built with its address
        // and is destroyed after it.
        QWidget widget;
        WindowEndpoint endpoint{&widget};
        QList<Received> received;
        Window()
        {
            // Hooks activation requests up to the widget, which is what lets the activation test
            // see a minimised window restored.
            widgets::activateOnRequest(endpoint, &widget);
            // Records every message the endpoint emits, in arrival order, for the tests to
            // compare.
            QObject::connect(&endpoint, &WindowEndpoint::messageReceived, [this](unsigned m, qint32 w, qint32 l) {
                received.append({m, w, l});
            });
        }
    };
};

} // namespace

TEST_F(MessageLayerTest, SessionFolderIsPrivate)
{
    const QString dir = platform::sessionDir().value();
    // The session folder is the fixed name qv-session under the runtime directory that the fixture
    // provides.
    EXPECT_EQ(dir, runtimeDir() + QStringLiteral("/qv-session"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    // Only the owner's bits may be set: any group or other permission would make the mode differ
    // from 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
}

TEST_F(MessageLayerTest, WindowIsFoundWhileRegistered)
{
    // With nothing registered, both lookup and post fail.
    EXPECT_FALSE(platform::findWindow(QStringLiteral("TQVMainForm")));
    EXPECT_FALSE(platform::postMessage(QStringLiteral("TQVMainForm"), 3128, 1, 2));
    {
        Window window;
        // The title given at registration is what the .title file holds.
        ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVMainForm"), QStringLiteral("Main")));
        EXPECT_TRUE(window.endpoint.isRegistered());
        EXPECT_TRUE(platform::findWindow(QStringLiteral("TQVMainForm")));
        EXPECT_FALSE(platform::findWindow(QStringLiteral("TQVEditorForm")));
        const QString dir = platform::sessionDir().value();
        QFile title(dir + QStringLiteral("/TQVMainForm.title"));
        ASSERT_TRUE(title.open(QIODevice::ReadOnly));
        EXPECT_EQ(title.readAll(), QByteArray("Main"));
        EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/TQVMainForm.sock")));

        // A second window of the class is refused while the first lives.
        Window second;
        // Refused while the first window lives, and the post below reaches only the first.
        EXPECT_FALSE(second.endpoint.registerWindow(QStringLiteral("TQVMainForm"), QStringLiteral("Other")));
        EXPECT_TRUE(platform::postMessage(QStringLiteral("TQVMainForm"), 3128, 1, 2));
        // Polled because delivery goes through the socket and comes back as a signal.
        EXPECT_TRUE(waitFor([&] { return !window.received.isEmpty(); }));
        EXPECT_EQ(window.received, (QList<Received>{{3128, 1, 2}}));
        EXPECT_TRUE(second.received.isEmpty());
    }
    // Destroying the Window unregisters it: the lookup fails, its socket and title files are gone,
    // and the class can be registered again.
    EXPECT_FALSE(platform::findWindow(QStringLiteral("TQVMainForm")));
    EXPECT_FALSE(QFileInfo::exists(platform::sessionDir().value() + QStringLiteral("/TQVMainForm.sock")));
    EXPECT_FALSE(QFileInfo::exists(platform::sessionDir().value() + QStringLiteral("/TQVMainForm.title")));
    Window again;
    EXPECT_TRUE(again.endpoint.registerWindow(QStringLiteral("TQVMainForm"), QStringLiteral("Main")));
}

TEST_F(MessageLayerTest, TitleThatCannotBeWrittenKeepsTheOldOne)
{
    Window window;
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVMainForm"), QStringLiteral("Main")));
    const QDir dir(platform::sessionDir().value());
    // QDir::System is needed so the socket file shows up in the listing compared afterwards.
    const QStringList before = dir.entryList(QDir::Files | QDir::System | QDir::Hidden);
    {
        // While full lives, active() confirms that the title can no longer be written. setTitle
        // must keep the old content and leave no extra entry behind, as the listing comparison
        // checks.
        const FileSizeLimit full(0);
        ASSERT_TRUE(full.active());
        window.endpoint.setTitle(QStringLiteral("Another title"));
    }
    QFile title(dir.filePath(QStringLiteral("TQVMainForm.title")));
    ASSERT_TRUE(title.open(QIODevice::ReadOnly));
    EXPECT_EQ(title.readAll(), QByteArray("Main"));
    EXPECT_EQ(dir.entryList(QDir::Files | QDir::System | QDir::Hidden), before);
}

TEST_F(MessageLayerTest, LookupsMeanwhileDoNotSpoilARegistration)
{
    std::atomic<bool> stop = false;
    // Looks the same class up without pause on another thread while it is being registered and
    // unregistered over and over.
    std::thread prober([&] {
        while (!stop)
            platform::findWindow(QStringLiteral("TQVExplorerForm"));
    });
    int registered = 0;
    // Each round registers a fresh Window and unregisters it at the end of the round. A true
    // converts to 1, so every one of the 300 rounds must succeed.
    for (int i = 0; i < 300; ++i) {
        Window window;
        registered += window.endpoint.registerWindow(QStringLiteral("TQVExplorerForm"), QStringLiteral("Explorer"));
    }
    stop = true;
    prober.join();
    EXPECT_EQ(registered, 300);
}

TEST_F(MessageLayerTest, ClassNamesThatLeaveTheFolderAreRefused)
{
    Window window;
    // The empty name, a parent step, a slash and a leading dot are all refused, both for
    // registering and for lookup.
    for (const char *name : {"", "../TQVMainForm", "a/b", ".hidden"}) {
        EXPECT_FALSE(window.endpoint.registerWindow(QString::fromLatin1(name), QStringLiteral("t"))) << name;
        EXPECT_FALSE(platform::findWindow(QString::fromLatin1(name))) << name;
    }
}

TEST_F(MessageLayerTest, RecordsArriveWholeAndInOrder)
{
    Window window;
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVEditorForm"), QStringLiteral("Editor")));
    QList<Received> expected;
    // Posts 200 numbered messages (3129, i, -i) first. The final comparison needs them all to
    // arrive before the raw records and in the order they were posted.
    for (int i = 0; i < 200; ++i) {
        platform::postMessage(QStringLiteral("TQVEditorForm"), 3129, i, -i);
        expected.append({3129, i, -i});
    }
    // Several records on one connection, split at odd places.
    RawConnection raw(QStringLiteral("TQVEditorForm"));
    ASSERT_TRUE(raw.connected());
    // Three records of 16 bytes, 48 in all. 0xFFFFFFFF covers the top of the unsigned range, and
    // 2147483647 is the largest qint32.
    const QByteArray three = record("QVM1", 3132, -1, 2147483647) + record("QVM1", 0xFFFFFFFFu, 7, 8)
                           + record("QVM1", 3133, 0, 0);
    // 5 bytes are the magic plus the lowest byte of the first msg, so no whole record is available
    // yet.
    raw.write(three.left(5));
    EXPECT_TRUE(waitFor([&] { return window.received.size() == 200; }));
    // Gives the window one more chance to handle the partial bytes, so that a premature delivery
    // would show in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.received.size(), 200) << "half a record is held back";
    // Bytes 5 to 24 finish the first record (at byte 16) and reach 9 bytes into the second. The
    // remaining 23 bytes complete the second and third.
    raw.write(three.mid(5, 20));
    raw.write(three.mid(25));
    expected.append({{3132, -1, 2147483647}, {0xFFFFFFFFu, 7, 8}, {3133, 0, 0}});
    EXPECT_TRUE(waitFor([&] { return window.received.size() == expected.size(); }));
    EXPECT_EQ(window.received, expected);
}

TEST_F(MessageLayerTest, BadOrCutRecordsAreDroppedAndLaterPostsStillArrive)
{
    Window window;
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVExplorerForm"), QStringLiteral("Explorer")));
    {
        // A record without the magic ends its connection: what follows it is not read.
        RawConnection raw(QStringLiteral("TQVExplorerForm"));
        // The first record is delivered. The bad magic of the second ends the connection, so the
        // third never arrives.
        raw.write(record("QVM1", 1, 1, 1) + record("QVM2", 2, 2, 2) + record("QVM1", 3, 3, 3));
    }
    {
        // Cut short by the end of the connection.
        RawConnection raw(QStringLiteral("TQVExplorerForm"));
        // 15 of 16 bytes, one short of a whole record, so nothing is delivered.
        raw.write(record("QVM1", 4, 4, 4).left(15));
    }
    {
        // Garbage shorter than a record, then the connection closes.
        RawConnection raw(QStringLiteral("TQVExplorerForm"));
        raw.write("\xff\x00garbage");
    }
    {
        // A connection that never sends anything and stays open meanwhile.
        RawConnection idle(QStringLiteral("TQVExplorerForm"));
        platform::postMessage(QStringLiteral("TQVExplorerForm"), 3133, 0, 0);
        platform::postMessage(QStringLiteral("TQVExplorerForm"), 42424, 5,
                              6); // unknown: passed on, ignored by the window
        platform::postMessage(QStringLiteral("TQVExplorerForm"), 3133, 9, 9);
        // Four entries: the first record of the bad connection plus the three posts, which get
        // through although the idle connection is still open.
        EXPECT_TRUE(waitFor([&] { return window.received.size() >= 4; }));
    }
    // Runs after the idle connection has closed, so any late delivery from the dropped connections
    // would show in the comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.received, (QList<Received>{{1, 1, 1}, {3133, 0, 0}, {42424, 5, 6}, {3133, 9, 9}}));
}

TEST_F(MessageLayerTest, PeerOfAnotherUserIsNotHeard)
{
    // Only root can take on another user id in the child below.
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    Window window;
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVMainForm"), QStringLiteral("Main")));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(platform::sessionDir().value() + QStringLiteral("/TQVMainForm.sock"));
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    // The child's record carries distinct values (66, 66), so an accidental delivery would stand
    // out.
    const QByteArray bytes = record("QVM1", 3128, 66, 66);

    // The child connects with another effective user id (what SO_PEERCRED reports) while
    // its file-system id stays root's, so that it may reach the private folder.
    const pid_t child = ::fork();
    if (child == 0) {
        // setresuid with -1 for the real and saved ids changes only the effective id. Exit codes
        // 2, 3 and 4 tell which step failed.
        if (::syscall(SYS_setresuid, -1, 65534, -1) != 0)
            ::_exit(2);
        ::setfsuid(0);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            ::_exit(3);
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        ::close(fd);
        ::_exit(written ? 0 : 4);
    }
    // The parent checks that the child connected and wrote the whole record, so the window did
    // receive the bytes and chose to ignore them.
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // A normal post after the child's record. Once it arrives, the list holding only this post
    // shows the child's record was dropped.
    platform::postMessage(QStringLiteral("TQVMainForm"), 3128, 1, 1);
    EXPECT_TRUE(waitFor([&] { return !window.received.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.received, (QList<Received>{{3128, 1, 1}}));
}

TEST_F(MessageLayerTest, ActivationRestoresTheWindowAndIsNotPassedOn)
{
    Window window;
    // Minimised before registration, so a restore can only come from the activation message.
    window.widget.showMinimized();
    ASSERT_TRUE(window.widget.isMinimized());
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVEditorForm"), QStringLiteral("Editor")));
    // The activation message is handled by the activation hook-up and is not emitted as
    // messageReceived, so received stays empty.
    platform::postMessage(QStringLiteral("TQVEditorForm"), platform::kActivateMessage, 0, 0);
    EXPECT_TRUE(waitFor([&] { return !window.widget.isMinimized(); }));
    EXPECT_TRUE(window.widget.isVisible());
    EXPECT_TRUE(window.received.isEmpty());
}

TEST_F(MessageLayerTest, NestedEventLoopOfAHandlerGetsTheLaterMessages)
{
    Window window;
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVEditorForm"), QStringLiteral("Editor")));
    QList<int> order; // message numbers, negative when the handler ended
    // A second handler besides the Window's recorder. It logs each message at the start and,
    // negated, at the end of its handling.
    QObject::connect(&window.endpoint, &WindowEndpoint::messageReceived, [&](unsigned msg, qint32, qint32) {
        order.append(int(msg));
        if (msg == 1) {
            // Like a message box: a nested loop that ends once message 3 is in.
            platform::postMessage(QStringLiteral("TQVEditorForm"), 3, 0, 0);
            waitFor([&] { return order.contains(3); });
        }
        order.append(-int(msg));
    });
    // Messages 1 and 2 arrive on one connection, so message 2 is already waiting when the handler
    // of 1 starts its nested loop.
    RawConnection raw(QStringLiteral("TQVEditorForm"));
    raw.write(record("QVM1", 1, 0, 0) + record("QVM1", 2, 0, 0));
    // Six entries: a start and an end for each of the three messages.
    EXPECT_TRUE(waitFor([&] { return order.size() == 6; }));
    // Message 2 is handled in full inside the nested loop of message 1, then 3 is handled, which
    // lets the loop end, and only then does 1 finish.
    EXPECT_EQ(order, (QList<int>{1, 2, -2, 3, -3, -1}));
}

TEST_F(MessageLayerTest, HandlerThatDestroysTheWindowEndsDelivery)
{
    // Heap-allocated so the handler can delete the widget. The endpoint is not deleted separately,
    // and the lookup afterwards expects the registration to end with the widget.
    auto *widget = new QWidget;
    auto *endpoint = new WindowEndpoint(widget);
    ASSERT_TRUE(endpoint->registerWindow(QStringLiteral("TQVMainForm"), QStringLiteral("Main")));
    int seen = 0;
    QObject::connect(endpoint, &WindowEndpoint::messageReceived, [&](unsigned, qint32, qint32) {
        ++seen;
        // Record 2 is already on the same connection when the widget goes. seen staying at 1 shows
        // no further message is delivered after the destruction.
        delete widget;
    });
    RawConnection raw(QStringLiteral("TQVMainForm"));
    raw.write(record("QVM1", 1, 0, 0) + record("QVM1", 2, 0, 0));
    EXPECT_TRUE(waitFor([&] { return seen > 0; }));
    // Lets any queued delivery of record 2 run before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(platform::findWindow(QStringLiteral("TQVMainForm")));
}

TEST_F(MessageLayerTest, SessionFolderOpenToOthersIsNotUsed)
{
    const QString dir = platform::sessionDir().value();
    ASSERT_FALSE(dir.isEmpty());
    Window window;
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVMainForm"), QStringLiteral("Main")));
    const QByteArray encoded = QFile::encodeName(dir);

    // Each mode grants some permission to group or others, and every one of them must make the
    // folder count as unusable.
    for (const mode_t mode : {0750, 0705, 0777}) {
        ASSERT_EQ(::chmod(encoded.constData(), mode), 0);
        EXPECT_FALSE(platform::sessionDir()) << std::oct << mode;
        EXPECT_FALSE(platform::findWindow(QStringLiteral("TQVMainForm")));
        EXPECT_FALSE(platform::postMessage(QStringLiteral("TQVMainForm"), 3128, 0, 0));
        Window other;
        EXPECT_FALSE(other.endpoint.registerWindow(QStringLiteral("TQVEditorForm"), QStringLiteral("Editor")));
        // Atoms live in the session folder too, so adding one fails with 0 while the folder is
        // refused.
        EXPECT_EQ(platform::globalAddAtom("text"), 0);
    }
    // Back to 0700, and the existing registration is found again.
    ASSERT_EQ(::chmod(encoded.constData(), 0700), 0);
    EXPECT_TRUE(platform::findWindow(QStringLiteral("TQVMainForm")));

    // Owned by someone else (the tests may run as root, who can hand it over).
    if (::getuid() == 0) {
        // Another user id as owner is refused. Afterwards ownership returns to root, who is the
        // test's own user in this branch.
        ASSERT_EQ(::chown(encoded.constData(), 12345, 12345), 0);
        EXPECT_FALSE(platform::sessionDir());
        ASSERT_EQ(::chown(encoded.constData(), 0, 0), 0);
    }
    EXPECT_TRUE(platform::sessionDir());
}

TEST_F(MessageLayerTest, LinkInPlaceOfTheSessionFolderIsNotUsed)
{
    QDir(runtimeDir()).mkdir(QStringLiteral("elsewhere"));
    ASSERT_EQ(::chmod(QFile::encodeName(runtimeDir() + QStringLiteral("/elsewhere")).constData(), 0700), 0);
    // The folder behind the link is private and of the same user, yet a link named qv-session is
    // still refused.
    ASSERT_TRUE(QFile::link(runtimeDir() + QStringLiteral("/elsewhere"), runtimeDir() + QStringLiteral("/qv-session")));
    EXPECT_FALSE(platform::sessionDir());
}

TEST_F(MessageLayerTest, WindowOfAKilledProcessCountsAsNone)
{
    // A child process registers the class with that title and prints ready once it is done.
    Peer peer({QStringLiteral("window"), QStringLiteral("TQVMainForm"), QStringLiteral("Main")});
    ASSERT_TRUE(peer.waitForLine(QStringLiteral("ready")));
    EXPECT_TRUE(platform::findWindow(QStringLiteral("TQVMainForm")));
    peer.kill();
    // Its lock, socket and title files stay behind.
    EXPECT_TRUE(QFileInfo::exists(platform::sessionDir().value() + QStringLiteral("/TQVMainForm.sock")));
    // The lookup is decided by the lock rather than by the files. The lock of a killed process is
    // free, so the class counts as unregistered and posts fail.
    EXPECT_FALSE(platform::findWindow(QStringLiteral("TQVMainForm")));
    EXPECT_FALSE(platform::postMessage(QStringLiteral("TQVMainForm"), 3128, 0, 0));

    Window window;
    // Registration succeeds over the files left behind, and posts reach the new window.
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVMainForm"), QStringLiteral("Main")));
    EXPECT_TRUE(platform::postMessage(QStringLiteral("TQVMainForm"), 3128, 3, 4));
    EXPECT_TRUE(waitFor([&] { return !window.received.isEmpty(); }));
    EXPECT_EQ(window.received, (QList<Received>{{3128, 3, 4}}));
}

TEST_F(MessageLayerTest, PostToAWindowThatHoldsItsLockButListensOnlyLaterArrives)
{
    // A window in the middle of registering: found by its lock, its socket not there yet.
    const QString dir = platform::sessionDir().value() + QLatin1Char('/');
    // The test plays a window that is halfway through registering by holding the lock file itself.
    // flock locks belong to an open file description, so the lookup's own attempt on the file
    // conflicts even within this process.
    const int lock = ::open(QFile::encodeName(dir + QStringLiteral("TQVMainForm.lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(platform::findWindow(QStringLiteral("TQVMainForm")));

    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(dir + QStringLiteral("TQVMainForm.sock"));
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    bool listening = false;
    // Binds and listens 40 ms later. Meanwhile postMessage on the main thread has already found
    // the lock and must keep trying until the socket appears.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        listening = ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
                 && ::listen(listener, 4) == 0;
    });
    // true means the post reached the late socket, since join only waits for the bind to have
    // happened.
    EXPECT_TRUE(platform::postMessage(QStringLiteral("TQVMainForm"), 3128, 5, 6));
    later.join();
    ASSERT_TRUE(listening) << "the late window could not listen";

    // A non-blocking accept succeeds only if the post's connection is already queued in the
    // backlog.
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    ASSERT_GE(peer, 0) << "the post gave up before the window listened";
    char bytes[32];
    // Exactly one whole record of 16 bytes is expected, in the layout built by record().
    EXPECT_EQ(QByteArray(bytes, int(::recv(peer, bytes, sizeof bytes, 0))), record("QVM1", 3128, 5, 6));
    ::close(peer);
    ::close(listener);
    ::unlink(path.constData());
    ::close(lock);
}

TEST_F(MessageLayerTest, TwoProcessesExchangeMessagesAndAtoms)
{
    Window window;
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVEditorForm"), QStringLiteral("Editor")));
    QByteArray atomText;
    // Message 3129 carries an atom in w. The handler reads its text, with 256 as the length limit,
    // and deletes the atom, as a receiver is expected to.
    QObject::connect(&window.endpoint, &WindowEndpoint::messageReceived, [&](unsigned msg, qint32 w, qint32) {
        if (msg == 3129) {
            atomText = platform::globalGetAtomName(quint16(w), 256);
            platform::globalDeleteAtom(quint16(w));
        }
    });

    // A second process holding the main window. Its output lines record what it received.
    Peer main({QStringLiteral("window"), QStringLiteral("TQVMainForm"), QStringLiteral("Main")});
    ASSERT_TRUE(main.waitForLine(QStringLiteral("ready")));

    // The peer to us: plain messages, then a text in an atom.
    Peer poster({QStringLiteral("post"), QStringLiteral("TQVEditorForm"), QStringLiteral("3132"), QStringLiteral("-5"),
                 QStringLiteral("6"), QStringLiteral("3133"), QStringLiteral("0"), QStringLiteral("0")});
    EXPECT_TRUE(poster.finish());
    EXPECT_TRUE(waitFor([&] { return window.received.size() == 2; }));
    EXPECT_EQ(window.received, (QList<Received>{{3132, -5, 6}, {3133, 0, 0}}));

    // This peer stores the text in an atom and posts 3129 with that atom to the editor class.
    Peer atomPoster({QStringLiteral("atompost"), QStringLiteral("TQVEditorForm"),
                     QStringLiteral("Torvane Orbitarum Error Message")});
    EXPECT_TRUE(atomPoster.finish());
    EXPECT_TRUE(waitFor([&] { return !atomText.isEmpty(); }));
    EXPECT_EQ(atomText, QByteArray("Torvane Orbitarum Error Message"));

    // Us to the peer.
    EXPECT_TRUE(platform::postMessage(QStringLiteral("TQVMainForm"), 3128, 1, 250));
    // A nonzero id means the atom was stored, since 0 signals failure.
    const quint16 atom = platform::globalAddAtom("/home/ann/a b.qvs");
    ASSERT_NE(atom, 0);
    EXPECT_TRUE(platform::postMessage(QStringLiteral("TQVMainForm"), 3129, atom, 0));
    // 9999 shows up in none of the lines the peer prints, and main.finish() is awaited right after
    // it.
    EXPECT_TRUE(platform::postMessage(QStringLiteral("TQVMainForm"), 9999, 0, 0));
    EXPECT_TRUE(main.finish());
    EXPECT_EQ(main.lines(), (QStringList{QStringLiteral("ready"), QStringLiteral("msg 3128 1 250"),
                                         QStringLiteral("atom /home/ann/a b.qvs")}));

    // Each receiver deleted its atom: the table is empty again.
    EXPECT_TRUE(platform::globalGetAtomName(atom, 256).isEmpty());
    // The atom table is a file in the session folder. It must be empty once every atom has been
    // deleted.
    QFile table(platform::sessionDir().value() + QStringLiteral("/atoms"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    EXPECT_EQ(table.readAll(), QByteArray());
}

namespace {

// Counts how many connections from index from onward the window has closed; each true counts 1.
int closedCount(const std::vector<std::unique_ptr<RawConnection>> &connections, size_t from = 0)
{
    int closed = 0;
    for (size_t i = from; i < connections.size(); ++i)
        closed += connections[i]->closedByWindow();
    return closed;
}

// CPU time the process has used, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // -1 tells the caller that the process could not be read.
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which stands in parentheses: utime is the 12th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Adds user and system time, both in clock ticks, and converts to seconds: for example 250
    // ticks at 100 ticks per second is 2.5 s.
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

} // namespace

TEST_F(MessageLayerTest, ConnectionsWithoutAWholeRecordAreDroppedWithinAFewSeconds)
{
    Window window;
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVEditorForm"), QStringLiteral("Editor")));
    RawConnection silent(QStringLiteral("TQVEditorForm"));
    RawConnection half(QStringLiteral("TQVEditorForm"));
    RawConnection sender(QStringLiteral("TQVEditorForm"));
    ASSERT_TRUE(silent.connected() && half.connected() && sender.connected());
    // 10 of the 16 bytes, a record that never completes.
    half.write(record("QVM1", 3132, 1, 1).left(10));
    sender.write(record("QVM1", 3133, 1, 1));
    EXPECT_TRUE(waitFor([&] { return !window.received.isEmpty(); }));
    // Right after the sender's record is delivered, the silent connection is still open:
    // connections are dropped after a time, not at once.
    EXPECT_FALSE(silent.closedByWindow()) << "not at once";

    // All three go, the sender as well once its record is handled. The 15000 limit leaves room for
    // the default idle timeout.
    EXPECT_TRUE(
        waitFor([&] { return silent.closedByWindow() && half.closedByWindow() && sender.closedByWindow(); }, 15000));
    // The window goes on hearing others.
    EXPECT_TRUE(platform::postMessage(QStringLiteral("TQVEditorForm"), 3133, 2, 2));
    EXPECT_TRUE(waitFor([&] { return window.received.size() == 2; }));
    EXPECT_EQ(window.received, (QList<Received>{{3133, 1, 1}, {3133, 2, 2}}));
}

TEST_F(MessageLayerTest, ConnectionThatKeepsSendingRecordsStaysOpen)
{
    Window window;
    // Shortened to 600 ms so the test sees the timeout within its ten rounds.
    window.endpoint.setIdleTimeout(std::chrono::milliseconds(600));
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVEditorForm"), QStringLiteral("Editor")));
    RawConnection steady(QStringLiteral("TQVEditorForm"));
    RawConnection trickle(QStringLiteral("TQVEditorForm"));
    const QByteArray bytes = record("QVM1", 3133, 0, 0);
    // A byte now and then is no whole record: the trickle goes, the steady sender stays.
    for (int i = 0; i < 10; ++i) {
        steady.write(record("QVM1", 3133, i, 0));
        // bytes.size() is 16, so the trickle gets one byte in each of the 10 rounds and never a
        // whole record. tryWrite is used because the window may already have closed it.
        if (i < bytes.size())
            trickle.tryWrite(bytes.mid(i, 1));
        // One more whole record from the steady connection arrives in each round.
        EXPECT_TRUE(waitFor([&] { return window.received.size() == i + 1; }));
        // A fixed pause of 150 per round. The ten rounds together last well past the 600 ms
        // timeout, so only whole records can keep a connection open.
        waitFor([] { return false; }, 150);
    }
    EXPECT_FALSE(steady.closedByWindow());
    EXPECT_TRUE(trickle.closedByWindow());
    // Once the rounds stop, the steady connection too is closed by the idle timeout.
    EXPECT_TRUE(waitFor([&] { return steady.closedByWindow(); }));
    EXPECT_EQ(window.received.size(), 10);
}

TEST_F(MessageLayerTest, ConnectionsBeyondTheLimitGiveWayLongestWaitingFirst)
{
    Window window;
    // One minute, so no connection closes from idleness here: every closure comes from the limit.
    window.endpoint.setIdleTimeout(std::chrono::minutes(1));
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVMainForm"), QStringLiteral("Main")));
    constexpr size_t kOpened = 300, kLimit = 256;
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (size_t i = 0; i < kOpened; ++i) {
        idle.push_back(std::make_unique<RawConnection>(QStringLiteral("TQVMainForm")));
        ASSERT_TRUE(idle.back()->connected()) << i;
    }
    // 300 - 256 = 44 connections must go. The later pause confirms that no more than 44 follow.
    EXPECT_TRUE(waitFor([&] { return closedCount(idle) >= int(kOpened - kLimit); }));
    waitFor([] { return false; }, 200);
    EXPECT_EQ(closedCount(idle), int(kOpened - kLimit));
    // Entries 44 to 299 are all still open, so the 44 dropped were the first ones opened, which
    // had waited longest.
    EXPECT_EQ(closedCount(idle, kOpened - kLimit), 0) << "the first ones opened went";

    // A post still gets through, and a peer writing records is heard.
    EXPECT_TRUE(platform::postMessage(QStringLiteral("TQVMainForm"), 3128, 1, 2));
    idle.back()->write(record("QVM1", 3128, 3, 4));
    EXPECT_TRUE(waitFor([&] { return window.received.size() == 2; }));
    EXPECT_EQ(window.received, (QList<Received>{{3128, 1, 2}, {3128, 3, 4}}));
}

TEST_F(MessageLayerTest, WindowOutOfFileDescriptorsRestsAndHearsPostsLater)
{
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' own checks need file descriptors (a pipe to test memory), so the
    // starved peer would stop on a false report.
    GTEST_SKIP() << "the sanitizers need file descriptors of their own";
#endif
    // The window may open only a few more files than it has at its start.
    Peer peer(
        {QStringLiteral("limitedwindow"), QStringLiteral("12"), QStringLiteral("TQVMainForm"), QStringLiteral("Main")});
    // The argument 12 is how many more files the window may open beyond those it has at start.
    ASSERT_TRUE(peer.waitForLine(QStringLiteral("ready")));
    std::vector<std::unique_ptr<RawConnection>> idle;
    // 30 connections, far more than the 12 descriptors the window can spare.
    for (int i = 0; i < 30; ++i)
        idle.push_back(std::make_unique<RawConnection>(QStringLiteral("TQVMainForm")));
    waitFor([] { return false; }, 300);

    const qint64 pid = peer.process().processId();
    const double cpuBefore = cpuSeconds(pid);
    QElapsedTimer wall;
    wall.start();
    waitFor([] { return false; }, 2000);
    // CPU seconds per wall-clock second. For example, 0.1 s of CPU over the 2 s wait gives 0.05.
    const double share = (cpuSeconds(pid) - cpuBefore) / (double(wall.elapsed()) / 1000.0);
    EXPECT_LT(share, 0.2) << "the window spins on the connections it cannot accept";

    // Idle connections go in time, and a post waiting behind them arrives.
    EXPECT_TRUE(platform::postMessage(QStringLiteral("TQVMainForm"), 3128, 7, 8));
    // The post's connection waits behind the idle ones until they time out and free descriptors,
    // hence the long limit.
    EXPECT_TRUE(peer.waitForLine(QStringLiteral("msg 3128 7 8"), 30000));
    // The peer is expected to end after this message.
    EXPECT_TRUE(platform::postMessage(QStringLiteral("TQVMainForm"), 9999, 0, 0));
    EXPECT_TRUE(peer.finish(30000));
}

TEST_F(MessageLayerTest, StaleEntriesUnderTheClassNamesAreReplacedWhateverTheirType)
{
    const QString dir = platform::sessionDir().value();
    const QString outside = runtimeDir() + QStringLiteral("/outside");
    const auto encoded = [](const QString &path) { return QFile::encodeName(path); };
    // One kind of stale entry: a label for the trace and the function that creates it at a path.
    struct Kind {
        const char *name;
        std::function<void(const QString &path)> make;
    };
    const Kind kinds[] = {
        {"folder with files",
         [](const QString &path) {
             ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/sub")));
             QFile file(path + QStringLiteral("/sub/f"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
        {"fifo", [&](const QString &path) { ASSERT_EQ(::mkfifo(encoded(path).constData(), 0600), 0); }},
        {"link to a file outside", [&](const QString &path) { ASSERT_TRUE(QFile::link(outside, path)); }},
        {"link to a folder outside", [&](const QString &path) { ASSERT_TRUE(QFile::link(runtimeDir(), path)); }},
        {"dangling link",
         [&](const QString &path) { ASSERT_TRUE(QFile::link(runtimeDir() + QStringLiteral("/none"), path)); }},
        {"socket",
         [&](const QString &path) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             std::memcpy(addr.sun_path, encoded(path).constData(), size_t(encoded(path).size()));
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
             ::close(fd);
         }},
        {"plain file",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("stale");
         }},
    };
    // Every suffix is tried with each of the 7 kinds, 21 cases in all.
    for (const char *suffix : {".lock", ".sock", ".title"}) {
        for (const Kind &kind : kinds) {
            SCOPED_TRACE(std::string(suffix) + ": " + kind.name);
            {
                // Rewritten in every case, so the final check proves that no link was followed to
                // change it.
                QFile file(outside);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write("keep me");
            }
            // Clears what the previous case left under the class name, so only this case's stale
            // entry is present.
            for (const char *name : {".lock", ".sock", ".title"})
                QFile::remove(dir + QStringLiteral("/TQVEditorForm") + QLatin1String(name));
            const QString path = dir + QStringLiteral("/TQVEditorForm") + QLatin1String(suffix);
            kind.make(path);
            // An ASSERT inside make returns only from that lambda, so a fatal failure there must
            // end the test here.
            if (::testing::Test::HasFatalFailure())
                return;
            // A lookup meanwhile neither hangs on a fifo nor finds a window.
            auto found = std::async(std::launch::async,
                                    [] { return platform::findWindow(QStringLiteral("TQVEditorForm")); });
            // After 5 s the lookup counts as stuck. Opening the fifo's write end without blocking
            // gives a reader waiting in open() its partner, which releases the lookup so get() can
            // return.
            if (found.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
                ADD_FAILURE() << "the lookup waits";
                ::close(::open(encoded(path).constData(), O_WRONLY | O_NONBLOCK));
            }
            EXPECT_FALSE(found.get());

            {
                // Registration must replace the stale entry whatever its type. After that the
                // window is found, a second one is refused, posts arrive, and the title holds the
                // new text.
                Window window;
                ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVEditorForm"), QStringLiteral("Editor")));
                EXPECT_TRUE(platform::findWindow(QStringLiteral("TQVEditorForm")));
                Window second;
                EXPECT_FALSE(second.endpoint.registerWindow(QStringLiteral("TQVEditorForm"), QStringLiteral("Other")));
                EXPECT_TRUE(platform::postMessage(QStringLiteral("TQVEditorForm"), 3133, 1, 2));
                EXPECT_TRUE(waitFor([&] { return !window.received.isEmpty(); }));
                QFile title(dir + QStringLiteral("/TQVEditorForm.title"));
                ASSERT_TRUE(title.open(QIODevice::ReadOnly));
                EXPECT_EQ(title.readAll(), QByteArray("Editor"));
            }
            // A link was removed, never followed.
            QFile target(outside);
            ASSERT_TRUE(target.open(QIODevice::ReadOnly));
            EXPECT_EQ(target.readAll(), QByteArray("keep me"));
            // Neither the folder behind a link nor the session folder was removed along with the
            // entry.
            EXPECT_TRUE(QFileInfo(runtimeDir()).isDir());
            EXPECT_TRUE(QFileInfo::exists(dir));
        }
    }
}

TEST_F(MessageLayerTest, EntryOfAnotherUserUnderAClassNameIsLeftAlone)
{
    // Only root can give the entry to another user.
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user";
    const QString path = platform::sessionDir().value() + QStringLiteral("/TQVEditorForm.sock");
    // A folder with the socket's name, owned by another user id, is the stale entry here.
    ASSERT_TRUE(QDir().mkdir(path));
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 12345, 12345), 0);
    Window window;
    // Registration is refused, and the other user's folder stays in place.
    EXPECT_FALSE(window.endpoint.registerWindow(QStringLiteral("TQVEditorForm"), QStringLiteral("Editor")));
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_FALSE(platform::findWindow(QStringLiteral("TQVEditorForm")));
}
