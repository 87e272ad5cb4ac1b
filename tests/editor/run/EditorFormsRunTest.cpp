// The frame's side of a run: hand-over file, error report, refresh notice.
#include "../EditorFormsFixture.h"

#include "../PeerWindow.h"
#include "common/QvMessages.h"
#include "editor/run/RunProtocol.h"
#include "support/FileSizeLimit.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QtTest/QTest>

using EditorFormsRunTest = EditorFormsFixture;

TEST_F(EditorFormsRunTest, RunWritesTheHandOverFileAndAnErrorReportPutsTheCaretOnItsLine)
{
    runprotocol::setRunWaitForTesting([](int) {});
    TQVEditorForm &f = start();
    const QString script = writeFile("lib/s.qvs", "a\r\nb\r\nc\r\n");
    f.OpenFile(script);
    f.MsgListBox()->setPlainText("old");
    f.ActionList().ActRunScript2->trigger();
    runprotocol::setRunWaitForTesting({});
    EXPECT_TRUE(f.MsgListBox()->toPlainText().isEmpty());
    // No main program in the folder: the starter's own error box.
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(app + "qv"));
    EXPECT_EQ(readFile(app + "temp/tmp~~00001.qvs"), QByteArray("Torvane Orbitarum Script File\r\n0\r\ns.qvs\r\n")
                                                         + (app + "lib/").toLatin1() + "\r\na\r\nb\r\nc\r\n");

    f.ActionList().ActFileNew->trigger();
    postErrorReport({"Torvane Orbitarum Error Message", "1", "3", "Unknown identifier"});
    EXPECT_EQ(f.MsgListBox()->toPlainText(), QStringLiteral("[s.qvs] Line 3: Unknown identifier"));
    EXPECT_EQ(active()->filePath(), script);
    EXPECT_EQ(active()->Memo()->caretY(), 2);
    // The same report again adds no second line; a malformed one is dropped.
    postErrorReport({"Torvane Orbitarum Error Message", "1", "3", "Unknown identifier"});
    postErrorReport({"torvane orbitarum error message", "1", "2", "x"});
    EXPECT_EQ(f.MsgListBox()->toPlainText(), QStringLiteral("[s.qvs] Line 3: Unknown identifier"));

    // A closed window's file is opened again from disk.
    active()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    postErrorReport({"Torvane Orbitarum Error Message", "1", "2", "Other"});
    EXPECT_EQ(active()->filePath(), script);
    EXPECT_EQ(active()->Memo()->caretY(), 1);
}

