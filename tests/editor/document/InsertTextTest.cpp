/*
 * Checks insertionText, which turns a template file's bytes into text ready to insert: CRLF lines,
 * each tab as four blanks, a final break added, and nothing kept from a NUL on. It also checks
 * readInsertionText, which reads a path and returns either that text or an error naming the
 * failure. The middle test splices the text into an in-memory window to show that an insertion
 * inside a line splits the line.
 */
#include "editor/document/InsertText.h"

#include "../MemoryText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(InsertionText, TurnsTheFileIntoCrLfLinesWithoutTabs)
{
    struct Case {
        const char *name;
        QByteArray file;
        QByteArray text;
    } cases[] = {
        {"empty file", "", ""},
        {"last line without break", "a\r\nb", "a\r\nb\r\n"},
        {"lone LF", "a\nb\n", "a\r\nb\r\n"},
        {"lone CR", "a\rb\r", "a\r\nb\r\n"},
        {"mixed ends and blank lines", "a\r\n\rb\n\nc", "a\r\n\r\nb\r\n\r\nc\r\n"},
        {"only a line break", "\n", "\r\n"},
        {"TAB is four blanks wherever it stands", "\tx\ty\t", "    x    y    \r\n"},
        {"NUL ends the text", QByteArray("ab\ncd\0ef\ngh", 11), "ab\r\ncd\r\n"},
        {"NUL first gives nothing", QByteArray("\0abc", 4), ""},
        {"blanks stay", "  a  \n", "  a  \r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(insertionText(c.file), c.text) << c.name;
}

TEST(InsertionText, TemplateInTheMiddleOfALineSplitsIt)
{
    // selStart counts from one, as the "- 1" below shows, so 7 puts the insertion point at offset
    // 6, after "hello ".
    MemoryText window("hello world\r\n", 7);
    // The tab before "two" becomes four blanks, and "three" gets the missing final break.
    const QByteArray text = insertionText("one\n\ttwo\nthree");
    const qsizetype at = window.selStart() - 1;
    window.replaceSelection(text);
    // The text is "one\r\n    two\r\nthree\r\n", 21 bytes, so the caret goes to 6 + 21 + 1 = 28
    // (one-based), the "w" of "world".
    window.setSelection(at + text.size() + 1, 0); // the caret right behind the text, as the window puts it

    EXPECT_EQ(window.text(), QByteArray("hello one\r\n    two\r\nthree\r\nworld\r\n"));
    EXPECT_EQ(window.text().mid(window.selStart() - 1, 5), QByteArray("world"));
}

TEST(InsertionText, ReadsTheFileOrTellsWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.tpl");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x\ty\r");
    file.close();

    const platform::Result<QByteArray> read = readInsertionText(path);
    ASSERT_TRUE(read);
    // The lone CR at the end becomes the final CRLF, and the tab becomes four blanks.
    EXPECT_EQ(*read, QByteArray("x    y\r\n"));

    // A failure carries the error and no text.
    const platform::Result<QByteArray> missing = readInsertionText(dir.filePath("gone.tpl"));
    ASSERT_FALSE(missing);
    // The error text must name the path that failed.
    EXPECT_TRUE(missing.error().contains(dir.filePath("gone.tpl"))) << missing.error().toStdString();
    EXPECT_FALSE(missing.has_value());

    // A folder is not readable as a template either, and it gives some error text.
    const platform::Result<QByteArray> folder = readInsertionText(dir.path());
    ASSERT_FALSE(folder);
    EXPECT_FALSE(folder.error().isEmpty());
}
