/*
 * Drives the editor's child windows end to end through the frame fixture: each test opens a script
 * file in a window, acts on its edit control by key clicks, actions or direct calls, and checks
 * the text bytes, caret, files on disk and the dialogs the fixture records. The fixture's scripted
 * dialogs hand out file names, answers and dialog handlers that a test pushes before the action
 * that uses them; errors, questions and messages are read back afterwards. Saved files are
 * compared byte for byte, where line breaks come out as CR LF and tabs as four blanks. The replace
 * tests run one request against a text in memory and against a window, then compare the two
 * outcomes.
 */
#include "../EditorFormsFixture.h"

#include "../MemoryText.h"
#include "common/DescriptionDlgs.h"
#include "editor/completion/CompletionList.h"
#include "editor/document/ScriptFile.h"
#include "editor/run/RunProtocol.h"
#include "editor/search/ScriptSearch.h"
#include "editor/search/SearchReplaceDlgs.h"
#include "platform/TextLines.h"
#include "support/FileSizeLimit.h"
#include "support/MemoExProbe.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest/QTest>

#include <cerrno>
#include <climits>
#include <csignal>
#include <sys/resource.h>

using widgets::Answer;

namespace {

// Builds the 128 byte values from 128 to 255 in ascending order, so a round trip can show that
// high bytes pass through opening and saving unchanged.
QByteArray allBytesFrom128()
{
    QByteArray bytes;
    for (int b = 128; b < 256; ++b)
        bytes.append(static_cast<char>(b));
    return bytes;
}

} // namespace

// Adds helpers for tests that need a single window with known text and keyboard focus on its edit
// control.
class ChildwinTest : public EditorFormsFixture {
protected:
    // Starts the frame, writes the bytes to t.qvs in the app folder and opens it; focus is set so
    // that later key clicks reach the control rather than the frame. Each call rewrites t.qvs, so
    // it suits one window per test.
    widgets::MemoEx *openText(const QByteArray &text)
    {
        start();
        frame->OpenFile(writeFile("t.qvs", text));
        widgets::MemoEx *memo = active()->Memo();
        memo->setFocus();
        return memo;
    }
    // Sends each character as its own key click, so completion, auto indent and tab handling see
    // typed input rather than inserted text.
    void type(widgets::MemoEx *memo, const QString &keys) { QTest::keyClicks(memo, keys); }
};

// Opens each file, checks that loading counts as no edit and leaves no undo history, saves it
// unedited and compares the bytes written. A lone LF or CR becomes CR LF, a tab becomes four
// blanks, a last line gains its break, and NUL and high bytes survive; "a\tb" is written as "a
// b\r\n".
TEST_F(ChildwinTest, FilesRoundTripThroughAWindow)
{
    struct Case {
        const char *name;
        QByteArray file;
        QByteArray written;
    } cases[] = {
        {"lf only", "one\ntwo\n", "one\r\ntwo\r\n"},
        {"cr only", "one\rtwo", "one\r\ntwo\r\n"},
        {"tab", "a\tb", "a    b\r\n"},
        {"no final line break", "x\r\ny", "x\r\ny\r\n"},
        {"empty", "", ""},
        {"one empty line", "\r\n", "\r\n"},
        {"one empty line, lf", "\n", "\r\n"},
        {"one empty line, cr", "\r", "\r\n"},
        {"nul bytes", QByteArray("a\0b", 3), QByteArray("a\0b\r\n", 5)},
        {"bytes 128 to 255", allBytesFrom128() + "\r\n" + allBytesFrom128(),
         allBytesFrom128() + "\r\n" + allBytesFrom128() + "\r\n"},
        // Read a megabyte at a time; the text grows to twice the file's size.
        {"megabytes of lf and tabs", QByteArray("a\tb\n").repeated(300000), QByteArray("a    b\r\n").repeated(300000)},
    };
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file under rt/, named after the case, so the windows opened by
        // earlier cases do not share it.
        const QString path = writeFile(QStringLiteral("rt/%1.qvs").arg(QString::fromLatin1(c.name)), c.file);
        frame->OpenFile(path);
        TMDIChild *child = active();
        ASSERT_EQ(child->filePath(), path);
        // Converting line breaks or tabs on load must not mark the text as modified or leave an
        // undo step behind.
        EXPECT_FALSE(child->Memo()->isModifiedEx());
        EXPECT_FALSE(child->Memo()->canUndo());
        EXPECT_TRUE(child->Save());
        // The size is streamed on failure because a byte dump of the megabyte case would be
        // unreadable.
        EXPECT_TRUE(readFile(path) == c.written) << readFile(path).size() << " bytes";
    }
    // After its save the LF-only file reads as two lines; lineBytes counts from zero, so index 1
    // is "two".
    frame->OpenFile(app + "rt/lf only.qvs");
    EXPECT_EQ(active()->Memo()->lineCountEx(), 2);
    EXPECT_EQ(active()->Memo()->lineBytes(1), QByteArray("two"));
}

// The open dialog is scripted to return a path whose reading fails; the test expects one error box
// and no trace of the attempt in the windows, recent files, initial folder, editor numbering or
// document actions.
TEST_F(ChildwinTest, UnreadableFileShowsTheErrorAndLeavesNoWindow)
{
    start();
    dialogs.fileResults.push_back(ScriptedDialogs::accept(QStringLiteral("/proc/self/mem")));
    frame->ActionList().ActFileOpen->trigger();
    // Posted deferred deletions are processed first, so a window scheduled for deletion no longer
    // counts in windows().
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("Cannot open file \"/proc/self/mem\"")) << dialogs.errors[0].toStdString();
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_TRUE(frame->LastUsedFiles().isEmpty());
    // The folder of the failed file is not remembered as the next starting folder.
    EXPECT_EQ(frame->InitialDir(), app);
    // The failed open uses up no editor number.
    EXPECT_EQ(frame->NextEditorID(), 0);
    for (QAction *a : frame->documentActions())
        EXPECT_FALSE(a->isEnabled());
}