// The script goes over byte for byte, as a save would write it.
TEST_F(EditorFormsRunTest, HandOverCarriesTheScriptAsItsFileHoldsIt)
{
    runprotocol::setRunWaitForTesting([](int) {});
    TQVEditorForm &f = start();
    const struct {
        const char *name;
        QByteArray file;
        QByteArray handedOver; // after the four heading lines
    } cases[] = {
        {"lines", "a\r\nb\r\nc\r\n", "a\r\nb\r\nc\r\n"},
        {"no final line break, lf", "a\nb", "a\r\nb\r\n"},
        {"windows-1252 and undefined bytes", "\x80\x96\x9f\x81\xe9\r\n", "\x80\x96\x9f\x81\xe9\r\n"},
        {"last line empty", "a\r\n\r\n", "a\r\n\r\n"},
        {"one empty line", "\r\n", "\r\n"},
        {"empty", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        f.OpenFile(writeFile(QStringLiteral("h/%1.qvs").arg(QString::fromLatin1(c.name)), c.file));
        const QString handOver = app + "temp/"
                               + runprotocol::tempFileName(runprotocol::nextTempFileNumber(app + "temp/"));
        f.ActionList().ActRunScript2->trigger();
        const QByteArray heading = "Torvane Orbitarum Script File\r\n" + QByteArray::number(active()->EditorID())
                                 + "\r\n" + QByteArray(c.name) + ".qvs\r\n" + (app + "h/").toLatin1() + "\r\n";
        EXPECT_EQ(readFile(handOver), heading + c.handedOver);
    }
    runprotocol::setRunWaitForTesting({});
}

// F9 on a full disk: the error box, no hand-over file, nothing posted to the main program.
TEST_F(EditorFormsRunTest, RunOnAFullDiskPostsNothing)
{
    Peer main(qv::kMainFormClass);
    ASSERT_TRUE(main.registered);
    TQVEditorForm &f = start();
    f.OpenFile(writeFile("s.qvs", QByteArray(2320, 'x')));
    {
        const FileSizeLimit full(0);
        ASSERT_TRUE(full.active());
        QTest::keyClick(active()->Memo(), Qt::Key_F9);
    }
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors[0], "Cannot create file \"" + app + "temp/tmp~~00001.qvs\". " + qt_error_string(EFBIG));
    EXPECT_TRUE(QDir(app + "temp").entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Terminate goes the same way: once it has arrived, a run would have arrived before it.
    f.ActionList().ActTerminateScript->trigger();
    ASSERT_TRUE(main.waitFor(1));
    EXPECT_EQ(main.received, (std::vector<Record>{{qv::WM_QVTERMINATE, 0, 0}}));
}

TEST_F(EditorFormsRunTest, SaveStartsTheRefreshCountdownOnlyWhenItIsNotRunning)
{
    TQVEditorForm &f = start();
    f.OpenFile(writeFile("a.qvs", "a"));
    EXPECT_TRUE(f.RefreshTimer()->isActive());
    QTest::qWait(300);
    const int left = f.RefreshTimer()->remainingTime();
    active()->Save();
    EXPECT_LE(f.RefreshTimer()->remainingTime(), left);
    f.RefreshTimer()->stop();
    active()->Save();
    EXPECT_TRUE(f.RefreshTimer()->isActive());
    EXPECT_GT(f.RefreshTimer()->remainingTime(), 2500);
}

TEST_F(EditorFormsRunTest, TableCharactersOfNamesAndMessagesReachThePaneAndTheWindow)
{
    runprotocol::setRunWaitForTesting([](int) {});
    TQVEditorForm &f = start();
    const QString name = QString::fromUtf8("Café–€.qvs");
    const QString script = writeFile(name, "a\r\n\x80 b\r\n");
    f.OpenFile(script);
    f.ActionList().ActRunScript2->trigger();
    runprotocol::setRunWaitForTesting({});
    EXPECT_EQ(readFile(app + "temp/tmp~~00001.qvs"),
              QByteArray("Torvane Orbitarum Script File\r\n0\r\nCaf\xe9\x96\x80.qvs\r\n") + app.toLatin1()
                  + "\r\na\r\n\x80 b\r\n");
    EXPECT_EQ(active()->windowTitle(), name);

    // The report's bytes are the main program's text in the table; the window is found
    // again by the name read back from the hand-over file.
    active()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    postErrorReport({"Torvane Orbitarum Error Message", "1", "2", "\x93\x80\x94 unknown"});
    EXPECT_EQ(f.MsgListBox()->toPlainText(), QString::fromUtf8("[Café–€.qvs] Line 2: “€” unknown"));
    ASSERT_NE(active(), nullptr);
    EXPECT_EQ(active()->filePath(), script);
    EXPECT_EQ(active()->Memo()->caretY(), 1);
}

// The duplicate check compares the reports as they came: a no-break space is no blank, and
// a report inside a line already shown adds nothing.
TEST_F(EditorFormsRunTest, ThePaneKeepsReportsThatDifferOnlyByANoBreakSpace)
{
    runprotocol::setRunWaitForTesting([](int) {});
    TQVEditorForm &f = start();
    f.OpenFile(writeFile("s.qvs", "a\r\n"));
    f.ActionList().ActRunScript2->trigger();
    runprotocol::setRunWaitForTesting({});
    const auto report = [&](const QByteArray &message) {
        postErrorReport({"Torvane Orbitarum Error Message", "1", "0", message});
    };
    report("x\xa0y");
    report("x y");
    report("x\xa0y");
    report("x");
    const QString nbsp = QString::fromUtf8("[s.qvs] x\xc2\xa0y");
    const QString blank = QStringLiteral("[s.qvs] x y");
    ASSERT_EQ(f.MsgListBox()->document()->blockCount(), 2);
    EXPECT_EQ(f.MsgListBox()->document()->findBlockByNumber(0).text(), nbsp);
    EXPECT_EQ(f.MsgListBox()->document()->findBlockByNumber(1).text(), blank);
}
