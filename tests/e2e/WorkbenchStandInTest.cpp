// The editor's frame with the real stand-in main program, the explorer window in the same
// process, and the mail command's save before the mail.
#include "WorkbenchFixture.h"

#include "common/DescriptionDlgs.h"
#include "editor/mail/SendScriptDlgs.h"
#include "explorer/ExplorerForms.h"
#include "explorer/ScriptListModel.h"
#include "support/RecordingMailDesktop.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace {

constexpr char kUnclosedQuoteOnLine3[] = "begin\r\n  x := 1;\r\n  s := \"open;\r\nend\r\n";

} // namespace

using WorkbenchStandInTest = WorkbenchFixture;

// With the main program already running and MinimizeOnRun read from qvse.ini, a run clears the
// pane, minimizes the frame, and the error report that comes back fills the pane and reactivates
// the script's window.
TEST_F(WorkbenchStandInTest, F9WithTheMainProgramRunningPutsItsErrorInThePane)
{
    startMainProgram();
    writeFile("qvse.ini", "[Editor Options]\r\nMinimizeOnRun=1\r\n");
    TQVEditorForm &f = start();
    ASSERT_TRUE(f.MinimizeOnRun());
    const QString script = writeFile("moon.qvs", kUnclosedQuoteOnLine3);
    ASSERT_TRUE(f.OpenFile(script));
    TMDIChild *scriptWindow = active();
    // Seeded text that the run must clear before anything is posted.
    f.MsgListBox()->setPlainText("left from before");

    f.ActionList().ActRunScript->trigger();
    // The pane is already empty when trigger returns, before any report has arrived.
    EXPECT_TRUE(f.MsgListBox()->toPlainText().isEmpty());
    EXPECT_TRUE(f.windowState() & Qt::WindowMinimized);
    // Another window in front while the report travels: the report brings the script back.
    f.ActionList().ActFileNew->trigger();
    // A different window is active now, so the later equality check shows that the report brought
    // the script's window back to the front.
    ASSERT_NE(active(), scriptWindow);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !paneLines().isEmpty(); }, kPeerWaitMs));
    EXPECT_EQ(paneLines(), QStringList{"[moon.qvs] Line 3: Unterminated string"});
    EXPECT_EQ(active(), scriptWindow);
    EXPECT_EQ(scriptWindow->Memo()->caretY(), 2);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
}

// No main window exists, so the run has to start the program, wait for its window, and only then
// post the script.
TEST_F(WorkbenchStandInTest, F9WithoutAMainWindowStartsTheMainProgramAndThenPosts)
{
    // The program folder's qv records its process id, then becomes the stand-in.
    install(QStringLiteral("qv"), QStringLiteral("qv-standin"));
    writeFile("qv", "#!/bin/sh\n"
                    "d=$(dirname \"$0\")\n"
                    "echo $$ > \"$d/qv.pid\"\n"
                    "exec \"$d/qv-standin\" \"$@\"\n");
    // Owner-only read, write and execute: without the execute bit the editor could not start the
    // wrapper.
    ASSERT_TRUE(
        QFile::setPermissions(app + "qv", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // Precondition: no main window yet, or the start path would never be taken.
    ASSERT_FALSE(platform::findWindow(qv::kMainFormClass));

    // The blocking wait of the run: long enough for the started program's window.
    int waitedFor = 0;
    // Replaces the run's blocking wait. It records the requested milliseconds and polls every 20
    // ms, up to kPeerWaitMs, until the started program's window exists, so the post that follows
    // the wait finds a target.
    runprotocol::setRunWaitForTesting([&waitedFor](int ms) {
        waitedFor = ms;
        QElapsedTimer clock;
        clock.start();
        while (!platform::findWindow(qv::kMainFormClass) && clock.elapsed() < kPeerWaitMs)
            QThread::msleep(20);
    });

    TQVEditorForm &f = start();
    ASSERT_FALSE(f.MinimizeOnRun());
    ASSERT_TRUE(f.OpenFile(writeFile("sun.qvs", kUnclosedQuoteOnLine3)));
    f.ActionList().ActRunScript->trigger();
    // The pid file appears once the wrapper has actually been started.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(app + "qv.pid"); }, kPeerWaitMs));
    const QByteArray pid = readFile(app + "qv.pid").trimmed();
    // An empty or unreadable pid file converts to 0 and is not recorded.
    if (pid.toLongLong() > 0)
        detachedPids.push_back(pid.toLongLong());
    // The run asked to wait exactly the library's start-up wait.
    EXPECT_EQ(waitedFor, runprotocol::kMainProgramStartWaitMs);
    ASSERT_TRUE(platform::findWindow(qv::kMainFormClass));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !paneLines().isEmpty(); }, kPeerWaitMs));
    EXPECT_EQ(paneLines(), QStringList{"[sun.qvs] Line 3: Unterminated string"});
    EXPECT_EQ(active()->Memo()->caretY(), 2);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    EXPECT_EQ(readFile(app + "qv.log").left(17), QByteArray("WM_QVRUNSCRIPT 1 "));
}

