// The editor's frame running scripts in the main program and answering its error reports,
// requests to load a file and the explorer's refresh notice, all through the message layer.
#include "WorkbenchFixture.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QTimer>

using WorkbenchRunTest = WorkbenchFixture;

TEST_F(WorkbenchRunTest, HandOverFileAndLengthOfATwoLineScriptReachTheMainWindow)
{
    FakePeerWindow main(qv::kMainFormClass, tempDir());
    ASSERT_TRUE(main.registered);
    TQVEditorForm &f = start();
    f.ActionList().ActFileNew->trigger();
    TMDIChild *child = active();
    ASSERT_EQ(child->EditorID(), 0);
    // A script x.qvs in /d/e/, as a Save As there leaves the window when the folder is
    // missing: its name taken, its text not saved.
    dialogs.fileResults.push_back(ScriptedDialogs::accept(QStringLiteral("/d/e/x.qvs")));
    ASSERT_FALSE(child->SaveAs());
    ASSERT_EQ(dialogs.errors.size(), 1);
    dialogs.errors.clear();
    child->Memo()->setTextBytes("a\r\nbc");

    f.ActionList().ActRunScript2->trigger();
    ASSERT_TRUE(main.waitForMessages(1));
    QTest::qWait(200);
    ASSERT_EQ(main.received.size(), 1u);
    EXPECT_EQ(main.received[0].msg, qv::WM_QVRUNSCRIPT);
    EXPECT_EQ(main.received[0].wParam, 1);
    EXPECT_EQ(main.received[0].lParam, 55);
    EXPECT_EQ(main.received[0].file, QByteArray("Torvane Orbitarum Script File\r\n0\r\nx.qvs\r\n/d/e/\r\na\r\nbc\r\n"));
    // The main window existed, so nothing was started (the folder holds no qv to start).
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();

    // An empty script: the four heading lines only.
    child->Memo()->clearText();
    f.ActionList().ActRunScript2->trigger();
    ASSERT_TRUE(main.waitForMessages(2));
    EXPECT_EQ(main.received[1].wParam, 2);
    EXPECT_EQ(main.received[1].file, QByteArray("Torvane Orbitarum Script File\r\n0\r\nx.qvs\r\n/d/e/\r\n"));
    EXPECT_EQ(main.received[1].lParam, main.received[1].file.size());
}

TEST_F(WorkbenchRunTest, RunTakesTheSmallestFreeNumber)
{
    FakePeerWindow main(qv::kMainFormClass, tempDir());
    ASSERT_TRUE(main.registered);
    TQVEditorForm &f = start();
    writeFile("temp/tmp~~00001.qvs", "taken");
    writeFile("temp/tmp~~00003.qvs", "taken");
    f.OpenFile(writeFile("s.qvs", "x\r\n"));

    f.ActionList().ActRunScript2->trigger();
    ASSERT_TRUE(main.waitForMessages(1));
    EXPECT_EQ(main.received[0].wParam, 2);
    EXPECT_EQ(readFile(tempDir() + "tmp~~00002.qvs"), main.received[0].file);
    EXPECT_EQ(readFile(tempDir() + "tmp~~00001.qvs"), QByteArray("taken"));

    f.ActionList().ActRunScript2->trigger();
    ASSERT_TRUE(main.waitForMessages(2));
    EXPECT_EQ(main.received[1].wParam, 4);
}

