/*
 * Tests the scriptfile conversions between file bytes and editor text, and the read and write
 * functions built on them. editorTextFromFile turns every line end into CRLF and every tab into
 * four blanks, and drops one final break; fileBytesFromEditorText ends every line with CRLF and
 * keeps tabs. EditorTextReader applies the reading conversion to pieces cut anywhere, closed with
 * finish. scriptfile::read streams a file through it into a sink and reports a file of one empty
 * line through an optional flag. scriptfile::write must leave the old file whole and no extra file
 * behind when it fails, and it writes through to a second hard link.
 */
#include "editor/document/ScriptFile.h"
#include "platform/TextLines.h"
#include "support/CacheHome.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct FormatCase {
    const char *name;
    QByteArray file;
    QByteArray editor;  // the text the window holds
    QByteArray written; // the file a save writes back
};

// The editor text read from a file, gathered from the pieces the reader hands on.
bool readText(const QString &path, QByteArray &text, QString &error, bool *emptyLine = nullptr)
{
    // Gathered apart from text, so text stays unchanged when the read fails, as
    // UnreadableFileGivesTheErrorText checks.
    QByteArray gathered;
    const platform::Result<> read = scriptfile::read(
        path, [&gathered](QByteArrayView piece) { gathered.append(piece); }, emptyLine);
    if (!read) {
        error = read.error();
        return false;
    }
    text = gathered;
    return true;
}

// A write, with its error text in error.
bool writeText(const QString &path, QByteArrayView text, QString &error, bool emptyLine = false)
{
    const platform::Result<> written = scriptfile::write(path, text, emptyLine);
    if (!written)
        error = written.error();
    return written.has_value();
}

// The editor text of bytes fed in pieces cut at the given places.
QByteArray readInPieces(const QByteArray &bytes, const QList<qsizetype> &cuts)
{
    QByteArray text;
    scriptfile::EditorTextReader reader([&text](QByteArrayView piece) { text.append(piece); });
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        // Takes the bytes between two cuts, and a repeated cut gives an empty piece.
        reader.feed(QByteArrayView(bytes).sliced(from, cut - from));
        from = cut;
    }
    reader.feed(QByteArrayView(bytes).sliced(from));
    // finish lets the reader settle a line end that the last piece could not yet decide.
    reader.finish();
    return text;
}

// Every high byte, in order, to show that the conversions pass all of them unchanged.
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
    // The reference conversion: split into lines and, for reading, expand each tab to four blanks.
    auto byLines = [](const QByteArray &text, bool tabs) {
        QList<QByteArray> lines = platform::splitLines(text);
        if (tabs) {
            for (QByteArray &line : lines)
                line.replace('\t', "    ");
        }
        return lines;
    };
    // A fixed seed makes a failing round reproducible.
    std::mt19937 random(17);
    const char alphabet[] = {'a', '\r', '\n', '\t', ' ', '\0', '\xff'};
    for (int round = 0; round < 3000; ++round) {
        QByteArray text;
        // Long enough to cross the eight-byte steps of the scan.
        const int n = std::uniform_int_distribution<int>(0, 40)(random);
        for (int i = 0; i < n; ++i)
            text.append(alphabet[std::uniform_int_distribution<int>(0, round % 2 ? 6 : 2)(random)]);
        // Joining the lines ends each with CRLF, and chopping the last two bytes drops the final
        // break, except when there are no lines at all; for "a\nb" the result is "a\r\nb".
        const QByteArray editor = platform::joinLinesCrLf(byLines(text, true))
                                      .chopped(platform::splitLines(text).isEmpty() ? 0 : 2);
        ASSERT_EQ(scriptfile::editorTextFromFile(text), editor) << text.toHex().constData();
        // Read in pieces cut anywhere, a line end split between two of them included.
        QList<qsizetype> cuts;
        // Steps are 0 to 4 bytes, and a zero step repeats a cut.
        for (qsizetype at = 0; at < text.size(); at += std::uniform_int_distribution<int>(0, 4)(random))
            cuts.append(at);
        ASSERT_EQ(readInPieces(text, cuts), editor) << text.toHex().constData() << " cut at " << cuts.size();
        // The text plus one break, split into lines with tabs kept and each ended by CRLF, so
        // "a\r\n" gives "a\r\n\r\n"; empty text writes nothing.
        const QByteArray file = text.isEmpty() ? QByteArray() : platform::joinLinesCrLf(byLines(text + "\r\n", false));
        ASSERT_EQ(scriptfile::fileBytesFromEditorText(text), file) << text.toHex().constData();
    }
}

TEST(ScriptFileTest, WritePutsTheFileBytesOnDisk)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/a.qvs";
    // Texts with mixed breaks, with a final break, and 100000 bytes long, each of which must land
    // on disk as its conversion.
    for (const QByteArray &text :
         {QByteArray(), QByteArray("a\r\nb"), QByteArray("a\nb\r"), QByteArray("x\r\n"), QByteArray(100000, 'y')}) {
        QString error;
        ASSERT_TRUE(writeText(path, text, error)) << error.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), scriptfile::fileBytesFromEditorText(text)) << text.left(20).toHex().constData();
    }
}

