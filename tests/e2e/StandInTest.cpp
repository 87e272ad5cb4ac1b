// The stand-ins for the main program and the runner, driven through the message layer as
// the editor and the explorer drive them.
#include "support/TestPaths.h"

#include "common/QvMessages.h"
#include "editor/run/RunProtocol.h"
#include "platform/MessageLayer.h"
#include "platform/TextLines.h"
#include "widgets/ProgramStarter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// One message as the fake editor received it.
struct Received {
    unsigned msg;
    qint32 wParam;
    qint32 lParam;
    QByteArray text; // the atom's text, read and deleted on arrival, for WM_QVERRORMSG/LOADFILE
};

// A window registered as the editor's frame that records what it is sent.
class FakeEditor {
public:
    // The endpoint is bound to window, and the window is registered under the editor's class, so
    // the programs find it by class exactly as they would find the real editor.
    FakeEditor()
        : endpoint(&window)
    {
        registered = endpoint.registerWindow(qv::kEditorFormClass, QStringLiteral("fake editor"));
        QObject::connect(&endpoint, &platform::WindowEndpoint::messageReceived, &window,
                         [this](unsigned msg, qint32 wParam, qint32 lParam) {
                             Received r{msg, wParam, lParam, {}};
                             // For these two messages wParam carries an atom; its text is read at
                             // once and the atom deleted, as the real editor does, so the atom
                             // table returns to empty.
                             if (msg == qv::WM_QVERRORMSG || msg == qv::WM_QVLOADFILE) {
                                 r.text = platform::globalGetAtomName(quint16(wParam), 1024);
                                 platform::globalDeleteAtom(quint16(wParam));
                             }
                             received.push_back(r);
                         });
    }

    // Declared before endpoint, so the window is built before the endpoint takes its address and
    // destroyed after it.
    QWidget window;
    platform::WindowEndpoint endpoint;
    bool registered = false;
    std::vector<Received> received;
};