TEST_F(WorkbenchRunTest, ErrorReportsPostedToTheFrame)
{
    FakePeerWindow main(qv::kMainFormClass, tempDir());
    ASSERT_TRUE(main.registered);
    TQVEditorForm &f = start();
    const QString script = writeFile("lib/s.qvs", "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
    ASSERT_TRUE(f.OpenFile(script));
    TMDIChild *scriptWindow = active();
    f.ActionList().ActRunScript2->trigger(); // run 1
    ASSERT_TRUE(main.waitForMessages(1));
    f.ActionList().ActFileNew->trigger();
    TMDIChild *other = active();
    ASSERT_NE(other, scriptWindow);

    // The report brings the run's window forward and puts the caret on line 3.
    deliverReport(report(1, 3, "Unknown identifier"));
    EXPECT_EQ(paneLines(), QStringList{"[s.qvs] Line 3: Unknown identifier"});
    EXPECT_EQ(active(), scriptWindow);
    EXPECT_EQ(scriptWindow->Memo()->caretY(), 2);

    // The same report again adds no pane line, and still places the caret.
    bringToFront(other);
    deliverReport(report(1, 3, "Unknown identifier"));
    EXPECT_EQ(paneLines(), QStringList{"[s.qvs] Line 3: Unknown identifier"});
    EXPECT_EQ(active(), scriptWindow);

    // Line 0: no "Line" part, the caret at the start of the text.
    scriptWindow->GotoLine(4);
    deliverReport(report(1, 0, "Stack overflow"));
    EXPECT_EQ(paneLines(), (QStringList{"[s.qvs] Line 3: Unknown identifier", "[s.qvs] Stack overflow"}));
    EXPECT_EQ(scriptWindow->Memo()->caretY(), 0);
    EXPECT_EQ(scriptWindow->Memo()->caretX(), 0);

    // A line beyond the end: the caret on the last line.
    deliverReport(report(1, 99, "Past the end"));
    EXPECT_EQ(scriptWindow->Memo()->caretY(), scriptWindow->Memo()->lineCountEx() - 1);
    const QStringList before = paneLines();

    // Malformed reports are dropped and their atoms deleted all the same.
    const QByteArray malformed[] = {
        "Torvane Orbitarum Error Message\r\n1\r\n2",
        "Torvane Orbitarum Error Message\r\n1\r\n2\r\nsplit\r\nmessage",
        "torvane orbitarum error message\r\n1\r\n2\r\nwrong case",
        "Torvane Orbitarum Error Message\r\none\r\n2\r\nrun not a number",
        "Torvane Orbitarum Error Message\r\n7\r\n2\r\nno hand-over file 7",
        "",
    };
    scriptWindow->GotoLine(4);
    for (const QByteArray &text : malformed) {
        SCOPED_TRACE(text.toStdString());
        if (text.isEmpty()) {
            // An atom that names nothing gives an empty text.
            ASSERT_TRUE(platform::postMessage(qv::kEditorFormClass, qv::WM_QVERRORMSG, 0xC123, 0));
            QTest::qWait(300);
        } else {
            const quint16 atom = postReport(text);
            EXPECT_TRUE(waitForAtomGone(atom));
        }
        EXPECT_EQ(paneLines(), before);
        EXPECT_EQ(scriptWindow->Memo()->caretY(), 3);
    }

    // Closed saved script: opened again from disk with the caret on the line.
    closeWindow(scriptWindow);
    ASSERT_EQ(windowPaths(), QStringList{app + "unnamed.qvs"});
    deliverReport(report(1, 2, "Type mismatch"));
    EXPECT_EQ(paneLines().constLast(), "[s.qvs] Line 2: Type mismatch");
    ASSERT_EQ(windows().size(), 2);
    EXPECT_EQ(active()->filePath(), script);
    EXPECT_EQ(active()->Memo()->caretY(), 1);

    // Closed unnamed script: only the pane line.
    bringToFront(other);
    other->Memo()->setTextBytes("a\r\nb\r\n");
    f.ActionList().ActRunScript2->trigger(); // run 2; the pane is emptied
    ASSERT_TRUE(main.waitForMessages(2));
    EXPECT_TRUE(paneLines().isEmpty());
    other->Memo()->setModifiedEx(false);
    closeWindow(other);
    ASSERT_EQ(windowPaths(), QStringList{script});
    deliverReport(report(2, 1, "Syntax error"));
    EXPECT_EQ(paneLines(), QStringList{"[unnamed.qvs] Line 1: Syntax error"});
    EXPECT_EQ(windowPaths(), QStringList{script});

    // After the run emptied the pane, an earlier report counts again.
    deliverReport(report(1, 3, "Unknown identifier"));
    EXPECT_EQ(paneLines(), (QStringList{"[unnamed.qvs] Line 1: Syntax error", "[s.qvs] Line 3: Unknown identifier"}));
}

TEST_F(WorkbenchRunTest, ABurstOfAThousandReportsIsHandledAndEveryAtomDeleted)
{
    FakePeerWindow main(qv::kMainFormClass, tempDir());
    ASSERT_TRUE(main.registered);
    TQVEditorForm &f = start();
    ASSERT_TRUE(f.OpenFile(writeFile("s.qvs", "a\r\nb\r\nc\r\n")));
    f.ActionList().ActRunScript2->trigger();
    ASSERT_TRUE(main.waitForMessages(1));

    // All posted before the frame handles the first one.
    constexpr int kReports = 1000;
    std::vector<quint16> atoms;
    for (int i = 0; i < kReports; ++i)
        atoms.push_back(postReport(report(1, 1 + i % 3, "error " + QByteArray::number(i).rightJustified(4, '0'))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return paneLines().size() == kReports; }, 120000)) << paneLines().size();
    for (quint16 atom : atoms)
        EXPECT_TRUE(atomGone(atom)) << atom;
    EXPECT_TRUE(atomTableEmpty());
    EXPECT_EQ(paneLines().constLast(), "[s.qvs] Line 1: error 0999");
    EXPECT_EQ(active()->Memo()->caretY(), 0);
}