TEST_F(ChildwinTest, FailedSaveKeepsTheOldFileAndTheModifiedText)
{
    widgets::MemoEx *memo = openText("old\r\n");
    const QString path = active()->filePath();
    // A hundred thousand bytes make the text far larger than the 64-byte limit set below.
    memo->insertBytes(QByteArray(100000, 'x'));
    QApplication::processEvents(); // the edit control reports the change as it repaints
    // The timer is stopped here so that the check at the end shows the failed save did not start
    // it again.
    frame->RefreshTimer()->stop();

    bool saved = true;
    {
        // While small lives, file writes beyond 64 bytes fail; active() confirms that the limit
        // took effect, and leaving the block lifts it before the checks read any file.
        const FileSizeLimit small(64);
        ASSERT_TRUE(small.active());
        saved = active()->Save();
    }

    EXPECT_FALSE(saved);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("Cannot create file \"" + path + "\""));
    // The file on disk keeps its old bytes rather than a truncated copy.
    EXPECT_EQ(readFile(path), QByteArray("old\r\n"));
    EXPECT_TRUE(memo->isModifiedEx());
    // The inserted bytes plus "old": the file's final CR LF is not part of the control's text, so
    // the old line counts three bytes, not five.
    EXPECT_EQ(memo->textBytes().size(), 100000 + 3);
    // Panel 1 of the status bar shows "*" while the text is modified.
    EXPECT_EQ(frame->StatusPanels()[1]->text(), QStringLiteral("*"));
    EXPECT_FALSE(frame->RefreshTimer()->isActive());
}

// An emptied text is an empty file and hands over no line, whatever the file held; only a
// file of one empty line that is saved or run unedited keeps that line.
TEST_F(ChildwinTest, EmptiedTextSavesAndRunsAsNoLines)
{
    // F9 would otherwise wait on the run; a function that does nothing is set for the test and
    // cleared again at the end.
    runprotocol::setRunWaitForTesting([](int) {});
    // Ctrl+A selects everything and Delete removes it, emptying the text through the keyboard.
    const auto emptyAll = [](widgets::MemoEx *memo) {
        QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_Delete);
    };
    // Typing first makes the text modified before it is emptied, which the unedited case never is.
    const auto typeAndEmpty = [&](widgets::MemoEx *memo) {
        QTest::keyClicks(memo, QStringLiteral("x"));
        emptyAll(memo);
    };
    const struct {
        const char *name;
        QByteArray file;
        std::function<void(widgets::MemoEx *)> edit;
        QByteArray written; // also what the hand-over holds after its heading
    } cases[] = {
        {"one empty line, unedited", "\r\n", [](widgets::MemoEx *) {}, "\r\n"},
        {"one empty line, emptied", "\r\n", emptyAll, ""},
        {"one empty line, typed in and emptied", "\r\n", typeAndEmpty, ""},
        {"one empty line, typed in and backspaced", "\n",
         [](widgets::MemoEx *memo) {
             QTest::keyClicks(memo, QStringLiteral("x"));
             QTest::keyClick(memo, Qt::Key_Backspace);
         },
         ""},
        {"one line, emptied", "a\r\n", emptyAll, ""},
        {"empty, typed in and emptied", "", typeAndEmpty, ""},
    };
    start();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QStringLiteral("e/%1.qvs").arg(QString::fromLatin1(c.name)), c.file);
        frame->OpenFile(path);
        widgets::MemoEx *memo = active()->Memo();
        memo->setFocus();
        c.edit(memo);
        // Every case, the unedited one included, leaves the control empty, so what is saved or
        // handed over depends only on whether the text was edited.
        ASSERT_TRUE(memo->textBytes().isEmpty());

        // The name is worked out before F9 from the same numbering the run uses, so it is the
        // hand-over file this run writes.
        const QString handOver = app + "temp/"
                               + runprotocol::tempFileName(runprotocol::nextTempFileNumber(app + "temp/"));
        QTest::keyClick(memo, Qt::Key_F9);
        // The first four lines are the heading; the lines from index 4 on must be the saved bytes
        // split into lines, one empty line for the unedited case and none for the others.
        const QList<QByteArray> lines = platform::splitLines(readFile(handOver));
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines.mid(4), platform::splitLines(c.written));
        EXPECT_EQ(lines[0], QByteArray("Torvane Orbitarum Script File"));

        // Ctrl+S must write the same bytes that were handed over and clear the modified state.
        QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(readFile(path), c.written);
        EXPECT_FALSE(memo->isModifiedEx());
    }
    runprotocol::setRunWaitForTesting({});
}

// Ctrl+S on a full disk: the error box, the old file, the text still modified.
TEST_F(ChildwinTest, CtrlSOnAFullDiskKeepsTheOldScript)
{
    const QByteArray old(2320, 'o');
    widgets::MemoEx *memo = openText(old);
    const QString path = active()->filePath();
    // One typed character marks the text modified so that Ctrl+S really writes.
    type(memo, QStringLiteral("x"));
    frame->RefreshTimer()->stop();
    {
        // A limit of zero lets no byte be written at all.
        const FileSizeLimit full(0);
        ASSERT_TRUE(full.active());
        QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
    }
    ASSERT_EQ(dialogs.errors.size(), 1);
    // The message is the file name in quotes followed by the system's text for EFBIG, the error a
    // write past the size limit reports.
    EXPECT_EQ(dialogs.errors[0], "Cannot create file \"" + path + "\". " + qt_error_string(EFBIG));
    EXPECT_EQ(readFile(path), old);
    // No temporary or backup file starting with "t." is left beside the script; Hidden is included
    // so that files whose names start with a dot are listed too.
    EXPECT_EQ(QDir(app).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("t.")), QStringList{"t.qvs"});
    EXPECT_TRUE(memo->isModifiedEx());
    EXPECT_EQ(frame->StatusPanels()[1]->text(), QStringLiteral("*"));
    EXPECT_FALSE(frame->RefreshTimer()->isActive());
}