// Each test gets a fresh folder in /tmp holding the copied programs, a temp/ subfolder for
// hand-over files, and the logs qv.log and qvs.log that the programs write there.
class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // Hand-over files are read from temp/, so the folder must exist before any run.
        ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("temp")));
    }

    void TearDown() override
    {
        // Only the processes started with new are tracked here; runRunner's processes are local
        // and end on their own.
        for (QProcess *process : running) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
    }

    QString dir() const { return root.path() + QStringLiteral("/"); }

    void install(const QString &program)
    {
        ASSERT_TRUE(QFile::copy(binDir() + program, dir() + program)) << program.toStdString();
    }

    void startMainProgram()
    {
        install(QStringLiteral("qv"));
        auto *process = new QProcess;
        running.push_back(process);
        process->start(dir() + QStringLiteral("qv"), {});
        ASSERT_TRUE(process->waitForStarted(5000));
        // The main program counts as ready only once its window class can be found through the
        // message layer.
        ASSERT_TRUE(QTest::qWaitFor([] { return platform::findWindow(qv::kMainFormClass); }, 10000));
    }

    void writeHandOver(const QString &name, const QByteArray &text)
    {
        // The QFile destructor closes the file on return, so the contents are on disk before the
        // message is posted.
        QFile file(dir() + QStringLiteral("temp/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QStringList logLines(const QString &log) const
    {
        QFile file(dir() + log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Empty lines are dropped, so a run logged as a blank line cannot be seen here; one test
        // reads the file raw for that.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    bool waitForLogLines(const QString &log, int count)
    {
        // At least count lines, so a log that grows further does not make the wait fail.
        return QTest::qWaitFor([&] { return logLines(log).size() >= count; }, 10000);
    }

    int runRunner(const QStringList &args)
    {
        QProcess runner;
        runner.start(dir() + QStringLiteral("qvs"), args);
        // -1 marks a runner that did not end within 10 s, which no exit code of the tests expects.
        if (!runner.waitForFinished(10000))
            return -1;
        return runner.exitCode();
    }

    QTemporaryDir root{QStringLiteral("/tmp/qvprog-XXXXXX")};
    std::vector<QProcess *> running;
};

QByteArray handOver(int editorId, const QByteArray &script)
{
    // The hand-over text: a heading, the editor id, the script's name and its folder, then the
    // script, each separated by CRLF.
    return "Torvane Orbitarum Script File\r\n" + QByteArray::number(editorId) + "\r\nsun.qvs\r\n/scripts/\r\n" + script;
}

} // namespace

TEST_F(ProgramFolder, MainProgramReportsEachErrorOfTheHandedOverScript)
{
    FakeEditor editor;
    ASSERT_TRUE(editor.registered);
    startMainProgram();

    const QByteArray text = handOver(0, "begin\r\n  writeln(\"open);\r\n  x := 1\r\n");
    // The number in the name is wParam in five hex digits: 26 is 0x1A, giving tmp~~0001A.qvs.
    writeHandOver(QStringLiteral("tmp~~0001A.qvs"), text);
    // lParam is the text's length, which the main program compares with the file's size.
    ASSERT_TRUE(platform::postMessage(qv::kMainFormClass, qv::WM_QVRUNSCRIPT, 26, qint32(text.size())));

    // After the two expected reports, another 100 ms passes before the size is checked exactly, so
    // a third report would still be caught.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.received.size() >= 2; }, 10000));
    QTest::qWait(100);
    ASSERT_EQ(editor.received.size(), 2u);
    for (const auto &r : editor.received) {
        EXPECT_EQ(r.msg, qv::WM_QVERRORMSG);
        EXPECT_EQ(r.lParam, 0);
    }
    // Each report carries the run number, here 26 taken from wParam, then the line and the
    // message.
    EXPECT_EQ(editor.received[0].text, QByteArray("Torvane Orbitarum Error Message\r\n26\r\n2\r\nUnterminated string"));
    EXPECT_EQ(editor.received[1].text, QByteArray("Torvane Orbitarum Error Message\r\n26\r\n3\r\n'end' expected"));

    ASSERT_TRUE(waitForLogLines(QStringLiteral("qv.log"), 1));
    EXPECT_EQ(logLines(QStringLiteral("qv.log")),
              QStringList{QStringLiteral("WM_QVRUNSCRIPT 26 %1: 2 error(s) reported").arg(text.size())});
}

TEST_F(ProgramFolder, EditorsHandOverComesBackAsAPaneLineOfTheRun)
{
    FakeEditor editor;
    ASSERT_TRUE(editor.registered);
    startMainProgram();

    // The editor's road: hand-over file under the next free number, then the post.
    const QString tempDir = dir() + QStringLiteral("temp/");
    // Number 1 is taken, so nextTempFileNumber must pass over it and return 2.
    writeHandOver(runprotocol::tempFileName(1), "taken");
    const int n = runprotocol::nextTempFileNumber(tempDir);
    ASSERT_EQ(n, 2);
    const QByteArray text = runprotocol::handOverText(4, QStringLiteral("moon.qvs"), QStringLiteral("/scripts/"),
                                                      "begin\r\n  s := \"open\r\nend\r\n");
    ASSERT_TRUE(runprotocol::writeHandOverFile(tempDir + runprotocol::tempFileName(n), text));
    widgets::ProgramStarter starter;
    starter.setCommand(dir() + QStringLiteral("qv"));
    // The starter is given the path of qv, but the main window already exists, so the run only
    // posts.
    ASSERT_TRUE(runprotocol::postRunScript(starter, n, qint32(text.size())));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.received.empty(); }, 10000));
    // resolveErrorReport reads hand-over file 2 back from tempDir to recover editor id 4 and the
    // name moon.qvs for the pane line.
    const auto target = runprotocol::resolveErrorReport(platform::splitLines(editor.received[0].text), tempDir);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->heading.editorId, 4);
    EXPECT_EQ(target->report.line, 2);
    EXPECT_EQ(target->paneLine, QStringLiteral("[moon.qvs] Line 2: Unterminated string"));
    ASSERT_TRUE(waitForLogLines(QStringLiteral("qv.log"), 1));
    EXPECT_EQ(logLines(QStringLiteral("qv.log")),
              QStringList{QStringLiteral("WM_QVRUNSCRIPT 2 %1: 1 error(s) reported").arg(text.size())});
}

