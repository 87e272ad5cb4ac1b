/*
 * Runs the peer processes of the message-layer tests, and their test side. The test side starts a
 * copy of this test program with a gtest filter that picks the PlatformPeer.Helper test. Inside
 * that test the peer side looks at its first argument and then registers a window, posts messages,
 * takes an instance lock or adds atoms. The peer answers only through standard output, one line at
 * a time with the prefix "PEER ". Peer gathers those lines while waitFor runs the event loop.
 * SessionFolderTest gives each test its own XDG_RUNTIME_DIR, and Peer passes it to the child in
 * QV_PLATFORM_PEER.
 */
#include "PlatformPeer.h"

#include "platform/MessageLayer.h"
#include "platform/OneInstance.h"
#include "widgets/WindowActivation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QWidget>

#include <QDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Set for a peer: the session's runtime folder, which the test entry would otherwise
// replace with one of the peer's own.
constexpr const char *kPeerVariable = "QV_PLATFORM_PEER";
// The message whose W parameter holds an atom number: atompost sends it, and the window mode reads
// the atom's text and deletes it.
constexpr unsigned kAtomMessage = 3129;
constexpr unsigned kQuitMessage = 9999;

// The output is flushed at once because the parent waits on each line, and standard output to a
// pipe is buffered in blocks. The "PEER " prefix lets readOutput pick these lines out from gtest's
// own output.
void say(const QString &line)
{
    std::printf("PEER %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Reports a minimised window being restored by the activation message.
class RestoreWatcher : public QObject {
public:
    // Returns false so that the window still gets the event. Any state change that leaves the
    // window not minimised prints "restored".
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange) {
            // The cast holds because this filter is installed only on the QWidget in runWindow.
            auto *widget = static_cast<QWidget *>(watched);
            if (!(widget->windowState() & Qt::WindowMinimized))
                say(QStringLiteral("restored"));
        }
        return false;
    }
};

// args are CLASS TITLE [INSTANCE]. When INSTANCE is given, the lock is taken before anything else,
// so "locked N" comes before "ready".
void runWindow(const QStringList &args)
{
    if (args.size() > 2)
        say(QStringLiteral("locked %1").arg(platform::acquireInstanceLock(args[2]) ? 1 : 0));
    QWidget window;
    window.setWindowTitle(args[1]);
    // The window starts minimised so that an activation request has something to restore, which
    // RestoreWatcher then reports.
    window.showMinimized();
    RestoreWatcher watcher;
    window.installEventFilter(&watcher);
    platform::WindowEndpoint endpoint(&window);
    widgets::activateOnRequest(endpoint, &window);
    // If registration fails, the peer prints "register failed" and ends without ever printing
    // "ready".
    if (!endpoint.registerWindow(args[0], args[1])) {
        say(QStringLiteral("register failed"));
        return;
    }
    bool quit = false;
    QObject::connect(&endpoint, &platform::WindowEndpoint::messageReceived, [&](unsigned msg, qint32 w, qint32 l) {
        if (msg == kQuitMessage) {
            quit = true;
        } else if (msg == kAtomMessage) {
            // W is cut to 16 bits as the atom number. At most 256 bytes of the name are read, and
            // the atom is then deleted, so each atompost leaves nothing behind. The text is read
            // as Latin-1, the same encoding atompost used to add it.
            const QByteArray text = platform::globalGetAtomName(quint16(w), 256);
            platform::globalDeleteAtom(quint16(w));
            say(QStringLiteral("atom ") + QString::fromLatin1(text));
        } else {
            say(QStringLiteral("msg %1 %2 %3").arg(msg).arg(w).arg(l));
        }
    });
    say(QStringLiteral("ready"));
    // The window keeps serving messages for up to 30 s, and stops sooner once message 9999 sets
    // quit.
    waitFor([&] { return quit; }, 30000);
}