// A failed Save As names the window after the new file already: the next Ctrl+S tries that
// file again and leaves the one the user chose to keep as it was.
TEST_F(ChildwinTest, FailedSaveAsAimsTheNextSaveAtTheNewFile)
{
    start();
    const QString original = writeFile("templates/t.tpl", "template\r\n");
    frame->OpenFile(original);
    TMDIChild *child = active();
    widgets::MemoEx *memo = child->Memo();
    memo->setFocus();
    // modify is a fixture helper; the final text "edit template" shows that it puts its text in
    // front of the existing text.
    modify(child, "edit ");
    // Kept to show that a failed Save As adds nothing to the recent files.
    const QStringList recent = frame->LastUsedFiles();
    const QString target = app + "out/x.qvs";
    // A plain file named out stands where the target's folder should be, so creating out/x.qvs
    // fails.
    writeFile("out", "a file where the folder should be");

    dialogs.fileResults.push_back(ScriptedDialogs::accept(target));
    frame->ActionList().ActFileSaveAs->trigger();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("Cannot create file \"" + target + "\""))
        << dialogs.errors[0].toStdString();
    // The name and folder already point at the target, while the caption still shows t.tpl.
    EXPECT_EQ(child->FileName(), QStringLiteral("x.qvs"));
    EXPECT_EQ(child->FileDir(), app + "out/");
    EXPECT_EQ(child->windowTitle(), QStringLiteral("t.tpl"));
    EXPECT_TRUE(memo->isModifiedEx());
    EXPECT_EQ(frame->LastUsedFiles(), recent);

    // Stopped so that only a successful save can show the timer running again.
    frame->RefreshTimer()->stop();
    // Ctrl+S goes to the new name without asking for one, which the empty file-result queue
    // confirms below.
    QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(dialogs.errors.size(), 2);
    EXPECT_TRUE(dialogs.errors[1].startsWith("Cannot create file \"" + target + "\""))
        << dialogs.errors[1].toStdString();
    // The template the user opened is never written by either failed save.
    EXPECT_EQ(readFile(original), QByteArray("template\r\n"));
    EXPECT_TRUE(memo->isModifiedEx());
    EXPECT_FALSE(frame->RefreshTimer()->isActive());
    EXPECT_EQ(dialogs.fileResults.size(), 0u);

    // Once the folder can be made, Ctrl+S writes the new file; the caption is Save As's own.
    ASSERT_TRUE(QFile::remove(app + "out"));
    ASSERT_TRUE(QDir().mkpath(app + "out"));
    QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs.errors.size(), 2);
    EXPECT_EQ(readFile(target), QByteArray("edit template\r\n"));
    EXPECT_EQ(readFile(original), QByteArray("template\r\n"));
    EXPECT_FALSE(memo->isModifiedEx());
    EXPECT_EQ(child->windowTitle(), QStringLiteral("t.tpl"));
    // Only this successful save starts the refresh timer again.
    EXPECT_TRUE(frame->RefreshTimer()->isActive());

    // A save error in the close prompt keeps the window open.
    modify(child, "more ");
    // The folder turns back into a plain file, so the save that the close prompt offers fails
    // again.
    ASSERT_TRUE(QDir(app + "out").removeRecursively());
    writeFile("out", "");
    // Yes in the close prompt asks for a save, which fails and must keep the window.
    dialogs.answers = {Answer::Yes};
    EXPECT_FALSE(child->close());
    EXPECT_EQ(windows().size(), 1);
    EXPECT_EQ(dialogs.errors.size(), 3);
}

TEST_F(ChildwinTest, ClosePromptAnswers)
{
    start();
    // A new window is named unnamed.qvs, as the prompt text below shows.
    frame->ActionList().ActFileNew->trigger();
    TMDIChild *child = active();
    modify(child, "text");
    // Yes, then a cancelled name dialog: the window stays with its text.
    dialogs.answers = {Answer::Yes};
    dialogs.fileResults.push_back(ScriptedDialogs::cancel());
    EXPECT_FALSE(child->close());
    // The question carries the line break exactly as "\n\r".
    EXPECT_EQ(dialogs.questions.last(), QStringLiteral("Script file 'unnamed.qvs' was changed.\n\rSave it now?"));
    EXPECT_EQ(child->Memo()->textBytes(), QByteArray("text"));
    // Yes with a name saves and closes.
    dialogs.answers = {Answer::Yes};
    dialogs.fileResults.push_back(ScriptedDialogs::accept(app + "kept.qvs"));
    EXPECT_TRUE(child->close());
    // The saved file gets a CR LF that the typed text never had.
    EXPECT_EQ(readFile(app + "kept.qvs"), QByteArray("text\r\n"));
    // An unmodified window closes without a question.
    frame->ActionList().ActFileNew->trigger();
    // The question count before closing, so that any question asked by the close would show as a
    // difference.
    const qsizetype asked = dialogs.questions.size();
    EXPECT_TRUE(active()->close());
    EXPECT_EQ(dialogs.questions.size(), asked);
}

TEST_F(ChildwinTest, GotoLineStaysInsideTheText)
{
    widgets::MemoEx *memo = openText("a\r\n  b\r\nc\r\nd");
    struct Case {
        int line;
        int caretLine;
    } cases[] = {{INT_MIN, 0}, {-5, 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 1}, {4, 3}, {5, 3}, {99, 3}, {INT_MAX, 3}};
    for (const auto &c : cases) {
        // Start away from the line the case expects, so that each case moves the caret.
        memo->setCaret(1, c.caretLine == 0 ? 2 : 0);
        active()->GotoLine(c.line);
        EXPECT_EQ(memo->caretY(), c.caretLine) << c.line;
        EXPECT_EQ(memo->caretX(), 0) << c.line;
    }
}