TEST_F(ProgramFolder, MainProgramLogsEveryMessageAndReportsNothingForACleanScript)
{
    FakeEditor editor;
    ASSERT_TRUE(editor.registered);
    startMainProgram();

    // The string holds "//", the comment holds end, and BEGIN and End differ in case: none of
    // these counts, so the script has no errors.
    const QByteArray clean = handOver(3, "BEGIN\r\n  s := \"a // b\"; // end\r\nEnd\r\n");
    writeHandOver(QStringLiteral("tmp~~00001.qvs"), clean);
    ASSERT_TRUE(platform::postMessage(qv::kMainFormClass, qv::WM_QVRUNSCRIPT, 1, qint32(clean.size())));
    // The same file again, but with length 7, is logged as a mismatch and checked no further.
    ASSERT_TRUE(platform::postMessage(qv::kMainFormClass, qv::WM_QVRUNSCRIPT, 1, 7));
    // Run 2 has no file tmp~~00002.qvs.
    ASSERT_TRUE(platform::postMessage(qv::kMainFormClass, qv::WM_QVRUNSCRIPT, 2, 0)); // no file
    ASSERT_TRUE(platform::postMessage(qv::kMainFormClass, qv::WM_QVTERMINATE, 0, 0));
    // A message number the program does not know is still logged, with its two parameters.
    ASSERT_TRUE(platform::postMessage(qv::kMainFormClass, 3131, 1, 2));

    // Five lines, one per posted message, in the order they were posted.
    ASSERT_TRUE(waitForLogLines(QStringLiteral("qv.log"), 5));
    EXPECT_EQ(
        logLines(QStringLiteral("qv.log")),
        (QStringList{QStringLiteral("WM_QVRUNSCRIPT 1 %1: no errors").arg(clean.size()),
                     QStringLiteral("WM_QVRUNSCRIPT 1 7: length 7 differs from the file's %1 bytes").arg(clean.size()),
                     QStringLiteral("WM_QVRUNSCRIPT 2 0: cannot read ") + dir() + QStringLiteral("temp/tmp~~00002.qvs"),
                     QStringLiteral("WM_QVTERMINATE 0 0"), QStringLiteral("message 3131 1 2")}));
    QTest::qWait(100);
    // A clean script, a length mismatch, a missing file and the other messages all send nothing to
    // the editor.
    EXPECT_TRUE(editor.received.empty());
}

TEST_F(ProgramFolder, MainProgramWithoutEditorWindowPostsNothingAndLeavesNoAtom)
{
    startMainProgram();
    // A lone end gives one error, but with no editor window the report has nowhere to go.
    const QByteArray text = handOver(0, "end\r\n");
    writeHandOver(QStringLiteral("tmp~~00001.qvs"), text);
    ASSERT_TRUE(platform::postMessage(qv::kMainFormClass, qv::WM_QVRUNSCRIPT, 1, qint32(text.size())));
    ASSERT_TRUE(waitForLogLines(QStringLiteral("qv.log"), 1));
    EXPECT_EQ(logLines(QStringLiteral("qv.log")),
              QStringList{QStringLiteral("WM_QVRUNSCRIPT 1 %1: 1 error(s), no editor window").arg(text.size())});
    // The report was never made an atom: the table holds nothing.
    QFile atoms(platform::sessionDir().value() + QStringLiteral("/atoms"));
    // The table file is either absent or blank.
    EXPECT_TRUE(!atoms.exists() || (atoms.open(QIODevice::ReadOnly) && atoms.readAll().trimmed().isEmpty()));
}