TEST_F(WorkbenchRunTest, LoadFileRequests)
{
    TQVEditorForm &f = start();
    const QString a = writeFile("work/a.qvs", "a\r\n");
    const QString b = writeFile("other/b.qvs", "b\r\n");
    ASSERT_TRUE(f.OpenFile(a));
    ASSERT_TRUE(f.OpenFile(b));
    ASSERT_EQ(f.InitialDir(), app);

    auto load = [](const QString &path) {
        const quint16 atom = platform::globalAddAtom(path.toLatin1());
        ASSERT_NE(atom, 0);
        ASSERT_TRUE(platform::postMessage(qv::kEditorFormClass, qv::WM_QVLOADFILE, atom, 0));
        EXPECT_TRUE(waitForAtomGone(atom));
    };

    // A path a window holds: that window comes forward, no new window.
    load(a);
    EXPECT_EQ(windowPaths(), (QStringList{a, b}));
    EXPECT_EQ(f.LastUsedFiles().value(0), a);
    EXPECT_EQ(f.InitialDir(), app + "work/");

    // A path naming no file: a new empty unnamed window; the path still goes to the recent files.
    const QString missing = app + "gone/none.qvs";
    load(missing);
    ASSERT_EQ(windows().size(), 3);
    EXPECT_EQ(active()->FileName(), "unnamed.qvs");
    EXPECT_TRUE(active()->Memo()->textBytes().isEmpty());
    EXPECT_EQ(f.LastUsedFiles().value(0), missing);
    EXPECT_EQ(f.LastUsedFiles().value(1), a);
    EXPECT_EQ(f.InitialDir(), app + "gone/");
}

TEST_F(WorkbenchRunTest, TerminateReachesTheMainWindow)
{
    TQVEditorForm &f = start();
    f.ActionList().ActFileNew->trigger();         // Terminate is a command of the editor windows
    f.ActionList().ActTerminateScript->trigger(); // no main window: nothing happens
    FakePeerWindow main(qv::kMainFormClass);
    ASSERT_TRUE(main.registered);
    f.ActionList().ActTerminateScript->trigger();
    ASSERT_TRUE(main.waitForMessages(1));
    QTest::qWait(200);
    ASSERT_EQ(main.received.size(), 1u);
    EXPECT_EQ(main.received[0].msg, qv::WM_QVTERMINATE);
    EXPECT_EQ(main.received[0].wParam, 0);
    EXPECT_EQ(main.received[0].lParam, 0);
}

TEST_F(WorkbenchRunTest, RefreshNoticeReachesTheExplorerAfterSaveOnly)
{
    FakePeerWindow explorer(qv::kExplorerFormClass);
    ASSERT_TRUE(explorer.registered);
    dialogs.fileResults.push_back(ScriptedDialogs::accept(app + "b.qvs"));
    TQVEditorForm &f = start();
    // The countdown running from the frame's creation gives one notice.
    ASSERT_TRUE(explorer.waitForMessages(1));
    EXPECT_EQ(explorer.received[0].msg, qv::WM_QVREFRESH);
    EXPECT_EQ(explorer.received[0].wParam, 0);
    EXPECT_EQ(explorer.received[0].lParam, 0);
    EXPECT_FALSE(f.RefreshTimer()->isActive());

    ASSERT_TRUE(f.OpenFile(writeFile("a.qvs", "a\r\n")));
    f.ActionList().ActFileSaveAs->trigger();
    ASSERT_EQ(active()->filePath(), app + "b.qvs");
    QTest::qWait(4500);
    EXPECT_EQ(explorer.received.size(), 1u); // Save As alone notifies nobody

    modify(active());
    const qint64 savedAt = explorer.clock.elapsed();
    f.ActionList().ActFileSave->trigger();
    ASSERT_TRUE(explorer.waitForMessages(2));
    EXPECT_EQ(explorer.received[1].msg, qv::WM_QVREFRESH);
    EXPECT_GE(explorer.received[1].atMs - savedAt, 2500);
    QTest::qWait(500);
    EXPECT_EQ(explorer.received.size(), 2u);
}