// Colours are given as one number in a 0x00BBGGRR layout: 128 turns into red 128, and 0x00FFFF
// into red and green 255 with no blue.
TEST_F(ChildwinTest, ApplySettingsReachesTheControl)
{
    widgets::MemoEx *memo = openText("x");
    TEditorSettings s;
    s.FontSize = 20;
    s.FontColor = 128;
    s.Color = 0x00FFFF;
    s.AutoCompletion = false;
    s.AutoIndent = false;
    s.BackspaceUnindents = false;
    s.SimpleBeginLine = true;
    s.SyntaxHighlighting = false;
    s.KeywordColor = 255;
    active()->ApplySettings(s);
    EXPECT_EQ(memo->fontPointSize(), 20);
    EXPECT_EQ(memo->textColor(), QColor(128, 0, 0));
    EXPECT_EQ(memo->backgroundColor(), QColor(255, 255, 0));
    EXPECT_FALSE(memo->completionEnabled());
    EXPECT_FALSE(memo->autoIndentEx());
    EXPECT_FALSE(memo->backspaceUnindentsEx());
    EXPECT_TRUE(memo->simpleBeginLine());
    EXPECT_FALSE(active()->Styles().Highlight);
    EXPECT_EQ(active()->Styles().KeywordColor, 255);
    // NumbersStyle, left unset in s, arrives as 0, so the whole settings record reaches the styles
    // and not just the fields that were set.
    EXPECT_EQ(active()->Styles().NumbersStyle, 0);
}

TEST_F(ChildwinTest, BlockIndentAndUnindent)
{
    widgets::MemoEx *memo = openText("a\r\n  b\r\n      c\r\nd");
    // With no selection blockIndent leaves every line as it was.
    memo->blockIndent(); // no selection: nothing
    EXPECT_EQ(memo->textBytes(), QByteArray("a\r\n  b\r\n      c\r\nd"));

    // From line 1 into line 3, ending in column 1 of line 4: line 4 is left out.
    memo->setSelStart(1);
    memo->setSelLength(memo->lineStart(3) - 1);
    // Each selected line gains four blanks; "      c" becomes ten blanks and c.
    memo->blockIndent();
    EXPECT_EQ(memo->textBytes(), QByteArray("    a\r\n      b\r\n          c\r\nd"));
    // The whole block indent is one undo step.
    memo->undoEx();
    EXPECT_EQ(memo->textBytes(), QByteArray("a\r\n  b\r\n      c\r\nd"));

    memo->setSelStart(0);
    memo->setSelLength(static_cast<int>(memo->textBytes().size()));
    // Unindent removes up to four leading blanks from each line: "  b" loses two, "      c" keeps
    // two, and lines without blanks stay as they are.
    memo->blockUnindent();
    EXPECT_EQ(memo->textBytes(), QByteArray("a\r\nb\r\n  c\r\nd"));
    memo->setSelStart(0);
    memo->setSelLength(0);
    // With an empty selection blockUnindent changes nothing.
    memo->blockUnindent();
    EXPECT_EQ(memo->textBytes(), QByteArray("a\r\nb\r\n  c\r\nd"));
}

TEST_F(ChildwinTest, BookmarkSetClearAndGoTo)
{
    widgets::MemoEx *memo = openText("one\r\ntwo\r\nthree");
    memo->setCaret(2, 1);
    active()->ActionList().ActSetBookmark->trigger();
    memo->setCaret(0, 2);
    active()->ActionList().ActGotoBookmatk->trigger();
    EXPECT_EQ(memo->caretY(), 1);
    EXPECT_EQ(memo->caretX(), 2);
    // Setting the bookmark again on its own line clears it instead of moving it.
    active()->ActionList().ActSetBookmark->trigger(); // same line: cleared
    memo->setCaret(0, 2);
    active()->ActionList().ActGotoBookmatk->trigger();
    // With no bookmark set, the caret stays where it was.
    EXPECT_EQ(memo->caretY(), 2);
    EXPECT_FALSE(memo->hasBookmark());
}

TEST_F(ChildwinTest, TabsBecomeFourBlanksWhereverTextEnters)
{
    widgets::MemoEx *memo = openText("");
    QApplication::clipboard()->setText(QStringLiteral("p\tq"));
    // Paste turns the clipboard's tab into four blanks.
    active()->ActionList().ActEditPaste->trigger();
    EXPECT_EQ(memo->textBytes(), QByteArray("p    q"));
    memo->insertBytes("\tr");
    EXPECT_EQ(memo->textBytes(), QByteArray("p    q    r"));
    // Text put in by any other way is mended right after.
    MemoExProbe::scintilla(*memo).SendScintilla(MemoExProbe::Sci::SCI_INSERTTEXT, 0UL, "\t");
    // The mending happens after the control reports the change, so pending events must run before
    // the text is read.
    QApplication::processEvents();
    EXPECT_EQ(memo->textBytes(), QByteArray("    p    q    r"));
    EXPECT_FALSE(memo->textBytes().contains('\t'));
    memo->setCaret(0, 0);
    // The Tab key also inserts blanks, never a tab byte.
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_FALSE(memo->textBytes().contains('\t'));
}

TEST_F(ChildwinTest, UndoWithoutRedo)
{
    widgets::MemoEx *memo = openText("");
    type(memo, "ab");
    EXPECT_TRUE(active()->ActionList().ActEditUndo->isEnabled());
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    const QByteArray undone = memo->textBytes();
    // Ctrl+Z must take back at least part of the typing.
    EXPECT_NE(undone, QByteArray("ab"));
    QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    // Neither Ctrl+Y nor Ctrl+Shift+Z may bring "ab" back: the undone text stays as it is at the
    // start and "ab" appears nowhere.
    EXPECT_EQ(memo->textBytes().left(undone.size()), undone);
    EXPECT_FALSE(memo->textBytes().contains("ab"));
}

TEST_F(ChildwinTest, HomeFollowsSimpleBeginLine)
{
    widgets::MemoEx *memo = openText("    word");
    memo->setCaret(6, 0);
    // The first Home stops at the first non-blank column, 4; the second goes on to column 0.
    QTest::keyClick(memo, Qt::Key_Home);
    EXPECT_EQ(memo->caretX(), 4);
    QTest::keyClick(memo, Qt::Key_Home);
    EXPECT_EQ(memo->caretX(), 0);
    TEditorSettings s;
    s.SimpleBeginLine = true;
    // With SimpleBeginLine, Home goes straight to column 0.
    active()->ApplySettings(s);
    memo->setCaret(6, 0);
    QTest::keyClick(memo, Qt::Key_Home);
    EXPECT_EQ(memo->caretX(), 0);
}