// A save rewrites the description line, and the explorer's list only shows the new text once the
// editor's refresh timer sends its notice.
TEST_F(WorkbenchStandInTest, SaveOfANewDescriptionReachesTheExplorersList)
{
    const QString work = app + "scripts";
    const QString script = writeFile("scripts/moon.qvs", "//* Old moon\r\nbegin\r\nend\r\n");
    writeFile("scripts/sun.qvs", "//* Sun\r\n");
    // Points the explorer's script path at the scripts folder, so both files are listed.
    writeFile("qvsc.ini", "[Settings]\r\nPath=" + work.toUtf8() + "\r\n");

    TQVEditorForm &f = start();
    f.RefreshTimer()->stop(); // the countdown from the frame's creation is not under test here

    TQVExplorerForm explorer(app, {});
    // The explorer is given its description dialog before being shown.
    explorer.DescriptionDlg = new TDescriptionDlg(&explorer);
    explorer.show();
    // Finds the row by file name and returns its description cell; "<no row>" makes a missing row
    // distinct from an empty description in the failure output.
    auto description = [&explorer](const QString &name) {
        const explorer::ScriptListModel *model = explorer.listModel();
        for (int row = 0; row < model->count(); ++row) {
            if (model->item(row).name == name)
                return model->index(row, explorer::ScriptListModel::DescriptionColumn).data().toString();
        }
        return QStringLiteral("<no row>");
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return description("moon.qvs") == "Old moon"; }, kPeerWaitMs))
        << description("moon.qvs").toStdString();

    ASSERT_TRUE(f.OpenFile(script));
    TMDIChild *child = active();
    child->Memo()->setCaret(0, 0);
    child->Memo()->setSelLength(int(qstrlen("//* Old moon")));
    ASSERT_EQ(child->Memo()->selectedBytes(), QByteArray("//* Old moon"));
    child->Memo()->insertBytes("//* New moon");
    f.ActionList().ActFileSave->trigger();
    ASSERT_TRUE(readFile(script).startsWith("//* New moon\r\nbegin\r\nend\r\n")) << readFile(script).toStdString();
    // The save starts the refresh countdown.
    ASSERT_TRUE(f.RefreshTimer()->isActive());

    // The list keeps its cell until the editor's notice, about three seconds after the save.
    QTest::qWait(500);
    // The check is conditional because on a slow machine the timer may already have fired within
    // the 500 ms.
    if (f.RefreshTimer()->isActive()) { // the notice has not gone out yet
        EXPECT_EQ(description("moon.qvs"), "Old moon");
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return description("moon.qvs") == "New moon"; }, kPeerWaitMs))
        << description("moon.qvs").toStdString();
    // The other script's row keeps its description.
    EXPECT_EQ(description("sun.qvs"), "Sun");
    // Once the notice has gone out, the countdown is no longer active.
    EXPECT_FALSE(f.RefreshTimer()->isActive());
}