TEST_F(WorkbenchRunTest, HandOverFilesGoWhenTheFrameIsDestroyed)
{
    FakePeerWindow main(qv::kMainFormClass, tempDir());
    ASSERT_TRUE(main.registered);
    TQVEditorForm &f = start();
    ASSERT_TRUE(f.OpenFile(writeFile("s.qvs", "x\r\n")));
    f.ActionList().ActRunScript2->trigger();
    f.ActionList().ActRunScript2->trigger();
    ASSERT_TRUE(main.waitForMessages(2));
    writeFile("temp/tmp~~other.txt", "x");
    writeFile("temp/keep.qvs", "x");
    ASSERT_EQ(QDir(tempDir()).entryList(QDir::Files).size(), 4);

    frame.reset();
    EXPECT_EQ(QDir(tempDir()).entryList(QDir::Files), QStringList{"keep.qvs"});
}

TEST_F(WorkbenchRunTest, LoadFileRequestWithAnAtomThatNamesNothingLeavesTheRecentFilesAlone)
{
    TQVEditorForm &f = start();
    const QString a = writeFile("work/a.qvs", "a\r\n");
    ASSERT_TRUE(f.OpenFile(a));
    // Open puts the file into the recent files and its folder into the Open dialog.
    dialogs.fileResults.push_back(ScriptedDialogs::accept(a));
    f.ActionList().ActFileOpen->trigger();
    ASSERT_EQ(f.LastUsedFiles(), QStringList{a});
    ASSERT_EQ(f.InitialDir(), app + "work/");

    ASSERT_TRUE(platform::postMessage(qv::kEditorFormClass, qv::WM_QVLOADFILE, 0xC321, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows().size() == 2; }, kPeerWaitMs));
    // The empty text opens an unnamed window, as a path naming no file does, but is no entry
    // of the recent files and no folder for the Open dialog.
    EXPECT_EQ(active()->FileName(), "unnamed.qvs");
    EXPECT_EQ(f.LastUsedFiles(), QStringList{a});
    EXPECT_EQ(f.InitialDir(), app + "work/");
}

TEST_F(WorkbenchRunTest, HandOverFileThatCannotBeWrittenEndsTheRunWithTheErrorBox)
{
    FakePeerWindow main(qv::kMainFormClass, tempDir());
    ASSERT_TRUE(main.registered);
    TQVEditorForm &f = start();
    ASSERT_TRUE(f.OpenFile(writeFile("s.qvs", "x\r\n")));
    // A file where the folder should be: nothing can be created in it, whoever runs the test.
    ASSERT_TRUE(QDir(tempDir()).removeRecursively());
    writeFile("temp", "not a folder");
    f.MsgListBox()->setPlainText("old");

    f.ActionList().ActRunScript2->trigger();
    EXPECT_TRUE(f.MsgListBox()->toPlainText().isEmpty());
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("tmp~~00001.qvs")) << dialogs.errors[0].toStdString();
    QTest::qWait(500);
    EXPECT_TRUE(main.received.empty());
    EXPECT_EQ(readFile(app + "temp"), QByteArray("not a folder"));
}

TEST_F(WorkbenchRunTest, ReportForAClosedScriptWhenTheWindowLimitIsReached)
{
    FakePeerWindow main(qv::kMainFormClass, tempDir());
    ASSERT_TRUE(main.registered);
    TQVEditorForm &f = start();
    const QString script = writeFile("s.qvs", "a\r\nb\r\nc\r\n");
    ASSERT_TRUE(f.OpenFile(script));
    f.ActionList().ActRunScript2->trigger();
    ASSERT_TRUE(main.waitForMessages(1));
    closeWindow(active());
    for (int i = 0; i < TQVEditorForm::kMaxEditorWindows; ++i)
        f.ActionList().ActFileNew->trigger();
    ASSERT_EQ(windows().size(), TQVEditorForm::kMaxEditorWindows);
    TMDIChild *front = active();
    dialogs.messages.clear();

    deliverReport(report(1, 3, "Late"));
    EXPECT_EQ(paneLines(), QStringList{"[s.qvs] Line 3: Late"});
    EXPECT_EQ(dialogs.messages, QStringList{"The maximal number of editor windows was reached."});
    EXPECT_EQ(windows().size(), TQVEditorForm::kMaxEditorWindows);
    EXPECT_EQ(active(), front);
    EXPECT_EQ(front->Memo()->caretY(), 0);
}