TEST_F(ChildwinTest, AutoIndentAndBackspaceUnindent)
{
    widgets::MemoEx *memo = openText("begin\r\n    x := 1;");
    // Column 11 is the end of "    x := 1;", so Return splits after the whole line.
    memo->setCaret(11, 1);
    QTest::keyClick(memo, Qt::Key_Return);
    // The new line copies the four blanks that indent the line above.
    EXPECT_EQ(memo->lineBytes(2), QByteArray("    "));
    EXPECT_EQ(memo->caretX(), 4);
    // Only blanks left of the caret: back to the word start above, here column 1.
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(memo->lineBytes(2), QByteArray(""));
    // From six blanks, Backspace drops to four, the column where x starts on the line above.
    type(memo, "      ");
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(memo->lineBytes(2), QByteArray("    "));
    type(memo, "y");
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(memo->lineBytes(2), QByteArray("    ")); // a plain one-character step after text
}

TEST_F(ChildwinTest, CompletionInsertsTheNameOnly)
{
    widgets::MemoEx *memo = openText("");
    // The word at the caret is "jdr"; the list opens with the entry it selects.
    type(memo, "x := jdr");
    QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(memo->completionActive());
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_FALSE(memo->completionActive());
    // Enter replaces the typed word with the name in its own spelling, and the caret ends behind
    // it: "x := JDRise" is 11 characters.
    EXPECT_EQ(memo->textBytes(), QByteArray("x := JDRise"));
    EXPECT_EQ(memo->caretX(), 11);

    // Typing narrows the choice; another character accepts and is inserted after.
    type(memo, " ab");
    QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
    // The letter s narrows "ab" to abs; typing "(" then accepts the choice and is inserted after
    // the name.
    type(memo, "s");
    type(memo, "(");
    EXPECT_EQ(memo->textBytes(), QByteArray("x := JDRise abs("));

    // Esc leaves the word as typed.
    type(memo, "sq");
    QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_EQ(memo->textBytes(), QByteArray("x := JDRise abs(sq"));

    // No word at the caret: nothing is selected, and Enter inserts nothing.
    type(memo, " ");
    QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(memo->completionActive());
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->textBytes(), QByteArray("x := JDRise abs(sq "));

    // No name matches: nothing is inserted.
    type(memo, "zzz");
    QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->textBytes(), QByteArray("x := JDRise abs(sq zzz"));
}

TEST_F(ChildwinTest, CompletionOffDoesNothing)
{
    widgets::MemoEx *memo = openText("");
    TEditorSettings s;
    s.AutoCompletion = false;
    // With AutoCompletion off, Ctrl+Space neither opens the list nor inserts a blank.
    active()->ApplySettings(s);
    type(memo, "jdr");
    QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(memo->completionActive());
    EXPECT_EQ(memo->textBytes(), QByteArray("jdr"));
}

TEST_F(ChildwinTest, DescriptionHeaderIsInsertedOrReplaced)
{
    struct Case {
        QByteArray text;
        const char *shown;
        const char *typed;
        QByteArray result;
    } cases[] = {
        {"", "", "abc", "//* abc"},
        {"//*abc\r\nx", "abc", "abc", "//* abc\r\nx"},
        {"  //*  abc  \r\nx", "abc", "  new  ", "//* new\r\nx"},
        {"// abc\r\nx", "", "x", "//* x\r\n// abc\r\nx"},
    };
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        frame->OpenFile(writeFile("d.qvs", c.text));
        TMDIChild *child = active();
        QString shown;
        // The handler records what the dialog shows before typing the case's text and accepting.
        dialogs.dialogHandlers.push_back([&](QDialog &d) {
            auto &dlg = static_cast<TDescriptionDlg &>(d);
            shown = dlg.EditDescription->text();
            dlg.EditDescription->setText(QString::fromLatin1(c.typed));
            return int(QDialog::Accepted);
        });
        frame->ActionList().ActScriptDescription->trigger();
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
        EXPECT_EQ(child->Memo()->textBytes(), c.result);
        EXPECT_TRUE(child->Memo()->isModifiedEx());
        EXPECT_EQ(frame->StatusPanels()[1]->text(), QStringLiteral("*"));
        // Cleared so that the close below asks no question and the next case starts with no
        // window.
        child->Memo()->setModifiedEx(false);
        child->close();
    }
    // Cancel changes nothing.
    frame->OpenFile(writeFile("e.qvs", "body"));
    // A rejected dialog leaves the text and its modified state alone.
    dialogs.dialogHandlers.push_back([](QDialog &) { return int(QDialog::Rejected); });
    frame->ActionList().ActScriptDescription->trigger();
    EXPECT_EQ(active()->Memo()->textBytes(), QByteArray("body"));
    EXPECT_FALSE(active()->Memo()->isModifiedEx());
}

TEST_F(ChildwinTest, InsertFileExpandsTabsAndReportsErrors)
{
    widgets::MemoEx *memo = openText("ab");
    memo->setCaret(1, 0);
    // Inserted at column 1, the file's tab becomes four blanks and its LF becomes CR LF.
    active()->InsertFile(writeFile("ins.txt", "x\ty\n"));
    EXPECT_EQ(memo->textBytes(), QByteArray("ax    y\r\nb"));
    // A missing file gives one error box and leaves the text as it was.
    active()->InsertFile(app + "missing.txt");
    EXPECT_EQ(dialogs.errors.size(), 1);
}

TEST_F(ChildwinTest, InsertFileReplacesTheSelectionInTwoUndoSteps)
{
    widgets::MemoEx *memo = openText("one two three");
    memo->setSelStart(4);
    memo->setSelLength(3);
    active()->InsertFile(writeFile("ins.txt", "X\rY"));
    EXPECT_EQ(memo->textBytes(), QByteArray("one X\r\nY\r\n three"));
    EXPECT_EQ(memo->caretY(), 2);
    EXPECT_EQ(memo->caretX(), 0);
    EXPECT_TRUE(memo->isModifiedEx());
    // The insertion is undone first, leaving only the selection removed; a second undo restores
    // the selection's text.
    memo->undoEx();
    EXPECT_EQ(memo->textBytes(), QByteArray("one  three"));
    memo->undoEx();
    EXPECT_EQ(memo->textBytes(), QByteArray("one two three"));

    // An empty file only removes the selection.
    memo->setSelStart(0);
    memo->setSelLength(4);
    // An empty file still deletes the selection it replaces.
    active()->InsertFile(writeFile("empty.txt", ""));
    EXPECT_EQ(memo->textBytes(), QByteArray("two three"));
}

