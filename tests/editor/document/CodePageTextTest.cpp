/*
 * Drives an editor window through typed keys, the clipboard, block indent and the description
 * dialog. Each character that the case table maps must be stored and saved as its one byte, and a
 * character with no byte must be refused without modifying the document. A fixture helper opens a
 * file and puts the caret at the end, and typeKeys sends key events that carry the character as
 * their text. Each check reads the memo's raw bytes, its modified flag, its caret column and the
 * first status panel, then saves and compares the file on disk.
 */
#include "../EditorFormsFixture.h"

#include "common/DescriptionDlgs.h"

#include <QAction>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QtTest/QTest>

namespace {

// Builds QStrings from this file's UTF-8 literals so that characters outside Latin-1 reach the
// editor whole.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// One key per character with the character as its text, as a keyboard layout delivers it
// (QTest::keyClicks would send each character's Latin-1 byte instead).
void typeKeys(QWidget *target, const QString &text)
{
    for (const QChar ch : text) {
        // The key code is the upper-cased character's UTF-16 unit, as Qt reports letter keys by
        // their uppercase code.
        const int key = ch.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &release);
    }
}

} // namespace

class CodePageTextTest : public EditorFormsFixture {
protected:
    // Opens the file that writeFile puts under the program folder and sends Ctrl+End, so typing or
    // pasting appends after the last byte.
    widgets::MemoEx *openText(const QString &name, const QByteArray &text)
    {
        frame->OpenFile(writeFile(name, text));
        widgets::MemoEx *memo = active()->Memo();
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        return memo;
    }
};

TEST_F(CodePageTextTest, TypedAndPastedCharactersAreSavedAsTheirTableBytes)
{
    // Characters inside and outside the byte table, with the check mark and the ideograph having
    // no byte.
    struct Case {
        const char *character;
        QByteArray byte; // empty: refused
    } cases[] = {
        {"€", "\x80"}, {"–", "\x96"}, {"š", "\x9a"}, {"é", "\xe9"}, {"Ÿ", "\x9f"}, {"™", "\x99"}, {"✓", ""}, {"日", ""},
    };
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.character);
        // Every character goes in both ways, each in a fresh window, because the window is closed
        // at the end of the loop body.
        for (const bool paste : {false, true}) {
            SCOPED_TRACE(paste ? "pasted" : "typed");
            widgets::MemoEx *memo = openText(QStringLiteral("t.qvs"), "t:");
            if (paste) {
                QApplication::clipboard()->setText(u(c.character));
                QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
            } else {
                typeKeys(memo, u(c.character));
            }
            // For the euro sign the memo must hold "t:" and one byte, three bytes in all, not the
            // character's UTF-8 form.
            const QByteArray expected = "t:" + c.byte;
            EXPECT_EQ(memo->textBytes(), expected);
            // A refused character leaves the document unmodified, so the flag follows whether the
            // case has a byte.
            EXPECT_EQ(memo->isModifiedEx(), !c.byte.isEmpty());
            // The caret column counts bytes: 2 for "t:" alone, 3 after an accepted character.
            EXPECT_EQ(memo->caretX(), expected.size());
            // The first panel shows column and line with a one-based column, so 3 bytes give "4:
            // 1" and a refused character gives "3: 1".
            EXPECT_EQ(frame->StatusPanels()[0]->text(), QStringLiteral("%1: 1").arg(expected.size() + 1));
            ASSERT_TRUE(active()->Save());
            // A save ends the last line with CRLF, so the file is the memo bytes followed by
            // "\r\n".
            EXPECT_EQ(readFile(app + QStringLiteral("t.qvs")), expected + "\r\n");
            active()->close();
        }
    }
}

// In overwrite mode each typed character replaces exactly one byte, so two characters typed over
// three bytes change the first two and leave the third.
TEST_F(CodePageTextTest, TypingOverTableCharactersReplacesOneBytePerCharacter)
{
    start();
    widgets::MemoEx *memo = openText(QStringLiteral("o.qvs"), "\x80\x96\x9a");
    memo->setCaret(0, 0);
    // Insert toggles the mode, and the assertion stops the test if insert mode was still on.
    QTest::keyClick(memo, Qt::Key_Insert);
    ASSERT_FALSE(memo->insertMode());
    typeKeys(memo, u("–€"));
    EXPECT_EQ(memo->textBytes(), QByteArray("\x96\x80\x9a"));
    // Two characters, one byte each, leave the caret at column 2.
    EXPECT_EQ(memo->caretX(), 2);
    // A refused character overwrites nothing either.
    typeKeys(memo, u("✓"));
    EXPECT_EQ(memo->textBytes(), QByteArray("\x96\x80\x9a"));
}

TEST_F(CodePageTextTest, BlockIndentCountsTableCharactersAsOneByteEach)
{
    start();
    widgets::MemoEx *memo = openText(QStringLiteral("i.qvs"), "\x80\x96x\r\n    \x9a\r\ny");
    memo->setSelStart(1);
    memo->setSelLength(7); // from inside the first line into the second
    // Only the two touched lines get blanks, and the last line "y" lies outside the selection and
    // stays.
    QTest::keyClick(memo, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(memo->textBytes(), QByteArray("    \x80\x96x\r\n        \x9a\r\ny"));
    // The first unindent takes the added four blanks off both lines, and the second takes off the
    // second line's own four while the first line has none left.
    QTest::keyClick(memo, Qt::Key_U, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(memo->textBytes(), QByteArray("\x80\x96x\r\n\x9a\r\ny"));
}

TEST_F(CodePageTextTest, DescriptionTypedIntoTheDialogIsWrittenAsTableBytes)
{
    start();
    // The first line is a description line with a table byte in its text.
    widgets::MemoEx *memo = openText(QStringLiteral("d.qvs"), "//* \x80 old\r\nbody");
    QString shown;
    // The handler runs while the dialog is open: it records what the field shows, then replaces it
    // with typed keys.
    dialogs.dialogHandlers.push_back([&](QDialog &d) {
        auto &dlg = static_cast<TDescriptionDlg &>(d);
        shown = dlg.EditDescription->text();
        dlg.EditDescription->clear();
        // The check mark has no byte: the field does not take it.
        typeKeys(dlg.EditDescription, u("€ ✓– š"));
        return int(QDialog::Accepted);
    });
    frame->ActionList().ActScriptDescription->trigger();
    EXPECT_EQ(shown, u("€ old"));
    // The check mark is dropped, so the line becomes the prefix followed by the remaining three
    // characters as single bytes, with their blanks.
    EXPECT_EQ(memo->textBytes(), QByteArray("//* \x80 \x96 \x9a\r\nbody"));
    ASSERT_TRUE(active()->Save());
    EXPECT_EQ(readFile(app + QStringLiteral("d.qvs")), QByteArray("//* \x80 \x96 \x9a\r\nbody\r\n"));
}
