// The programs under a file-size limit (ulimit -f), started as a shell would start them: the
// limit in force and SIGXFSZ at its default action, which ends a process whose write passes
// the limit. Each program must go on, its write failing as on a full disk.
#include "support/TestPaths.h"

#include "common/QvMessages.h"
#include "platform/MessageLayer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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
    QProcess &start(const QString &program, const QStringList &arguments, rlim_t limit)
    {
        if (!QFile::exists(dir() + program)) {
            EXPECT_TRUE(QFile::copy(binDir() + program, dir() + program)) << program.toStdString();
        }
        started.push_back(std::make_unique<QProcess>());
        QProcess &process = *started.back();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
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
        return process.exitStatus() == QProcess::CrashExit ? "ended by a signal" : "exit code " + std::to_string(process.exitCode());
    }

    QByteArray atomTable() const
    {
        QFile file(platform::sessionDir() + QStringLiteral("/atoms"));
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
    const QByteArray farPath = "/" + QByteArray(254, 'f');  // names no file: an empty window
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
    EXPECT_EQ(QDir(platform::sessionDir()).entryList({QStringLiteral("atoms.tmp*")}, QDir::Files), QStringList{});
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
    EXPECT_FALSE(QFile::exists(platform::sessionDir() + QStringLiteral("/TQVExplorerForm.title")));
}

} // namespace