// all[0] is the mode and the rest are its arguments. A mode that is not known does nothing and
// prints nothing.
void runPeer(const QStringList &all)
{
    const QString mode = all.value(0);
    const QStringList args = all.mid(1);
    if (mode == QLatin1String("window")) {
        runWindow(args);
    } else if (mode == QLatin1String("limitedwindow")) {
        // The open files are limited, and every free number below the limit taken but SPARE.
        int highest = 0;
        // Finds the highest open descriptor number by listing /proc/self/fd.
        for (const QString &entry :
             QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
            highest = std::max(highest, entry.toInt());
        const int spare = args[0].toInt();
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        // Only the soft limit is lowered. Example: with 0, 1, 2 and 5 open and SPARE 2, highest is
        // 5 and the limit becomes 8. The fill loop then takes 3, 4, 6 and 7.
        limit.rlim_cur = rlim_t(highest + 1 + spare);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        std::vector<int> filler;
        // Opens /dev/null until open fails at the limit, which also takes every free number below
        // the highest. O_CLOEXEC keeps these descriptors out of any child process.
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            filler.push_back(fd);
        // Closes the newest descriptors, which are the highest numbers. In the example that frees
        // 7 and 6, so exactly SPARE numbers stay free.
        for (int i = 0; i < spare && !filler.empty(); ++i) {
            ::close(filler.back());
            filler.pop_back();
        }
        // SPARE is dropped, and the rest is CLASS TITLE as in window mode.
        runWindow(args.mid(1));
    } else if (mode == QLatin1String("post")) {
        // Takes the arguments after CLASS three at a time. An incomplete group at the end is
        // ignored: for C 1 2 3 4, only (1, 2, 3) is posted.
        for (qsizetype i = 1; i + 2 < args.size(); i += 3)
            platform::postMessage(args[0], args[i].toUInt(), args[i + 1].toInt(), args[i + 2].toInt());
    } else if (mode == QLatin1String("atompost")) {
        const quint16 atom = platform::globalAddAtom(args[1].toLatin1());
        platform::postMessage(args[0], kAtomMessage, atom, 0);
    } else if (mode == QLatin1String("instance")) {
        say(QStringLiteral("locked %1").arg(platform::acquireInstanceLock(args[0]) ? 1 : 0));
        // The predicate is never true, so the lock is held until the peer is killed or the 30 s
        // run out.
        waitFor([] { return false; }, 30000);
    } else if (mode == QLatin1String("addatoms")) {
        // COUNT is parsed again on every pass. The names are PREFIX0, PREFIX1 and so on, encoded
        // as Latin-1.
        for (int i = 0; i < args[1].toInt(); ++i)
            platform::globalAddAtom((args[0] + QString::number(i)).toLatin1());
        say(QStringLiteral("done"));
    }
}

} // namespace

void SessionFolderTest::SetUp()
{
    // Short: socket paths must stay under 108 bytes.
    m_runtime = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/qvp-XXXXXX"));
    // A fatal failure here stops the test before its body runs.
    ASSERT_TRUE(m_runtime->isValid());
    m_environment = std::make_unique<ScopedEnvironment>();
    // Socket paths, locks and atoms of the test and of its peers all land in this folder.
    m_environment->set("XDG_RUNTIME_DIR", m_runtime->path().toLocal8Bit());
}

void SessionFolderTest::TearDown()
{
    // The environment is put back before the folder is deleted, so XDG_RUNTIME_DIR no longer names
    // the folder once it is gone.
    m_environment.reset();
    m_runtime.reset();
}

// The predicate is tested before each round. On timeout it is asked once more, so a condition that
// became true during the last round still counts. Each round handles events for up to 20 ms and
// then sleeps 1 ms.
bool waitFor(const std::function<bool()> &pred, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > timeoutMs)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

Peer::Peer(const QStringList &args)
{
    // The handler is connected before the start, so no output can come before it.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readOutput(); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Hands the test's current runtime folder to the child, whose Helper test sets it back as
    // XDG_RUNTIME_DIR.
    env.insert(QString::fromLatin1(kPeerVariable), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    m_process.setProcessEnvironment(env);
    // Standard error goes to the test's own standard error, so only standard output is parsed.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--gtest_filter=PlatformPeer.Helper")} + args);
}

Peer::~Peer()
{
    // Kills a peer that is still running, so that it does not outlive the test.
    if (m_process.state() != QProcess::NotRunning)
        kill();
}

// m_buffer keeps an unfinished line across reads. Example: reading "PEER rea" and then "dy\nPEER
// msg 1 2 3\n" adds "ready" and "msg 1 2 3". A line without the prefix is dropped.
void Peer::readOutput()
{
    m_buffer += m_process.readAllStandardOutput();
    for (qsizetype nl; (nl = m_buffer.indexOf('\n')) >= 0;) {
        const QByteArray line = m_buffer.left(nl);
        m_buffer.remove(0, nl + 1);
        if (line.startsWith("PEER "))
            m_lines << QString::fromUtf8(line.mid(5));
    }
}

bool Peer::waitForLine(const QString &line, int timeoutMs)
{
    // The wait also ends when the peer exits. The output is then read once more, because the exit
    // can be noticed before the last readyRead signal is handled. The result is true only if the
    // line was seen.
    return waitFor([&] { return m_lines.contains(line) || m_process.state() == QProcess::NotRunning; }, timeoutMs)
        && (readOutput(), m_lines.contains(line));
}

bool Peer::finish(int timeoutMs)
{
    // Output is read after the wait so that lines() is complete. The result is true only for an
    // end within the time, a normal exit and code 0.
    const bool ended = waitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    readOutput();
    return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void Peer::kill()
{
    m_process.kill();
    // Waits up to 5 s for the killed process to be reaped.
    m_process.waitForFinished(5000);
}

// The peer's side: runs only when the test program was started as a peer.
TEST(PlatformPeer, Helper)
{
    // In an ordinary run the variable is unset, so this test only skips.
    if (qEnvironmentVariableIsEmpty(kPeerVariable))
        GTEST_SKIP() << "runs only as a peer of another test";
    ScopedEnvironment env;
    env.set("XDG_RUNTIME_DIR", qgetenv(kPeerVariable));
    // Drops the program path; runPeer takes the first remaining argument as the mode.
    runPeer(QCoreApplication::arguments().mid(1));
}