TEST_F(WorkbenchRunTest, EightBitNamesAndTextsTravelInTheSystemCodePage)
{
    FakePeerWindow main(qv::kMainFormClass, tempDir());
    ASSERT_TRUE(main.registered);
    TQVEditorForm &f = start();
    const QString script = writeFile(QStringLiteral("caf\u00e9.qvs"), "s := '\xe9';\r\n");
    ASSERT_TRUE(f.OpenFile(script));
    f.ActionList().ActRunScript2->trigger();
    ASSERT_TRUE(main.waitForMessages(1));
    EXPECT_EQ(main.received[0].file,
              "Torvane Orbitarum Script File\r\n0\r\ncaf\xe9.qvs\r\n" + app.toUtf8() + "\r\ns := '\xe9';\r\n");
    EXPECT_EQ(main.received[0].lParam, main.received[0].file.size());

    closeWindow(active());
    deliverReport(report(1, 1, "Unknown \xe9"));
    EXPECT_EQ(paneLines(), QStringList{QStringLiteral("[caf\u00e9.qvs] Line 1: Unknown \u00e9")});
    EXPECT_EQ(windowPaths(), QStringList{script});
}

TEST_F(WorkbenchRunTest, ReportArrivingWhileAModalDialogIsShownIsHandledInsideIt)
{
    FakePeerWindow main(qv::kMainFormClass, tempDir());
    ASSERT_TRUE(main.registered);
    TQVEditorForm &f = start();
    ASSERT_TRUE(f.OpenFile(writeFile("s.qvs", "a\r\nb\r\n")));
    f.ActionList().ActRunScript2->trigger();
    ASSERT_TRUE(main.waitForMessages(1));

    QStringList paneInsideDialog;
    dialogs.dialogHandlers.push_back([&](QDialog &) {
        deliverReport(report(1, 2, "While the about box is open"));
        paneInsideDialog = paneLines();
        return int(QDialog::Accepted);
    });
    f.ActionList().ActAbout->trigger();
    EXPECT_EQ(paneInsideDialog, QStringList{"[s.qvs] Line 2: While the about box is open"});
    EXPECT_EQ(active()->Memo()->caretY(), 1);
}

TEST_F(WorkbenchRunTest, F9AndCtrlF9KeysInTheEditorWindowRunTheScript)
{
    FakePeerWindow main(qv::kMainFormClass, tempDir());
    ASSERT_TRUE(main.registered);
    writeFile("qvse.ini", "[Editor Options]\r\nMinimizeOnRun=1\r\n");
    TQVEditorForm &f = start();
    ASSERT_TRUE(f.OpenFile(writeFile("s.qvs", "a\r\n")));
    ASSERT_TRUE(f.MinimizeOnRun());
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));

    QTest::keyClick(active()->Memo(), Qt::Key_F9, Qt::ControlModifier);
    ASSERT_TRUE(main.waitForMessages(1));
    EXPECT_FALSE(f.windowState() & Qt::WindowMinimized); // Ctrl+F9 never minimises
    QTest::keyClick(active()->Memo(), Qt::Key_F9);
    ASSERT_TRUE(main.waitForMessages(2));
    EXPECT_TRUE(f.windowState() & Qt::WindowMinimized);
    EXPECT_EQ(main.received[0].wParam, 1);
    EXPECT_EQ(main.received[1].wParam, 2);
    QTest::qWait(200);
    EXPECT_EQ(main.received.size(), 2u);
}

TEST_F(WorkbenchRunTest, RunWithoutAMainWindowOrAMainProgramShowsTheStartersErrorAndWaitsOnce)
{
    QList<int> waits;
    runprotocol::setRunWaitForTesting([&waits](int ms) { waits << ms; });
    TQVEditorForm &f = start();
    ASSERT_TRUE(f.OpenFile(writeFile("s.qvs", "a\r\n")));
    f.ActionList().ActRunScript2->trigger();
    EXPECT_EQ(waits, QList<int>{runprotocol::kMainProgramStartWaitMs});
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(app + "qv")) << dialogs.errors[0].toStdString();
    EXPECT_TRUE(QFile::exists(tempDir() + "tmp~~00001.qvs"));
    EXPECT_FALSE(platform::findWindow(qv::kMainFormClass));
    EXPECT_TRUE(paneLines().isEmpty());
}