TEST_F(ChildwinTest, ClipboardKeysReachTheWindow)
{
    widgets::MemoEx *memo = openText("abc");
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(memo->selLength(), 3);
    EXPECT_TRUE(active()->ActionList().ActEditCopy->isEnabled());
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc"));
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo->textBytes(), QByteArray("abcabc"));
    // Shift+Home from the end selects the whole line, so Ctrl+X empties the text.
    QTest::keyClick(memo, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(memo, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(memo->textBytes(), QByteArray(""));
    // With nothing left selected, Cut is disabled.
    EXPECT_FALSE(active()->ActionList().ActEditCut->isEnabled());
    // Undo brings back the cut text.
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->textBytes(), QByteArray("abcabc"));
}

TEST_F(ChildwinTest, CtrlSSavesTheActiveWindow)
{
    widgets::MemoEx *memo = openText("a");
    QTest::keyClick(memo, Qt::Key_End);
    QTest::keyClick(memo, Qt::Key_B);
    QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readFile(active()->filePath()), QByteArray("ab\r\n"));
    EXPECT_FALSE(memo->isModifiedEx());
    // A save clears the "*" in panel 1.
    EXPECT_EQ(frame->StatusPanels()[1]->text(), QString());
}

TEST_F(ChildwinTest, HighlighterColoursThroughTheWindowsStyles)
{
    widgets::MemoEx *memo = openText("x // note");
    auto attrAt = [memo](int pos) {
        // SCI_COLOURISE from 0 to -1 styles the whole text before each read, so attrAt reports the
        // current styles without waiting for a repaint.
        MemoExProbe::scintilla(*memo).SendScintilla(MemoExProbe::Sci::SCI_COLOURISE, 0UL, -1L);
        return memo->attrAt(pos);
    };
    // Position 4 lies inside "// note", which is drawn in the default comment colour and in
    // italics; position 0 is plain text.
    EXPECT_EQ(attrAt(4).FC, 8421504);
    EXPECT_TRUE(attrAt(4).Style & widgets::fsItalic);
    EXPECT_EQ(attrAt(0).FC, 0);

    TEditorSettings s;
    s.CommentColor = 255;
    active()->ApplySettings(s);
    // A CommentColor setting reaches the comment style.
    EXPECT_EQ(attrAt(4).FC, 255);
    s.SyntaxHighlighting = false;
    s.FontColor = 128;
    active()->ApplySettings(s);
    // With highlighting off, the comment takes the font colour and loses its italics.
    EXPECT_EQ(attrAt(4).FC, 128);
    EXPECT_FALSE(attrAt(4).Style & widgets::fsItalic);
}

TEST_F(ChildwinTest, CompletionListIsThreeHundredPixelsWide)
{
    widgets::MemoEx *memo = openText("");
    type(memo, "jd");
    QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(memo->completionActive());
    QWidget *list = nullptr;
    // The list shows up as a visible top-level QListWidget; the last one found is used.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && qobject_cast<QListWidget *>(w))
            list = w;
    }
    ASSERT_NE(list, nullptr);
    const int charWidth = memo->textWidth("n");
    EXPECT_LE(list->width(), 300);
    // The width may fall short of 300 pixels by less than one character width.
    EXPECT_GT(list->width(), 300 - charWidth);
    // Six rows in view, none hidden behind a scroll bar.
    auto *rows = static_cast<QListWidget *>(list);
    EXPECT_FALSE(rows->horizontalScrollBar()->isVisible());
    // No horizontal scroll bar, and the viewport is tall enough for six rows.
    EXPECT_GE(rows->viewport()->height(), 6 * rows->sizeHintForRow(0));
    QTest::keyClick(memo, Qt::Key_Escape);
}

TEST_F(ChildwinTest, CommandKeysReachTheirActionsFromTheEditControl)
{
    widgets::MemoEx *memo = openText("a\r\nb");
    // The edit control claims a key for itself by accepting its shortcut override.
    const QKeyCombination keys[] = {
        Qt::CTRL | Qt::Key_A,         Qt::CTRL | Qt::Key_F,        QKeyCombination(Qt::Key_F3),
        Qt::CTRL | Qt::Key_R,         Qt::CTRL | Qt::Key_I,        Qt::CTRL | Qt::Key_U,
        Qt::CTRL | Qt::Key_B,         Qt::CTRL | Qt::Key_G,        Qt::CTRL | Qt::Key_T,
        Qt::CTRL | Qt::Key_N,         Qt::CTRL | Qt::Key_O,        Qt::CTRL | Qt::Key_S,
        Qt::CTRL | Qt::Key_P,         QKeyCombination(Qt::Key_F9), Qt::CTRL | Qt::Key_F9,
        Qt::CTRL | Qt::Key_F2,        QKeyCombination(Qt::Key_F1), Qt::CTRL | Qt::Key_F1,
        QKeyCombination(Qt::Key_F10), QKeyCombination(Qt::Key_F6),
    };
    for (const QKeyCombination key : keys) {
        QKeyEvent event(QEvent::ShortcutOverride, key.key(), key.keyboardModifiers());
        // The event starts as ignored, so it counts as accepted only if the control claims the key
        // for itself.
        event.ignore();
        QApplication::sendEvent(memo, &event);
        // An ignored override leaves the key to the window's shortcut for the same command.
        EXPECT_FALSE(event.isAccepted()) << QKeySequence(key).toString().toStdString();
    }
    // Ctrl+U unindents the selected lines.
    memo->setTextBytes("    a\r\n    b");
    memo->selectAllEx();
    QTest::keyClick(memo, Qt::Key_U, Qt::ControlModifier);
    // Ctrl+U on the whole selection removes the four blanks from both lines.
    EXPECT_EQ(memo->textBytes(), QByteArray("a\r\nb"));
}

