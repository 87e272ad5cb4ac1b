// The programs under a file-size limit (ulimit -f), started as a shell would start them: the
// limit in force and SIGXFSZ at its default action, which ends a process whose write passes
// the limit. Each program must go on, its write failing as on a full disk.
#include "support/TestPaths.h"

#include "common/QvMessages.h"
#include "platform/MessageLayer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kWaitMs = 20000;

class FileSizeLimitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    void TearDown() override
    {
        for (const auto &process : started) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    QString dir() const { return root.path() + QStringLiteral("/"); }

    // The program copied into the program folder and started there with no file of the
    // process growing beyond limit bytes.
    QProcess &start(const QString &program, const QStringList &arguments, rlim_t limit, const QString &display = {})
    {
        if (!QFile::exists(dir() + program)) {
            EXPECT_TRUE(installProgram(program, dir())) << program.toStdString();
        }
        started.push_back(std::make_unique<QProcess>());
        QProcess &process = *started.back();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   display.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        process.setProcessEnvironment(env);
        process.setChildProcessModifier([limit] {
            // An ignored signal stays ignored across exec: the test's own choice must not help.
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit small{};
            ::getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = limit;
            ::setrlimit(RLIMIT_FSIZE, &small);
        });
        process.start(dir() + program, arguments);
        EXPECT_TRUE(process.waitForStarted(kWaitMs)) << program.toStdString();
        return process;
    }

    static bool running(const QProcess &process) { return process.state() == QProcess::Running; }

    static std::string howItEnded(const QProcess &process)
    {
        if (process.state() != QProcess::NotRunning)
            return "running";
        return process.exitStatus() == QProcess::CrashExit ? "ended by a signal"
                                                           : "exit code " + std::to_string(process.exitCode());
    }

    QByteArray atomTable() const
    {
        QFile file(platform::sessionDir().value() + QStringLiteral("/atoms"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    QTemporaryDir root{QStringLiteral("/tmp/qvlimit-XXXXXX")};
    std::vector<std::unique_ptr<QProcess>> started;
};

// Taking an atom rewrites the atom table. Here the rest of the table is larger than the limit,
// so the editor's first rewrite fails and leaves the table as it was; a later one that fits
// goes through, which shows that the editor went on.
TEST_F(FileSizeLimitTest, EditorWhoseWritePassesTheLimitGoesOnAndLeavesTheFileAsItWas)
{
    constexpr rlim_t kLimit = 300;
    QFile script(dir() + QStringLiteral("a.qvs"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("x\r\n");
    script.close();
    QProcess &editor = start(QStringLiteral("qvse"), {}, kLimit);
    ASSERT_TRUE(QTest::qWaitFor([] { return platform::findWindow(qv::kEditorFormClass); }, kWaitMs))
        << howItEnded(editor);

    const QByteArray path = QFile::encodeName(script.fileName());
    const QByteArray farPath = "/" + QByteArray(254, 'f'); // names no file: an empty window
    const quint16 small = platform::globalAddAtom(path);
    const quint16 large = platform::globalAddAtom(farPath);
    ASSERT_NE(small, 0);
    ASSERT_NE(large, 0);
    const QByteArray smallLine = QByteArray::number(small, 16).toUpper() + " 1 " + path.toHex() + "\n";
    const QByteArray largeLine = QByteArray::number(large, 16).toUpper() + " 1 " + farPath.toHex() + "\n";
    ASSERT_EQ(atomTable().toStdString(), (smallLine + largeLine).toStdString());
    ASSERT_GT(largeLine.size(), qsizetype(kLimit));
    ASSERT_LT(smallLine.size(), qsizetype(kLimit));

    // Without the small atom the table passes the limit; without the large one it does not.
    ASSERT_TRUE(platform::postMessage(qv::kEditorFormClass, qv::WM_QVLOADFILE, small, 0));
    ASSERT_TRUE(platform::postMessage(qv::kEditorFormClass, qv::WM_QVLOADFILE, large, 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return atomTable() == smallLine || !running(editor); }, kWaitMs));
    EXPECT_EQ(atomTable().toStdString(), smallLine.toStdString());
    EXPECT_TRUE(running(editor)) << howItEnded(editor);
    EXPECT_TRUE(platform::findWindow(qv::kEditorFormClass));
    EXPECT_EQ(QDir(platform::sessionDir().value()).entryList({QStringLiteral("atoms.tmp*")}, QDir::Files),
              QStringList{});
    platform::globalDeleteAtom(small);
}

TEST_F(FileSizeLimitTest, ExplorerAndStandInsGoOnWhenTheirWritesPassTheLimit)
{
    // The window's title file does not fit: it is missing then, and the program runs on.
    QProcess &explorer = start(QStringLiteral("qvsc"), {}, 8);
    ASSERT_TRUE(QTest::qWaitFor([] { return platform::findWindow(qv::kExplorerFormClass); }, kWaitMs))
        << howItEnded(explorer);
    // The main program's stand-in logs each message; its log line does not fit either.
    QProcess &mainProgram = start(QStringLiteral("qv"), {}, 8);
    ASSERT_TRUE(QTest::qWaitFor([] { return platform::findWindow(qv::kMainFormClass); }, kWaitMs))
        << howItEnded(mainProgram);
    ASSERT_TRUE(platform::postMessage(qv::kMainFormClass, qv::WM_QVTERMINATE, 0, 0));
    QFile log(dir() + QStringLiteral("qv.log"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.size() > 0 || !running(mainProgram); }, kWaitMs));
    EXPECT_EQ(log.size(), 8);
    // The runner's stand-in appends to a log already larger than the limit.
    QFile runnerLog(dir() + QStringLiteral("qvs.log"));
    ASSERT_TRUE(runnerLog.open(QIODevice::WriteOnly));
    runnerLog.write(QByteArray(100, 'x') + "\n");
    runnerLog.close();
    QProcess &runner = start(QStringLiteral("qvs"), {QStringLiteral("-r"), dir() + QStringLiteral("a.qvs")}, 50);
    EXPECT_TRUE(runner.waitForFinished(kWaitMs));
    EXPECT_EQ(howItEnded(runner), "exit code 0");
    EXPECT_EQ(runnerLog.size(), 101);

    QTest::qWait(500);
    EXPECT_TRUE(running(explorer)) << howItEnded(explorer);
    EXPECT_TRUE(running(mainProgram)) << howItEnded(mainProgram);
    EXPECT_TRUE(platform::findWindow(qv::kExplorerFormClass));
    EXPECT_TRUE(platform::findWindow(qv::kMainFormClass));
    EXPECT_FALSE(QFile::exists(platform::sessionDir().value() + QStringLiteral("/TQVExplorerForm.title")));
}

// The user's own keys on the real editor, on an X server of its own: Ctrl+S and F9 on a
// script larger than the limit.
TEST_F(FileSizeLimitTest, SaveAndRunPastTheLimitShowTheErrorBoxAndKeepEverything)
{
    for (const char *tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    }
    // The server picks a free display and writes its number to standard output.
    started.push_back(std::make_unique<QProcess>());
    QProcess &server = *started.back();
    server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted(kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.canReadLine() || !running(server); }, kWaitMs));
    const QString display = QStringLiteral(":") + QString::fromLatin1(server.readLine().trimmed());
    const auto xdotool = [&](const QStringList &arguments) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), arguments);
        p.waitForFinished(kWaitMs);
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    // The editor's shown windows: at first the frame, then the error box, whose caption is the
    // program's title too.
    const auto shown = [&] {
        return xdotool({"search", "--onlyvisible", "--name", QStringLiteral("^Torvane Orbitarum Script Editor")});
    };

    // Any window of the main program's class would be posted the run.
    QWidget mainWindow;
    platform::WindowEndpoint mainEndpoint(&mainWindow);
    ASSERT_TRUE(mainEndpoint.registerWindow(qv::kMainFormClass, QStringLiteral("main")));
    int posted = 0;
    QObject::connect(&mainEndpoint, &platform::WindowEndpoint::messageReceived, &mainWindow, [&] { ++posted; });

    constexpr rlim_t kLimit = 100 * 1024;
    QByteArray text;
    for (int i = 0; text.size() <= qsizetype(2 * kLimit); ++i)
        text += "x := " + QByteArray::number(i) + ";\r\n";
    const QString path = dir() + QStringLiteral("big.qvs");
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(text);
    script.close();

    QProcess &editor = start(QStringLiteral("qvse"), {path}, kLimit, display);
    const QStringList files = QDir(dir()).entryList(QDir::Files);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown().isEmpty() || !running(editor); }, kWaitMs)) << howItEnded(editor);
    const QString frame = shown().constFirst();
    const auto box = [&] {
        QStringList windows = shown();
        windows.removeAll(frame);
        return windows;
    };
    for (const char *key : {"ctrl+s", "F9"}) {
        xdotool({"windowfocus", "--sync", frame});
        xdotool({"key", "--clearmodifiers", QString::fromLatin1(key)});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !box().isEmpty() || !running(editor); }, kWaitMs))
            << key << ": " << howItEnded(editor);
        ASSERT_TRUE(running(editor)) << key << ": " << howItEnded(editor);
        EXPECT_EQ(QDir(dir()).entryList(QDir::Files), files) << key;
        EXPECT_TRUE(QDir(dir() + QStringLiteral("temp")).isEmpty()) << key;
        xdotool({"windowfocus", "--sync", box().value(0)});
        xdotool({"key", "Return"});
        EXPECT_TRUE(QTest::qWaitFor([&] { return box().isEmpty(); }, kWaitMs)) << key;
    }
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll() == text);
    QTest::qWait(200);
    EXPECT_EQ(posted, 0);
    EXPECT_TRUE(running(editor)) << howItEnded(editor);
}

} // namespace