TEST_F(ProgramFolder, RunnerHandsAnEditedPathToTheEditorWindow)
{
    FakeEditor editor;
    ASSERT_TRUE(editor.registered);
    install(QStringLiteral("qvs"));

    // The explorer's starter splits an unquoted path with blanks into several arguments.
    EXPECT_EQ(runRunner({QStringLiteral("-e"), QStringLiteral("/data/my"), QStringLiteral("scripts/moon.qvs")}), 0);
    // The runner joins all arguments after -e with blanks into one path and sends it as an atom
    // with WM_QVLOADFILE.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.received.empty(); }, 10000));
    // -r sends the editor nothing, which is why exactly one message is expected.
    EXPECT_EQ(runRunner({QStringLiteral("-r"), QStringLiteral("/data/sun.qvs")}), 0);
    QTest::qWait(100);

    ASSERT_EQ(editor.received.size(), 1u);
    EXPECT_EQ(editor.received[0].msg, qv::WM_QVLOADFILE);
    EXPECT_EQ(editor.received[0].lParam, 0);
    EXPECT_EQ(editor.received[0].text, QByteArray("/data/my scripts/moon.qvs"));
    // Each run logs its arguments joined by blanks on one line.
    EXPECT_EQ(logLines(QStringLiteral("qvs.log")),
              (QStringList{QStringLiteral("-e /data/my scripts/moon.qvs"), QStringLiteral("-r /data/sun.qvs")}));
}

TEST_F(ProgramFolder, RunnerStartsTheEditorWithThePathWhenNoEditorWindowExists)
{
    install(QStringLiteral("qvs"));
    // An editor that records its arguments in place of the real one.
    QFile editor(dir() + QStringLiteral("qvse"));
    ASSERT_TRUE(editor.open(QIODevice::WriteOnly));
    // The script writes each argument followed by "|" into qvse.args beside itself, so the
    // arguments it receives stay apart.
    editor.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/qvse.args\"\n");
    editor.close();
    ASSERT_TRUE(editor.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    EXPECT_EQ(runRunner({QStringLiteral("-e"), QStringLiteral("/data/my"), QStringLiteral("moon.qvs")}), 0);
    QFile args(dir() + QStringLiteral("qvse.args"));
    // The file is created before it is written, so the wait is for content, not only for the file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return args.exists() && args.size() > 0; }, 10000));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // Without an editor window the runner passes the arguments as separate words, unlike the
    // single joined path it puts into the atom.
    EXPECT_EQ(args.readAll(), QByteArray("/data/my|moon.qvs|"));
    EXPECT_EQ(logLines(QStringLiteral("qvs.log")), QStringList{QStringLiteral("-e /data/my moon.qvs")});
}

TEST_F(ProgramFolder, RunnerWithoutEditorAndWithoutEditorProgramEndsAtOnce)
{
    install(QStringLiteral("qvs"));
    // Neither an editor window nor a qvse program exists, yet the runner still exits with 0.
    EXPECT_EQ(runRunner({QStringLiteral("-e"), QStringLiteral("/data/a.qvs")}), 0);
    EXPECT_EQ(runRunner({}), 0);
    EXPECT_EQ(logLines(QStringLiteral("qvs.log")), QStringList{QStringLiteral("-e /data/a.qvs")});
    QFile log(dir() + QStringLiteral("qvs.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("-e /data/a.qvs\n\n")); // a start without arguments logs an empty line
}

TEST_F(ProgramFolder, SecondMainProgramFindsTheClassTakenAndEnds)
{
    startMainProgram();
    QProcess second;
    second.start(dir() + QStringLiteral("qv"), {});
    // The first instance holds the main form class, so the second must end on its own.
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 1);
    // The second instance's failure is its only log line, and the first instance's window remains.
    EXPECT_EQ(logLines(QStringLiteral("qv.log")),
              QStringList{QStringLiteral("cannot register window class TQVMainForm")});
    EXPECT_TRUE(platform::findWindow(qv::kMainFormClass));
}