// The real xdg-email hands each mail to a recording xdg-open.
class WorkbenchMailTest : public WorkbenchFixture {
protected:
    // The mails the recording desktop captured, in order.
    QList<RecordingMailDesktop::Mail> mails() const { return desktop.mails(); }

    RecordingMailDesktop desktop;
};

// Cancelling the Save As of an unnamed window stops the mail command before its dialog.
TEST_F(WorkbenchMailTest, UnnamedScriptWhoseSaveIsCancelledSendsNothing)
{
    TQVEditorForm &f = start();
    f.ActionList().ActFileNew->trigger();
    modify(active(), "PrintLn(1);");
    f.RefreshTimer()->stop();
    // The queued cancel answers the single file dialog the save asks for.
    dialogs.fileResults.push_back(ScriptedDialogs::cancel());
    // No dialog handler is queued: a mail dialog shown would fail the test.
    f.ActionList().ActSendMail->trigger();
    EXPECT_EQ(dialogs.fileRequests.size(), 1);
    EXPECT_TRUE(active()->isUnnamed());
    EXPECT_TRUE(mails().isEmpty());
    // The author name stays empty because no mail dialog ran.
    EXPECT_TRUE(f.AuthorName().isEmpty());
}

TEST_F(WorkbenchMailTest, SavedScriptIsSavedAndTheDialogGetsItsDescription)
{
    writeFile("qvse.ini", "[Author]\r\nName=Ann\r\n");
    TQVEditorForm &f = start();
    ASSERT_EQ(f.AuthorName(), QStringLiteral("Ann"));
    // The description has extra blanks on both sides; the dialog is expected to show "Moon rise"
    // without them.
    const QString script = writeFile("moon.qvs", "//*   Moon rise \r\nPrintLn(1);\r\n");
    ASSERT_TRUE(f.OpenFile(script));
    // Caret at the start of the second line, so the inserted text lands before PrintLn, as the
    // expected file content shows.
    active()->Memo()->setCaret(0, 1);
    modify(active(), "x := 2;\r\n");
    f.RefreshTimer()->stop();

    QString shownDescription;
    QByteArray onDiskWhenShown;
    // Runs while the mail dialog is shown. It captures the description and the file on disk at
    // that moment, then presses OK.
    dialogs.dialogHandlers.push_back([&](QDialog &d) {
        auto &dlg = static_cast<TSendScriptDlg &>(d);
        shownDescription = dlg.DescriptionEdit->text();
        // Reading the file here proves the save finished before the dialog appeared.
        onDiskWhenShown = readFile(script);
        // The mail's save is a Save. The hand-over that follows may outlast the wait.
        EXPECT_TRUE(f.RefreshTimer()->isActive());
        EXPECT_EQ(dlg.AuthorEdit->text(), QStringLiteral("Ann"));
        EXPECT_EQ(dlg.AttachmentFile, script);
        dlg.OKBtn->click();
        return dlg.result();
    });
    f.ActionList().ActSendMail->trigger();
    // The handler was used up, so the dialog really was shown.
    EXPECT_TRUE(dialogs.dialogHandlers.empty());
    EXPECT_EQ(shownDescription, QStringLiteral("Moon rise"));
    EXPECT_TRUE(onDiskWhenShown.startsWith("//*   Moon rise \r\nx := 2;\r\nPrintLn(1);\r\n"))
        << onDiskWhenShown.toStdString();
    const auto sent = mails();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].body.contains("\r\nDescription: Moon rise\r\n")) << sent[0].address.toStdString();
    EXPECT_EQ(sent[0].attach, script.toUtf8());
}