TEST_F(ChildwinTest, CompletionKeysWhileTheListIsOpen)
{
    widgets::MemoEx *memo = openText("");
    // Empties the text, types the word, opens the list, sends the keys, and presses Enter if the
    // list is still open; it returns the text that results.
    auto choose = [&](const QString &typed, const QList<int> &keys) {
        memo->selectAllEx();
        memo->replaceSelection({});
        type(memo, typed);
        QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
        for (int key : keys)
            QTest::keyClick(memo, static_cast<Qt::Key>(key));
        if (memo->completionActive())
            QTest::keyClick(memo, Qt::Key_Return);
        return memo->textBytes();
    };
    EXPECT_EQ(choose("jdr", {Qt::Key_Backspace}), QByteArray("JD0"));    // selected anew with the shorter word
    EXPECT_EQ(choose("vy", {Qt::Key_Backspace}), QByteArray("VymMode")); // the first in list order, case ignored
    EXPECT_EQ(choose("jd", {Qt::Key_R}), QByteArray("JDRise"));          // and with the longer one
    EXPECT_EQ(choose("jd", {Qt::Key_Down}), QByteArray("JDBessYear"));   // next entry
    EXPECT_EQ(choose("jdb", {Qt::Key_Up}), QByteArray("JD0"));
    EXPECT_EQ(choose("a", {Qt::Key_PageDown}), QByteArray("AppDiamFmt")); // a page of six rows on
    EXPECT_EQ(choose("a", {Qt::Key_PageDown, Qt::Key_PageUp}), QByteArray("abs"));
    EXPECT_EQ(choose("jdr", {Qt::Key_Escape}), QByteArray("jdr"));
    EXPECT_EQ(choose("a", {Qt::Key_Backspace}), QByteArray(""));      // no word: nothing inserted
    EXPECT_EQ(choose("jd", {Qt::Key_Underscore}), QByteArray("jd_")); // no entry begins with jd_
    EXPECT_EQ(choose("jdr", {Qt::Key_Semicolon}), QByteArray("JDRise;"));
    EXPECT_EQ(choose("jdr", {Qt::Key_Space}), QByteArray("JDRise "));
    // JDRise ends in column 6, so Tab adds two blanks to reach column 8, the next multiple of
    // four.
    EXPECT_EQ(choose("jdr", {Qt::Key_Tab}), QByteArray("JDRise  ")); // then blanks to the next tab stop
}

TEST_F(ChildwinTest, CompletionSelectsTheFirstEntryInListOrderForEveryPrefix)
{
    widgets::MemoEx *memo = openText("");
    const QStringList names = completion::names();
    const QStringList shown = completion::shownTexts();
    // The highlighted row of the open list, as the user sees it; empty for none.
    auto highlighted = [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *list = qobject_cast<QListWidget *>(w);
            if (list && list->isVisible()) {
                const QList<QListWidgetItem *> rows = list->selectedItems();
                return rows.isEmpty() ? QString() : rows.first()->text();
            }
        }
        return QStringLiteral("<no list>");
    };
    // The row that completion::selectedEntry picks for the word, or empty when it picks none.
    auto expected = [&](const QString &word) {
        const int index = completion::selectedEntry(word);
        return index < 0 ? QString() : shown.at(index);
    };
    for (const QString &name : names) {
        // Each name is tried as listed, in lower case and in upper case; duplicates are dropped
        // for names that already have one of those forms.
        QStringList spellings{name, name.toLower(), name.toUpper()};
        spellings.removeDuplicates();
        for (const QString &typed : spellings) {
            memo->setTextBytes({});
            // The list opens after the first letter, and every further letter selects anew.
            type(memo, typed.left(1));
            QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
            ASSERT_TRUE(memo->completionActive()) << typed.toStdString();
            EXPECT_EQ(highlighted(), expected(typed.left(1))) << typed.left(1).toStdString();
            // Each further letter selects anew with the longer word.
            for (qsizetype n = 2; n <= typed.size(); ++n) {
                type(memo, typed.mid(n - 1, 1));
                EXPECT_EQ(highlighted(), expected(typed.left(n))) << typed.left(n).toStdString();
            }
            QTest::keyClick(memo, Qt::Key_Return);
            // Enter inserts the name itself, which may differ from the shown text of its row.
            EXPECT_EQ(memo->textBytes(), names.at(completion::selectedEntry(typed)).toLatin1()) << typed.toStdString();
        }
    }
    // The case that the user met: v, Ctrl+Space, Enter.
    memo->setTextBytes({});
    type(memo, "v");
    QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->textBytes(), QByteArray("VymMode"));
}

