#include "PlatformPeer.h"

#include "platform/MessageLayer.h"
#include "support/FileSizeLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using platform::WindowEndpoint;

namespace {

struct Received {
    unsigned msg;
    qint32 w;
    qint32 l;
    bool operator==(const Received &) const = default;
};

void PrintTo(const Received &r, std::ostream *os)
{
    *os << "{" << r.msg << ", " << r.w << ", " << r.l << "}";
}

QByteArray record(const char *magic, quint32 msg, qint32 w, qint32 l)
{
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
    explicit RawConnection(const QString &windowClass)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(platform::sessionDir() + QLatin1Char('/') + windowClass + ".sock");
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    }
    ~RawConnection() { close(); }
    bool connected() const { return m_connected; }
    void write(const QByteArray &bytes) { ASSERT_EQ(::write(m_fd, bytes.constData(), size_t(bytes.size())), bytes.size()); }
    void close()
    {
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
        QWidget widget;
        WindowEndpoint endpoint{&widget};
        QList<Received> received;
        Window()
        {
            QObject::connect(&endpoint, &WindowEndpoint::messageReceived,
                             [this](unsigned m, qint32 w, qint32 l) { received.append({m, w, l}); });
        }
    };
};

} // namespace

TEST_F(MessageLayerTest, SessionFolderIsPrivate)
{
    const QString dir = platform::sessionDir();
    EXPECT_EQ(dir, runtimeDir() + QStringLiteral("/qv-session"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());

    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(platform::sessionDir(), QStringLiteral("/tmp/qv-session-%1").arg(::getuid()));
}

TEST_F(MessageLayerTest, WindowIsFoundWhileRegistered)
{
    EXPECT_FALSE(platform::findWindow(QStringLiteral("TQVMainForm")));
    EXPECT_FALSE(platform::postMessage(QStringLiteral("TQVMainForm"), 3128, 1, 2));
    {
        Window window;
        ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVMainForm"), QStringLiteral("Main")));
        EXPECT_TRUE(window.endpoint.isRegistered());
        EXPECT_TRUE(platform::findWindow(QStringLiteral("TQVMainForm")));
        EXPECT_FALSE(platform::findWindow(QStringLiteral("TQVEditorForm")));
        const QString dir = platform::sessionDir();
        QFile title(dir + QStringLiteral("/TQVMainForm.title"));
        ASSERT_TRUE(title.open(QIODevice::ReadOnly));
        EXPECT_EQ(title.readAll(), QByteArray("Main"));
        EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/TQVMainForm.sock")));

        // A second window of the class is refused while the first lives.
        Window second;
        EXPECT_FALSE(second.endpoint.registerWindow(QStringLiteral("TQVMainForm"), QStringLiteral("Other")));
        EXPECT_TRUE(platform::postMessage(QStringLiteral("TQVMainForm"), 3128, 1, 2));
        EXPECT_TRUE(waitFor([&] { return !window.received.isEmpty(); }));
        EXPECT_EQ(window.received, (QList<Received>{{3128, 1, 2}}));
        EXPECT_TRUE(second.received.isEmpty());
    }
    EXPECT_FALSE(platform::findWindow(QStringLiteral("TQVMainForm")));
    EXPECT_FALSE(QFileInfo::exists(platform::sessionDir() + QStringLiteral("/TQVMainForm.sock")));
    EXPECT_FALSE(QFileInfo::exists(platform::sessionDir() + QStringLiteral("/TQVMainForm.title")));
    Window again;
    EXPECT_TRUE(again.endpoint.registerWindow(QStringLiteral("TQVMainForm"), QStringLiteral("Main")));
}

TEST_F(MessageLayerTest, TitleThatCannotBeWrittenKeepsTheOldOne)
{
    Window window;
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVMainForm"), QStringLiteral("Main")));
    const QDir dir(platform::sessionDir());
    const QStringList before = dir.entryList(QDir::Files | QDir::System | QDir::Hidden);
    {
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
    std::thread prober([&] {
        while (!stop)
            platform::findWindow(QStringLiteral("TQVExplorerForm"));
    });
    int registered = 0;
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
    for (int i = 0; i < 200; ++i) {
        platform::postMessage(QStringLiteral("TQVEditorForm"), 3129, i, -i);
        expected.append({3129, i, -i});
    }
    // Several records on one connection, split at odd places.
    RawConnection raw(QStringLiteral("TQVEditorForm"));
    ASSERT_TRUE(raw.connected());
    const QByteArray three = record("QVM1", 3132, -1, 2147483647) + record("QVM1", 0xFFFFFFFFu, 7, 8)
        + record("QVM1", 3133, 0, 0);
    raw.write(three.left(5));
    EXPECT_TRUE(waitFor([&] { return window.received.size() == 200; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.received.size(), 200) << "half a record is held back";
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
        raw.write(record("QVM1", 1, 1, 1) + record("QVM2", 2, 2, 2) + record("QVM1", 3, 3, 3));
    }
    {
        // Cut short by the end of the connection.
        RawConnection raw(QStringLiteral("TQVExplorerForm"));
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
        platform::postMessage(QStringLiteral("TQVExplorerForm"), 42424, 5, 6);  // unknown: passed on, ignored by the window
        platform::postMessage(QStringLiteral("TQVExplorerForm"), 3133, 9, 9);
        EXPECT_TRUE(waitFor([&] { return window.received.size() >= 4; }));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(window.received, (QList<Received>{{1, 1, 1}, {3133, 0, 0}, {42424, 5, 6}, {3133, 9, 9}}));
}

TEST_F(MessageLayerTest, PeerOfAnotherUserIsNotHeard)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    Window window;
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVMainForm"), QStringLiteral("Main")));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(platform::sessionDir() + QStringLiteral("/TQVMainForm.sock"));
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const QByteArray bytes = record("QVM1", 3128, 66, 66);

    // The child connects with another effective user id (what SO_PEERCRED reports) while
    // its file-system id stays root's, so that it may reach the private folder.
    const pid_t child = ::fork();
    if (child == 0) {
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
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    platform::postMessage(QStringLiteral("TQVMainForm"), 3128, 1, 1);
    EXPECT_TRUE(waitFor([&] { return !window.received.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.received, (QList<Received>{{3128, 1, 1}}));
}

TEST_F(MessageLayerTest, ActivationRestoresTheWindowAndIsNotPassedOn)
{
    Window window;
    window.widget.showMinimized();
    ASSERT_TRUE(window.widget.isMinimized());
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVEditorForm"), QStringLiteral("Editor")));
    platform::postMessage(QStringLiteral("TQVEditorForm"), platform::kActivateMessage, 0, 0);
    EXPECT_TRUE(waitFor([&] { return !window.widget.isMinimized(); }));
    EXPECT_TRUE(window.widget.isVisible());
    EXPECT_TRUE(window.received.isEmpty());
}

TEST_F(MessageLayerTest, NestedEventLoopOfAHandlerGetsTheLaterMessages)
{
    Window window;
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVEditorForm"), QStringLiteral("Editor")));
    QList<int> order;  // message numbers, negative when the handler ended
    QObject::connect(&window.endpoint, &WindowEndpoint::messageReceived, [&](unsigned msg, qint32, qint32) {
        order.append(int(msg));
        if (msg == 1) {
            // Like a message box: a nested loop that ends once message 3 is in.
            platform::postMessage(QStringLiteral("TQVEditorForm"), 3, 0, 0);
            waitFor([&] { return order.contains(3); });
        }
        order.append(-int(msg));
    });
    RawConnection raw(QStringLiteral("TQVEditorForm"));
    raw.write(record("QVM1", 1, 0, 0) + record("QVM1", 2, 0, 0));
    EXPECT_TRUE(waitFor([&] { return order.size() == 6; }));
    EXPECT_EQ(order, (QList<int>{1, 2, -2, 3, -3, -1}));
}

TEST_F(MessageLayerTest, HandlerThatDestroysTheWindowEndsDelivery)
{
    auto *widget = new QWidget;
    auto *endpoint = new WindowEndpoint(widget, widget);
    ASSERT_TRUE(endpoint->registerWindow(QStringLiteral("TQVMainForm"), QStringLiteral("Main")));
    int seen = 0;
    QObject::connect(endpoint, &WindowEndpoint::messageReceived, [&](unsigned, qint32, qint32) {
        ++seen;
        delete widget;
    });
    RawConnection raw(QStringLiteral("TQVMainForm"));
    raw.write(record("QVM1", 1, 0, 0) + record("QVM1", 2, 0, 0));
    EXPECT_TRUE(waitFor([&] { return seen > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(platform::findWindow(QStringLiteral("TQVMainForm")));
}

TEST_F(MessageLayerTest, SessionFolderOpenToOthersIsNotUsed)
{
    const QString dir = platform::sessionDir();
    ASSERT_FALSE(dir.isEmpty());
    Window window;
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVMainForm"), QStringLiteral("Main")));
    const QByteArray encoded = QFile::encodeName(dir);

    for (const mode_t mode : {0750, 0705, 0777}) {
        ASSERT_EQ(::chmod(encoded.constData(), mode), 0);
        EXPECT_TRUE(platform::sessionDir().isEmpty()) << std::oct << mode;
        EXPECT_FALSE(platform::findWindow(QStringLiteral("TQVMainForm")));
        EXPECT_FALSE(platform::postMessage(QStringLiteral("TQVMainForm"), 3128, 0, 0));
        Window other;
        EXPECT_FALSE(other.endpoint.registerWindow(QStringLiteral("TQVEditorForm"), QStringLiteral("Editor")));
        EXPECT_EQ(platform::globalAddAtom("text"), 0);
    }
    ASSERT_EQ(::chmod(encoded.constData(), 0700), 0);
    EXPECT_TRUE(platform::findWindow(QStringLiteral("TQVMainForm")));

    // Owned by someone else (the tests may run as root, who can hand it over).
    if (::getuid() == 0) {
        ASSERT_EQ(::chown(encoded.constData(), 12345, 12345), 0);
        EXPECT_TRUE(platform::sessionDir().isEmpty());
        ASSERT_EQ(::chown(encoded.constData(), 0, 0), 0);
    }
    EXPECT_FALSE(platform::sessionDir().isEmpty());
}

TEST_F(MessageLayerTest, LinkInPlaceOfTheSessionFolderIsNotUsed)
{
    QDir(runtimeDir()).mkdir(QStringLiteral("elsewhere"));
    ASSERT_EQ(::chmod(QFile::encodeName(runtimeDir() + QStringLiteral("/elsewhere")).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(runtimeDir() + QStringLiteral("/elsewhere"), runtimeDir() + QStringLiteral("/qv-session")));
    EXPECT_TRUE(platform::sessionDir().isEmpty());
}

TEST_F(MessageLayerTest, WindowOfAKilledProcessCountsAsNone)
{
    Peer peer({QStringLiteral("window"), QStringLiteral("TQVMainForm"), QStringLiteral("Main")});
    ASSERT_TRUE(peer.waitForLine(QStringLiteral("ready")));
    EXPECT_TRUE(platform::findWindow(QStringLiteral("TQVMainForm")));
    peer.kill();
    // Its lock, socket and title files stay behind.
    EXPECT_TRUE(QFileInfo::exists(platform::sessionDir() + QStringLiteral("/TQVMainForm.sock")));
    EXPECT_FALSE(platform::findWindow(QStringLiteral("TQVMainForm")));
    EXPECT_FALSE(platform::postMessage(QStringLiteral("TQVMainForm"), 3128, 0, 0));

    Window window;
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVMainForm"), QStringLiteral("Main")));
    EXPECT_TRUE(platform::postMessage(QStringLiteral("TQVMainForm"), 3128, 3, 4));
    EXPECT_TRUE(waitFor([&] { return !window.received.isEmpty(); }));
    EXPECT_EQ(window.received, (QList<Received>{{3128, 3, 4}}));
}

TEST_F(MessageLayerTest, TwoProcessesExchangeMessagesAndAtoms)
{
    Window window;
    ASSERT_TRUE(window.endpoint.registerWindow(QStringLiteral("TQVEditorForm"), QStringLiteral("Editor")));
    QByteArray atomText;
    QObject::connect(&window.endpoint, &WindowEndpoint::messageReceived, [&](unsigned msg, qint32 w, qint32) {
        if (msg == 3129) {
            atomText = platform::globalGetAtomName(quint16(w), 256);
            platform::globalDeleteAtom(quint16(w));
        }
    });

    Peer main({QStringLiteral("window"), QStringLiteral("TQVMainForm"), QStringLiteral("Main")});
    ASSERT_TRUE(main.waitForLine(QStringLiteral("ready")));

    // The peer to us: plain messages, then a text in an atom.
    Peer poster({QStringLiteral("post"), QStringLiteral("TQVEditorForm"), QStringLiteral("3132"), QStringLiteral("-5"),
                 QStringLiteral("6"), QStringLiteral("3133"), QStringLiteral("0"), QStringLiteral("0")});
    EXPECT_TRUE(poster.finish());
    EXPECT_TRUE(waitFor([&] { return window.received.size() == 2; }));
    EXPECT_EQ(window.received, (QList<Received>{{3132, -5, 6}, {3133, 0, 0}}));

    Peer atomPoster({QStringLiteral("atompost"), QStringLiteral("TQVEditorForm"), QStringLiteral("Torvane Orbitarum Error Message")});
    EXPECT_TRUE(atomPoster.finish());
    EXPECT_TRUE(waitFor([&] { return !atomText.isEmpty(); }));
    EXPECT_EQ(atomText, QByteArray("Torvane Orbitarum Error Message"));

    // Us to the peer.
    EXPECT_TRUE(platform::postMessage(QStringLiteral("TQVMainForm"), 3128, 1, 250));
    const quint16 atom = platform::globalAddAtom("/home/ann/a b.qvs");
    ASSERT_NE(atom, 0);
    EXPECT_TRUE(platform::postMessage(QStringLiteral("TQVMainForm"), 3129, atom, 0));
    EXPECT_TRUE(platform::postMessage(QStringLiteral("TQVMainForm"), 9999, 0, 0));
    EXPECT_TRUE(main.finish());
    EXPECT_EQ(main.lines(), (QStringList{QStringLiteral("ready"), QStringLiteral("msg 3128 1 250"),
                                         QStringLiteral("atom /home/ann/a b.qvs")}));

    // Each receiver deleted its atom: the table is empty again.
    EXPECT_TRUE(platform::globalGetAtomName(atom, 256).isEmpty());
    QFile table(platform::sessionDir() + QStringLiteral("/atoms"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    EXPECT_EQ(table.readAll(), QByteArray());
}