// When the save fails, its error is reported and no mail dialog or mail follows.
TEST_F(WorkbenchMailTest, SaveThatFailsShowsItsErrorAndNoMailDialog)
{
    TQVEditorForm &f = start();
    const QString script = writeFile("gone/moon.qvs", "//* Moon\r\n");
    ASSERT_TRUE(f.OpenFile(script));
    modify(active());
    // With its folder gone, the file cannot be written back.
    ASSERT_TRUE(QDir(app + "gone").removeRecursively());
    // No dialog handler is queued: a mail dialog shown would fail the test.
    f.ActionList().ActSendMail->trigger();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(script)) << dialogs.errors[0].toStdString();
    EXPECT_TRUE(mails().isEmpty());
    // The failed save did not recreate the folder or the file.
    EXPECT_FALSE(QFile::exists(script));
}

// The runner's -e request reaches the running frame, which opens the file and records it in its
// recent files and initial folder.
TEST_F(WorkbenchStandInTest, RunnersEditRequestOpensThePathInTheFrame)
{
    install(QStringLiteral("qvs"));
    TQVEditorForm &f = start();
    const QString script = writeFile("my scripts/moon.qvs", "begin\r\nend\r\n");
    QProcess runner;
    // Split at the blank, as the explorer's starter splits an unquoted path.
    runner.start(app + "qvs", {"-e", app + "my", "scripts/moon.qvs"});
    ASSERT_TRUE(runner.waitForFinished(kPeerWaitMs));
    EXPECT_EQ(runner.exitCode(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowPaths() == QStringList{script}; }, kPeerWaitMs))
        << windowPaths().join('|').toStdString();
    EXPECT_EQ(f.LastUsedFiles().value(0), script);
    // The initial folder is stored with a trailing slash.
    EXPECT_EQ(f.InitialDir(), app + "my scripts/");
}

// A thousand reports in a row must all reach the pane, and every atom that carried them must be
// deleted.
TEST_F(WorkbenchStandInTest, MainProgramsBurstOfReportsLeavesEveryLineInThePaneAndNoAtom)
{
    startMainProgram();
    TQVEditorForm &f = start();
    constexpr int kLines = 1000;
    QByteArray text;
    for (int i = 0; i < kLines; ++i)
        text += "s := \"open\r\n";
    ASSERT_TRUE(f.OpenFile(writeFile("many.qvs", text)));

    f.ActionList().ActRunScript2->trigger();
    // A long timeout, because the burst of 1000 reports can take much longer than a single peer
    // wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return paneLines().size() == kLines; }, 120000)) << paneLines().size();
    EXPECT_EQ(paneLines().constFirst(), "[many.qvs] Line 1: Unterminated string");
    EXPECT_EQ(paneLines().constLast(), "[many.qvs] Line 1000: Unterminated string");
    EXPECT_EQ(active()->Memo()->caretY(), kLines - 1);
    // Every atom the main program added was deleted by the editor.
    EXPECT_TRUE(QTest::qWaitFor([] { return atomTableEmpty(); }, kPeerWaitMs));
}

// Terminate from the editor and from the explorer each post WM_QVTERMINATE, with both parameters
// zero, to the main program's window.
TEST_F(WorkbenchStandInTest, EditorAndExplorerBothAskTheMainProgramToTerminate)
{
    writeFile("qvsc.ini", "[Settings]\r\nPath=" + app.toUtf8() + "\r\n");
    TQVEditorForm &f = start();
    TQVExplorerForm explorer(app, {});
    explorer.DescriptionDlg = new TDescriptionDlg(&explorer);
    // A fake window registered under the main form's class receives both posts.
    FakePeerWindow main(qv::kMainFormClass);
    ASSERT_TRUE(main.registered);

    f.ActionList().ActFileNew->trigger(); // Terminate is a command of the editor windows
    f.ActionList().ActTerminateScript->trigger();
    explorer.ActTerminateExecute();
    ASSERT_TRUE(main.waitForMessages(2));
    // A short extra wait, so that a third message, if one were posted, would be counted.
    QTest::qWait(200);
    ASSERT_EQ(main.received.size(), 2u);
    for (const ReceivedMessage &r : main.received) {
        EXPECT_EQ(r.msg, qv::WM_QVTERMINATE);
        EXPECT_EQ(r.wParam, 0);
        EXPECT_EQ(r.lParam, 0);
    }
}