TEST_F(ChildwinTest, KeysOfDisabledCommandsInsertNothing)
{
    widgets::MemoEx *memo = openText("abc");
    QApplication::clipboard()->clear();
    // With no selection, no undo history and an empty clipboard, these commands are disabled;
    // their keys must neither act nor type letters.
    for (const Qt::Key key : {Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_V, Qt::Key_U, Qt::Key_I})
        QTest::keyClick(memo, key, Qt::ControlModifier);
    EXPECT_EQ(memo->textBytes(), QByteArray("abc"));
    EXPECT_FALSE(memo->isModifiedEx());
    // Ctrl+T opens the template dialog; cancelled, nothing changes.
    bool asked = false;
    // The handler only records that the dialog opened and then rejects it.
    dialogs.dialogHandlers.push_back([&](QDialog &) {
        asked = true;
        return int(QDialog::Rejected);
    });
    QTest::keyClick(memo, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(asked);
    EXPECT_EQ(memo->textBytes(), QByteArray("abc"));
}

namespace {

// The text to look for, its replacement, and whether each match is asked about.
struct ReplaceRequest {
    QString find, put;
    bool prompt;
};

// Fills the replace page with the request and always asks for replace all, whole words only and no
// case matching.
void fillReplacePage(TSearchReplaceDlg &d, const ReplaceRequest &r)
{
    d.CBReplaceText->setEditText(r.find);
    d.CBReplacement->setEditText(r.put);
    d.CBReplaceAll->setChecked(true);
    d.CBPromptReplace->setChecked(r.prompt);
    d.CBWholeWordsR->setChecked(true);
    d.CBCaseSensitiveR->setChecked(false);
}

} // namespace

// Replace all on the window's own control gives the text, selection, questions and
// messages that the same search gives on the text in memory.
TEST_F(ChildwinTest, ReplaceAllOnTheControlAgreesWithTheTextInMemory)
{
    // Each case runs the same request on the text in memory and in a window, with the same answers
    // queued for both.
    struct Case {
        const char *name;
        QByteArray text;
        int caret; // 1-based position
        ReplaceRequest request;
        std::deque<Answer> answers;
    } cases[] = {
        {"without prompt", "x a x\r\nxx x\r\n\r\nx", 1, {"x", "yy", false}, {}},
        {"from the caret on", "x a x\r\nx", 4, {"X", "y", false}, {}},
        {"deleting", "ab ab\r\nab", 1, {"ab", "", false}, {}},
        {"holding the text looked for", "a a", 1, {"a", "a a", false}, {}},
        {"prompted", "x x x x", 1, {"x", "y", true}, {Answer::Yes, Answer::No, Answer::Yes, Answer::Cancel}},
        {"not found", "abc", 1, {"x", "y", false}, {}},
    };
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TSearchReplaceDlg memoryDialog;
        // The text in memory goes through the editor's load conversion and back, so it holds the
        // bytes the window would save.
        MemoryText memory(scriptfile::fileBytesFromEditorText(scriptfile::editorTextFromFile(c.text)));
        // MemoryText counts positions from 1, while the control counts from 0.
        memory.setSelection(c.caret, 0);
        ScriptSearch memorySearch(memory, memoryDialog);
        dialogs.answers = c.answers;
        auto fillAndPressOk = [&](QDialog &d) {
            auto &dialog = static_cast<TSearchReplaceDlg &>(d);
            fillReplacePage(dialog, c.request);
            dialog.OKBtn->click();
            return dialog.result();
        };
        dialogs.dialogHandlers.push_back(fillAndPressOk);
        memorySearch.ActEditReplaceExecute();
        // The questions and messages from the memory run are kept and then cleared, so the window
        // run is compared against them alone.
        const QStringList memoryQuestions = dialogs.questions;
        const QStringList memoryMessages = dialogs.messages;
        dialogs.questions.clear();
        dialogs.messages.clear();

        frame->OpenFile(writeFile(QStringLiteral("r/%1.qvs").arg(QString::fromLatin1(c.name)), c.text));
        widgets::MemoEx *memo = active()->Memo();
        memo->setSelStart(c.caret - 1);
        dialogs.answers = c.answers;
        dialogs.dialogHandlers.push_back(fillAndPressOk);
        active()->ActionList().ActEditReplace->trigger();

        EXPECT_EQ(scriptfile::fileBytesFromEditorText(memo->textBytes()), memory.text());
        // The control's start is zero-based, so 1 is added before comparing.
        EXPECT_EQ(memo->selStart() + 1, memory.selStart());
        EXPECT_EQ(memo->selLength(), memory.selLength());
        EXPECT_EQ(dialogs.questions, memoryQuestions);
        EXPECT_EQ(dialogs.messages, memoryMessages);
        // After replace all, the control's view must not be left held.
        EXPECT_FALSE(memo->isViewHeld());
        dialogs.questions.clear();
        dialogs.messages.clear();
        // Cleared so that the next open or teardown asks no question about this window.
        memo->setModifiedEx(false);
    }
}

TEST_F(ChildwinTest, ReplaceAllWithoutPromptEndsInViewAndIsUndoneOneReplacementAtATime)
{
    QByteArray text;
    for (int i = 0; i < 300; ++i)
        text += i % 3 ? "plain line\r\n" : "x marks the line\r\n";
    widgets::MemoEx *memo = openText(text);
    const QByteArray original = memo->textBytes();
    dialogs.dialogHandlers.push_back([](QDialog &d) {
        auto &dialog = static_cast<TSearchReplaceDlg &>(d);
        // The replacement's tab must enter as four blanks, like any other text.
        fillReplacePage(dialog, {"x", "\ty", false});
        dialog.OKBtn->click();
        return dialog.result();
    });
    active()->ActionList().ActEditReplace->trigger();
    QApplication::processEvents();
    const QByteArray replaced = memo->textBytes();
    EXPECT_EQ(replaced.count("    y marks"), 100); // the TAB entered as four blanks
    EXPECT_FALSE(replaced.contains('\t'));
    EXPECT_EQ(memo->caretY(), 297); // behind the last replacement, which is selected
    EXPECT_EQ(memo->selectedBytes(), QByteArray("    y"));
    const int first = memo->firstVisibleLine();
    const int shown = memo->linesOnScreen();
    EXPECT_LE(first, 297);
    EXPECT_GT(first + shown, 297);

    // One undo takes back one replacement, the last one first.
    memo->undoEx();
    const QByteArray undone = memo->textBytes();
    EXPECT_EQ(undone.count("    y marks"), 99);
    EXPECT_TRUE(undone.split('\n').at(297).startsWith("x marks")); // the last replacement undone first
    // Undoing until nothing is left must restore the original text exactly.
    while (memo->canUndo())
        memo->undoEx();
    EXPECT_EQ(memo->textBytes(), original);
    memo->setModifiedEx(false);
}

TEST_F(ChildwinTest, PromptedReplaceAllIsUndoneOneReplacementAtATime)
{
    widgets::MemoEx *memo = openText("x x");
    // Two Yes answers accept both matches in "x x".
    dialogs.answers = {Answer::Yes, Answer::Yes};
    dialogs.dialogHandlers.push_back([](QDialog &d) {
        auto &dialog = static_cast<TSearchReplaceDlg &>(d);
        fillReplacePage(dialog, {"x", "y", true});
        dialog.OKBtn->click();
        return dialog.result();
    });
    active()->ActionList().ActEditReplace->trigger();
    EXPECT_EQ(memo->textBytes(), QByteArray("y y"));
    // Each accepted replacement is its own undo step, taken back last first.
    memo->undoEx();
    EXPECT_EQ(memo->textBytes(), QByteArray("y x"));
    memo->undoEx();
    EXPECT_EQ(memo->textBytes(), QByteArray("x x"));
    memo->setModifiedEx(false);
}