TEST(ScriptFileTest, UnreadableFileGivesTheErrorText)
{
    QTemporaryDir dir;
    // Preset, so the test sees that a failed read leaves the caller's text alone.
    QByteArray text = "kept";
    QString error;
    EXPECT_FALSE(readText(dir.path(), text, error)); // a folder cannot be read as a file
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot open file \"") + dir.path() + "\"")) << error.toStdString();
    EXPECT_EQ(text, QByteArray("kept"));
}

// A file is read a megabyte at a time; a line end or the final break at the edge of a piece
// is read as anywhere else.
TEST(ScriptFileTest, LineEndsAtTheEdgeOfAPieceOfTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.qvs"));
    // a is one byte short of a piece, so the byte after it is the last byte of the first piece.
    const qsizetype piece = 1 << 20;
    const QByteArray a(piece - 1, 'a');
    const struct {
        const char *name;
        QByteArray file;
        QByteArray editor;
    } cases[] = {
        {"cr lf split", a + "\r\nb", a + "\r\nb"},
        {"lone cr at the edge", a + "\rb", a + "\r\nb"},
        {"cr lf ends the file at the edge", a + "\r\n", a},
        {"cr ends the first piece, lf the file", a + "\r\n\r\n", a + "\r\n"},
        {"tab at the edge", a + "\t\t", a + "        "},
        {"the final break alone in the last piece", a + "x\r\n", a + "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.file);
        }
        QByteArray text;
        QString error;
        // Preset to true so that the reader must clear it, since none of these files is a single
        // empty line.
        bool emptyLine = true;
        ASSERT_TRUE(readText(path, text, error, &emptyLine));
        // Compared with == and a short message, so a failure prints the size and last bytes
        // instead of a megabyte of text.
        EXPECT_TRUE(text == c.editor) << text.size() << " bytes, " << text.right(4).toHex().constData();
        EXPECT_FALSE(emptyLine);
    }
}

TEST(ScriptFileTest, OneEmptyLineIsNotAnEmptyFile)
{
    QTemporaryDir dir;
    const struct {
        QByteArray file;
        bool emptyLine;
        QByteArray written;
    } cases[] = {
        {"\r\n", true, "\r\n"}, {"\n", true, "\r\n"},      {"\r", true, "\r\n"},
        {"", false, ""},        {"a\r\n", false, "a\r\n"}, {"\r\n\r\n", false, "\r\n\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toHex().toStdString());
        const QString path = dir.filePath(QStringLiteral("e.qvs"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.file);
        }
        QByteArray text;
        QString error;
        // Preset to the opposite of the expected value, so a reader that never sets the flag
        // fails.
        bool emptyLine = !c.emptyLine;
        ASSERT_TRUE(readText(path, text, error, &emptyLine));
        EXPECT_EQ(emptyLine, c.emptyLine);
        // The flag goes back into the write, so one empty line writes "\r\n" although the editor
        // text is empty.
        ASSERT_TRUE(writeText(path, text, error, emptyLine));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.written);
    }
}

TEST(ScriptFileTest, FailedWriteLeavesTheOldFileWhole)
{
    // Nothing fits (a buffered writer would fail only when its buffer goes out), or part fits.
    const struct {
        rlim_t limit;
        qsizetype size;
    } cases[] = {{0, 2320}, {64, 2320}, {64, 100000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.limit << " " << c.size);
        QTemporaryDir dir;
        const QString path = dir.path() + "/a.qvs";
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old contents\r\n");
        }
        QString error;
        bool written = true;
        {
            // The limit holds only inside this block, so the checks below read the file without
            // it.
            const FileSizeLimit full(c.limit);
            ASSERT_TRUE(full.active());
            written = writeText(path, QByteArray(c.size, 'x'), error);
        }
        EXPECT_FALSE(written);
        // The error is the create-file message followed by the system text for EFBIG, also when
        // some bytes would fit.
        EXPECT_EQ(error, QStringLiteral("Cannot create file \"") + path + "\". " + qt_error_string(EFBIG));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old contents\r\n"));
        // No temporary or partial file is left beside the script, hidden ones included.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.qvs"}));
    }
}

TEST(ScriptFileTest, MissingFolderIsAWriteError)
{
    QTemporaryDir dir;
    QString error;
    // The write must fail with some error text when folders on the way are missing.
    EXPECT_FALSE(writeText(dir.path() + "/no/such/a.qvs", "x", error));
    EXPECT_FALSE(error.isEmpty());
}

// A save writes the script itself: its other name shows the saved text too.
TEST(ScriptFileTest, SaveKeepsTheFileItsSecondNameShows)
{
    const CacheHome home;
    QTemporaryDir dir;
    const QString path = dir.path() + "/a.qvs";
    const QString other = dir.path() + "/b.qvs";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old\r\n");
    file.close();
    // A hard link gives the same file a second name, so b.qvs shows the new text only if the save
    // wrote into that file.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    QString error;
    ASSERT_TRUE(writeText(path, "new\r\nlines", error)) << error.toStdString();
    QFile second(other);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    // The second name shows the new text with the final break added.
    EXPECT_EQ(second.readAll(), QByteArray("new\r\nlines\r\n"));
}
