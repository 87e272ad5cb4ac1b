/*
 * Checks the scriptfile conversions between a script file's bytes and the text an editor window
 * holds, and the reading and writing of files. A table of cases shows that every kind of line
 * break becomes CRLF, that each tab becomes four spaces, and that the editor text has no final
 * line break while a save adds one back. A randomized test compares the conversions with splitting
 * into lines and joining them again. The file tests cover the error texts and a failed write that
 * must leave the old file as it was.
 */
#include "editor/ScriptFile.h"
#include "platform/TextLines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/resource.h>

namespace {

// One row: the bytes of a file, the editor text read from them, and the bytes a save of that
// editor text writes.
struct FormatCase {
    const char *name;
    QByteArray file;
    QByteArray editor;   // the text the window holds
    QByteArray written;  // the file a save writes back
};

// The 128 bytes from 128 to 255 in order, to show that they pass through both conversions
// unchanged.
QByteArray allHighBytes()
{
    QByteArray bytes;
    for (int b = 128; b < 256; ++b)
        bytes.append(static_cast<char>(b));
    return bytes;
}

} // namespace

TEST(ScriptFileTest, FormatCases)
{
    const QByteArray high = allHighBytes();
    // The rows with NUL bytes give explicit lengths, because a literal would end at the first NUL.
    // Empty text stays empty both ways, and no CRLF is added to it.
    const FormatCase cases[] = {
        {"crlf", "a\r\nb\r\n", "a\r\nb", "a\r\nb\r\n"},
        {"lf only", "a\nb\n", "a\r\nb", "a\r\nb\r\n"},
        {"cr only", "a\rb\r", "a\r\nb", "a\r\nb\r\n"},
        {"mixed", "a\r\n\nb\r", "a\r\n\r\nb", "a\r\n\r\nb\r\n"},
        {"tab", "a\tb", "a    b", "a    b\r\n"},
        {"tabs at any column", "\t\tx\t", "        x    ", "        x    \r\n"},
        {"no final line break", "x\r\ny", "x\r\ny", "x\r\ny\r\n"},
        {"empty", "", "", ""},
        {"blank lines and trailing blanks", "a  \r\n\r\n\r\nb", "a  \r\n\r\n\r\nb", "a  \r\n\r\n\r\nb\r\n"},
        {"nul bytes", QByteArray("a\0b\r\n\0", 6), QByteArray("a\0b\r\n\0", 6), QByteArray("a\0b\r\n\0\r\n", 8)},
        {"bytes 128 to 255", high + "\r\n", high, high + "\r\n"},
        {"byte-order mark kept", "\xEF\xBB\xBFx", "\xEF\xBB\xBFx", "\xEF\xBB\xBFx\r\n"},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scriptfile::editorTextFromFile(c.file), c.editor);
        EXPECT_EQ(scriptfile::fileBytesFromEditorText(c.editor), c.written);
    }
    // A last empty line of the window is a line of the file.
    EXPECT_EQ(scriptfile::fileBytesFromEditorText("a\r\n"), QByteArray("a\r\n\r\n"));
}

// The conversions go over the bytes once; they agree with taking the text apart into its
// lines and putting it together again, which is how the format is defined.
TEST(ScriptFileTest, ConversionsAgreeWithSplittingIntoLines)
{
    // The reference conversion: the text is split into lines and, for the editor side, each tab is
    // turned into four spaces.
    auto byLines = [](const QByteArray &text, bool tabs) {
        QList<QByteArray> lines = platform::splitLines(text);
        if (tabs) {
            for (QByteArray &line : lines)
                line.replace('\t', "    ");
        }
        return lines;
    };
    // A fixed seed makes a failing round come out the same on every run.
    std::mt19937 random(17);
    const char alphabet[] = {'a', '\r', '\n', '\t', ' ', '\0', '\xff'};
    for (int round = 0; round < 3000; ++round) {
        QByteArray text;
        // Long enough to cross the eight-byte steps of the scan.
        const int n = std::uniform_int_distribution<int>(0, 40)(random);
        for (int i = 0; i < n; ++i)
            text.append(alphabet[std::uniform_int_distribution<int>(0, round % 2 ? 6 : 2)(random)]);
        // The lines are joined with CRLF and the last two bytes are cut off, the break after the
        // last line, except when the text splits into no lines at all.
        const QByteArray editor = platform::joinLinesCrLf(byLines(text, true)).chopped(
            platform::splitLines(text).isEmpty() ? 0 : 2);
        // The text is printed as hex so that CR, LF and NUL can be read when a round fails.
        ASSERT_EQ(scriptfile::editorTextFromFile(text), editor) << text.toHex().constData();
        // The raw random text is converted as if it were editor text: a CRLF is appended, tabs are
        // kept, and each line is joined with CRLF; empty text gives an empty file.
        const QByteArray file = text.isEmpty() ? QByteArray() : platform::joinLinesCrLf(byLines(text + "\r\n", false));
        ASSERT_EQ(scriptfile::fileBytesFromEditorText(text), file) << text.toHex().constData();
    }
}

TEST(ScriptFileTest, WritePutsTheFileBytesOnDisk)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/a.qvs";
    // Covers empty text, LF and CR breaks, a trailing break and a large text of 100000 bytes.
    for (const QByteArray &text : {QByteArray(), QByteArray("a\r\nb"), QByteArray("a\nb\r"), QByteArray("x\r\n"),
                                   QByteArray(100000, 'y')}) {
        QString error;
        ASSERT_TRUE(scriptfile::write(path, text, error)) << error.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // What ends up on disk must be exactly the converted bytes, not the editor text.
        EXPECT_EQ(file.readAll(), scriptfile::fileBytesFromEditorText(text)) << text.left(20).toHex().constData();
    }
}

TEST(ScriptFileTest, UnreadableFileGivesTheErrorText)
{
    QTemporaryDir dir;
    QByteArray text = "kept";
    QString error;
    // Passing a folder's path makes the open fail; on failure the caller's text must be left as it
    // was.
    EXPECT_FALSE(scriptfile::read(dir.path(), text, error));  // a folder cannot be read as a file
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot open file \"") + dir.path() + "\"")) << error.toStdString();
    EXPECT_EQ(text, QByteArray("kept"));
}

TEST(ScriptFileTest, FailedWriteLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/a.qvs";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents\r\n");
    }
    // A file-size limit makes the write fail part way, whoever runs the test.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written = scriptfile::write(path, QByteArray(100000, 'x'), error);
    // The old limit and the signal handling are restored before any check, so that reading the
    // file afterwards is not limited.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(written);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot create file \"") + path + "\"")) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old contents\r\n"));
    // The failed write must leave no other file behind in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.qvs"}));
}

TEST(ScriptFileTest, MissingFolderIsAWriteError)
{
    QTemporaryDir dir;
    QString error;
    // Missing parent folders are not created, so the write fails with some error text.
    EXPECT_FALSE(scriptfile::write(dir.path() + "/no/such/a.qvs", "x", error));
    EXPECT_FALSE(error.isEmpty());
}
