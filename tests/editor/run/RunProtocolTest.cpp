/*
 * Tests the parts of runprotocol that work without other windows: hand-over file names and free
 * numbers, the hand-over text and its writing, and the parsing of error reports and hand-over
 * headings. It also tests how message-pane lines are built and de-duplicated, and how
 * deleteHandOverFiles clears a folder. An error report is resolved by turning its run field into a
 * hand-over file name, reading that file's heading, and building the pane line from heading and
 * report. The TempFolder fixture gives each test a fresh QTemporaryDir with helpers to create,
 * read and list entries. Plain TEST cases need no disk.
 */
#include "editor/run/RunProtocol.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace runprotocol;

namespace {

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    // Ends in '/' so names can be appended directly, the same way the tests hand folders to
    // runprotocol.
    QString dir() const { return root.path() + QStringLiteral("/"); }

    // If the open fails, ASSERT returns from this helper only. gtest records the failure, and the
    // calling test carries on.
    void put(const QString &name, const QByteArray &bytes = "x")
    {
        QFile file(dir() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray contents(const QString &name) const
    {
        QFile file(dir() + name);
        // Gives an empty array when the entry cannot be opened, so a missing file compares as
        // empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList entries() const
    {
        // Includes hidden and system entries, sorted by name, so leftovers after a delete or a
        // failed write are compared exactly.
        return QDir(dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir root;
};

} // namespace

TEST(RunProtocol, TempFileNameIsFiveUpperCaseHexDigitsAtLeast)
{
    struct Case {
        int n;
        const char *name;
    } cases[] = {
        {1, "tmp~~00001.qvs"},       {26, "tmp~~0001A.qvs"},       {0xABCDE, "tmp~~ABCDE.qvs"},
        {1048575, "tmp~~FFFFF.qvs"}, {1048576, "tmp~~100000.qvs"}, {-1, "tmp~~FFFFFFFF.qvs"},
    };
    // Numbers are upper-case hex padded to five digits, and wider numbers simply grow. For
    // example, 26 gives 0001A, 1048576 gives six digits, and -1 prints as its 32-bit pattern
    // FFFFFFFF.
    for (const auto &c : cases)
        EXPECT_EQ(tempFileName(c.n), QString::fromLatin1(c.name)) << c.n;
}

TEST_F(TempFolder, NextNumberIsTheSmallestFreeOne)
{
    // In an empty folder numbering starts at 1, not 0.
    EXPECT_EQ(nextTempFileNumber(dir()), 1);

    put(QStringLiteral("tmp~~00001.qvs"));
    put(QStringLiteral("tmp~~00003.qvs"));
    // Gaps are reused: 2 is free while 1 and 3 are taken, so the result is the smallest free
    // number, not one past the highest.
    EXPECT_EQ(nextTempFileNumber(dir()), 2);

    put(QStringLiteral("tmp~~00002.qvs"));
    // With 1, 2 and 3 taken, the next free number is 4.
    EXPECT_EQ(nextTempFileNumber(dir()), 4);

    // A folder or a dangling link under the name holds the number too: writing there fails.
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("tmp~~00004.qvs")));
    ASSERT_TRUE(QFile::link(dir() + QStringLiteral("gone"), dir() + QStringLiteral("tmp~~00005.qvs")));
    // 4 is a folder and 5 is a link to a missing file. Both names count as taken because a write
    // to either would fail, so the answer is 6.
    EXPECT_EQ(nextTempFileNumber(dir()), 6);
}

TEST(RunProtocol, HandOverTextHasFourHeadingLinesThenTheScript)
{
    // Two script lines of 1 and 2 characters, window 0, name and folder of 5 characters:
    // 29 + 1 + 5 + 5 + 1 + 2 characters and six CR LF.
    const QByteArray text = handOverText(0, QStringLiteral("a.qvs"), QStringLiteral("/s/d/"), "x\r\nyz\r\n");
    EXPECT_EQ(text, QByteArray("Torvane Orbitarum Script File\r\n0\r\na.qvs\r\n/s/d/\r\nx\r\nyz\r\n"));
    // 43 characters plus six CR LF pairs (12 bytes) make 55.
    EXPECT_EQ(text.size(), 55);

    // An empty script leaves only the four heading lines, the last still ending in CR LF.
    EXPECT_EQ(handOverText(17, QStringLiteral("unnamed.qvs"), QStringLiteral("/opt/qv/"), ""),
              QByteArray("Torvane Orbitarum Script File\r\n17\r\nunnamed.qvs\r\n/opt/qv/\r\n"));

    // 8-bit text: the names one byte per character, the script as its file holds it.
    const QByteArray accented = handOverText(3, QStringLiteral("\u00e9t\u00e9.qvs"), QStringLiteral("/d/"),
                                             "\"\x80\"\r\n\r\n");
    // Each name character becomes one byte, and the script bytes pass through unchanged, including
    // the empty last line.
    EXPECT_EQ(accented, QByteArray("Torvane Orbitarum Script File\r\n3\r\n\xe9t\xe9.qvs\r\n/d/\r\n\"\x80\"\r\n\r\n"));
}

TEST_F(TempFolder, HandOverFileIsWrittenAsGiven)
{
    const QByteArray text = handOverText(0, QStringLiteral("a.qvs"), dir(), "x\r\n");
    // A success carries no error text, stale or new.
    const platform::Result<> written = writeHandOverFile(dir() + tempFileName(1), text);
    ASSERT_TRUE(written);
    EXPECT_TRUE(written.has_value());
    // The file holds exactly the given text.
    EXPECT_EQ(contents(QStringLiteral("tmp~~00001.qvs")), text);
    // The only entry is the target, so the write leaves no extra or partial file beside it.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("tmp~~00001.qvs")});
}

TEST_F(TempFolder, HandOverFileThatCannotBeWrittenGivesTheFileErrorAndLeavesNothing)
{
    // The temp/ subfolder was never created, so the file cannot be opened for writing.
    const QString missing = dir() + QStringLiteral("temp/") + tempFileName(1);
    const platform::Result<> notWritten = writeHandOverFile(missing, "x\r\n");
    ASSERT_FALSE(notWritten);
    const QString error = notWritten.error();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot create file \"") + missing + QStringLiteral("\". ")))
        << error.toStdString();
    // Text must follow the quoted path, so the system's reason is appended to the message.
    EXPECT_GT(error.size(), QStringLiteral("Cannot create file \"\". ").size() + missing.size());

    // A folder in the way of the file.
    ASSERT_TRUE(QDir(dir()).mkdir(tempFileName(2)));
    const platform::Result<> inTheWay = writeHandOverFile(dir() + tempFileName(2), "x\r\n");
    ASSERT_FALSE(inTheWay);
    EXPECT_TRUE(inTheWay.error().contains(dir() + tempFileName(2))) << inTheWay.error().toStdString();
    // The folder stays, and no other entry appears next to it.
    EXPECT_EQ(entries(), QStringList{tempFileName(2)});
}

TEST(RunProtocol, ErrorReportNeedsExactlyFourLinesAndTheMarker)
{
    struct Case {
        const char *text;
        bool valid;
        qint32 run, line;
        const char *message;
    } cases[] = {
        {"Torvane Orbitarum Error Message\r\n2\r\n7\r\nUnknown identifier", true, 2, 7, "Unknown identifier"},
        {"Torvane Orbitarum Error Message\n2\n7\nmsg\n", true, 2, 7, "msg"},
        {"Torvane Orbitarum Error Message\r2\r0\rno line", true, 2, 0, "no line"},
        {"Torvane Orbitarum Error Message\r\n1\r\n-5\r\nm", true, 1, -5, "m"},
        {"Torvane Orbitarum Error Message\r\n1\r\n+3\r\nm", true, 1, 3, "m"},
        {"Torvane Orbitarum Error Message\r\n2147483647\r\n-2147483648\r\nm", true, 2147483647, -2147483648, "m"},
        // A fourth line that is empty needs a line break behind it.
        {"Torvane Orbitarum Error Message\r\n1\r\n3\r\n\r\n", true, 1, 3, ""},
        {"Torvane Orbitarum Error Message\r\n1\r\n3\r\n", false, 0, 0, ""},
        {"Torvane Orbitarum Error Message\r\n1\r\n3", false, 0, 0, ""},
        {"Torvane Orbitarum Error Message\r\n1\r\n3\r\nmsg\r\nmore", false, 0, 0, ""},
        {"Torvane Orbitarum Error Message\r\n1\r\n3\r\nmsg\r\n\r\n", false, 0, 0, ""},
        {"torvane orbitarum error message\r\n1\r\n3\r\nmsg", false, 0, 0, ""},
        {"Torvane Orbitarum Error Message \r\n1\r\n3\r\nmsg", false, 0, 0, ""},
        {"Torvane Orbitarum Script File\r\n1\r\n3\r\nmsg", false, 0, 0, ""},
        {"Torvane Orbitarum Error Message\r\n1A\r\n3\r\nmsg", false, 0, 0, ""},
        {"Torvane Orbitarum Error Message\r\n0x1\r\n3\r\nmsg", false, 0, 0, ""},
        {"Torvane Orbitarum Error Message\r\n1\r\n 3\r\nmsg", false, 0, 0, ""},
        {"Torvane Orbitarum Error Message\r\n1\r\n3.0\r\nmsg", false, 0, 0, ""},
        {"Torvane Orbitarum Error Message\r\n\r\n3\r\nmsg", false, 0, 0, ""},
        {"Torvane Orbitarum Error Message\r\n1\r\n-\r\nmsg", false, 0, 0, ""},
        {"Torvane Orbitarum Error Message\r\n2147483648\r\n3\r\nmsg", false, 0, 0, ""},
        {"Torvane Orbitarum Error Message\r\n1\r\n-2147483649\r\nmsg", false, 0, 0, ""},
        {"Torvane Orbitarum Error Message\r\n1\r\n99999999999999999999\r\nmsg", false, 0, 0, ""},
        {"", false, 0, 0, ""},
    };
    for (const auto &c : cases) {
        // Lines may end in CR LF, LF or CR, and the marker must match exactly, including case and
        // blanks. Both numbers must be plain decimals within qint32, with an optional sign and no
        // blanks, hex, fraction or empty field. There must be exactly four lines. One break after
        // the fourth line is dropped, so an empty message needs that one break, and a second break
        // makes a fifth line.
        const auto report = parseErrorReport(QByteArray(c.text));
        ASSERT_EQ(report.has_value(), c.valid) << c.text;
        if (!report)
            continue;
        EXPECT_EQ(report->run, c.run) << c.text;
        EXPECT_EQ(report->line, c.line) << c.text;
        // The message comes back one character per byte.
        EXPECT_EQ(report->message, QString::fromLatin1(c.message)) << c.text;
    }
}

TEST(RunProtocol, ErrorReportOfFullAtomLengthKeepsItsMessage)
{
    // 255 characters, the most an atom holds; the message is 8-bit text.
    QByteArray text = "Torvane Orbitarum Error Message\r\n12\r\n345\r\n";
    // Makes the message fill the text to 255 bytes, with a high byte last, to check that the final
    // byte is neither cut nor merged.
    const QByteArray message = QByteArray(255 - text.size() - 1, 'm') + "\xfc";
    text += message;
    ASSERT_EQ(text.size(), 255);
    const auto report = parseErrorReport(text);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->message.size(), message.size());
    // The high byte turns into the character of the same value rather than being dropped or
    // replaced.
    EXPECT_EQ(report->message.back(), QChar(0xfc));
}

TEST(RunProtocol, HandOverHeadingReadsIdNameAndFolder)
{
    struct Case {
        const char *text;
        bool valid;
        qint32 id;
        const char *name, *dir;
    } cases[] = {
        {"Torvane Orbitarum Script File\r\n4\r\na.qvs\r\n/s/\r\nbegin\r\n", true, 4, "a.qvs", "/s/"},
        {"Torvane Orbitarum Script File\r\n0\r\nunnamed.qvs\r\n/opt/qv/\r\n", true, 0, "unnamed.qvs", "/opt/qv/"},
        // Read back by lines alone: the marker is not checked, any line end will do.
        {"whatever\n12\nb.qvs\n/t/", true, 12, "b.qvs", "/t/"},
        {"Torvane Orbitarum Script File\r\n\xe9\r\n", false, 0, "", ""},
        {"Torvane Orbitarum Script File\r\n4\r\na.qvs\r\n", false, 0, "", ""},
        {"Torvane Orbitarum Script File\r\nfour\r\na.qvs\r\n/s/\r\n", false, 0, "", ""},
        {"Torvane Orbitarum Script File\r\n\r\na.qvs\r\n/s/\r\n", false, 0, "", ""},
        {"Torvane Orbitarum Script File\r\n4x\r\na.qvs\r\n/s/\r\n", false, 0, "", ""},
        {"Torvane Orbitarum Script File\r\n4294967296\r\na.qvs\r\n/s/\r\n", false, 0, "", ""},
        {"", false, 0, "", ""},
    };
    for (const auto &c : cases) {
        // Only the id, name and folder lines are read, so a missing fourth break is fine. The id
        // must be decimal and fit: a letter suffix, an empty line or 4294967296 fails, and so does
        // a text with too few lines.
        const auto heading = parseHandOverHeading(QByteArray(c.text));
        ASSERT_EQ(heading.has_value(), c.valid) << c.text;
        if (!heading)
            continue;
        EXPECT_EQ(heading->editorId, c.id) << c.text;
        EXPECT_EQ(heading->fileName, QString::fromLatin1(c.name)) << c.text;
        EXPECT_EQ(heading->fileDir, QString::fromLatin1(c.dir)) << c.text;
    }
}

TEST(RunProtocol, PaneLineHasALinePartOnlyAboveZero)
{
    struct Case {
        qint32 line;
        const char *pane;
    } cases[] = {
        {12, "[sun.qvs] Line 12: Unknown identifier"},
        {1, "[sun.qvs] Line 1: Unknown identifier"},
        {0, "[sun.qvs] Unknown identifier"},
        {-3, "[sun.qvs] Unknown identifier"},
    };
    // A line number of zero or below drops the "Line n:" part, leaving just the name in brackets
    // and the message.
    for (const auto &c : cases)
        EXPECT_EQ(paneLine(QStringLiteral("sun.qvs"), c.line, QStringLiteral("Unknown identifier")),
                  QString::fromLatin1(c.pane))
            << c.line;
}

TEST(RunProtocol, PaneTakesALineOnlyWhenItIsNotContainedYet)
{
    QString pane;
    // addPaneLine appends the line plus CR LF. It returns true only if the exact text is not yet a
    // substring of the whole pane.
    EXPECT_TRUE(addPaneLine(pane, QStringLiteral("[a.qvs] Line 10: Syntax error")));
    EXPECT_FALSE(addPaneLine(pane, QStringLiteral("[a.qvs] Line 10: Syntax error")));
    // Contained in the line already there.
    EXPECT_FALSE(addPaneLine(pane, QStringLiteral("[a.qvs] Line 1")));
    // A match anywhere inside an existing line counts, here the message part alone.
    EXPECT_FALSE(addPaneLine(pane, QStringLiteral("Syntax error")));
    // Case counts.
    EXPECT_TRUE(addPaneLine(pane, QStringLiteral("[A.qvs] Line 10: Syntax error")));
    // Longer than the line there: not contained.
    EXPECT_TRUE(addPaneLine(pane, QStringLiteral("[a.qvs] Line 100: Syntax error")));
    // Only the three accepted lines were kept, each ending in CR LF, in the order they were added.
    EXPECT_EQ(pane, QStringLiteral("[a.qvs] Line 10: Syntax error\r\n"
                                   "[A.qvs] Line 10: Syntax error\r\n"
                                   "[a.qvs] Line 100: Syntax error\r\n"));
}

TEST_F(TempFolder, ErrorReportIsResolvedThroughItsHandOverFile)
{
    const QByteArray text = handOverText(5, QStringLiteral("moon.qvs"), QStringLiteral("/scripts/"), "begin\r\n");
    // Run 26 is read from tempFileName(26), which is tmp~~0001A.qvs, so the decimal run field is
    // formatted as hex to find the file.
    put(tempFileName(26), text);
    put(tempFileName(2), "Torvane Orbitarum Script File\r\nnone\r\nx.qvs\r\n/x/\r\n");
    put(tempFileName(3), "Torvane Orbitarum Script File\r\n3\r\n");

    const auto lines = [](const char *run, const char *line) {
        return QList<QByteArray>{"Torvane Orbitarum Error Message", run, line, "Missing end"};
    };
    // The run field 26 picks the file above. Its heading supplies window id 5, and its name goes
    // into the pane line together with the report's line and message.
    const auto target = resolveErrorReport(lines("26", "1"), dir());
    ASSERT_TRUE(target);
    EXPECT_EQ(target->heading.editorId, 5);
    EXPECT_EQ(target->heading.fileName, QStringLiteral("moon.qvs"));
    EXPECT_EQ(target->heading.fileDir, QStringLiteral("/scripts/"));
    EXPECT_EQ(target->report.line, 1);
    EXPECT_EQ(target->paneLine, QStringLiteral("[moon.qvs] Line 1: Missing end"));

    EXPECT_FALSE(resolveErrorReport(lines("2", "1"), dir()));  // id not decimal
    EXPECT_FALSE(resolveErrorReport(lines("3", "1"), dir()));  // short file
    // No file exists for run 4, so the report finds no target.
    EXPECT_FALSE(resolveErrorReport(lines("4", "1"), dir()));  // no file
    EXPECT_FALSE(resolveErrorReport(lines("1A", "1"), dir())); // run not decimal
    // No file exists under the name -1 formats to, so this report finds no target either.
    EXPECT_FALSE(resolveErrorReport(lines("-1", "1"), dir()));

    // A folder in place of the file cannot be read.
    ASSERT_TRUE(QDir(dir()).mkdir(tempFileName(6)));
    // A folder with the hand-over name cannot be read, and the report resolves to nothing.
    EXPECT_FALSE(resolveErrorReport(lines("6", "1"), dir()));

    QFile::remove(dir() + tempFileName(26));
    // Once the file is gone, the report that resolved above no longer does: the file is read again
    // on each call.
    EXPECT_FALSE(resolveErrorReport(lines("26", "1"), dir()));
}

TEST_F(TempFolder, ExitDeletesEveryEntryBeginningWithTheHandOverPrefix)
{
    put(QStringLiteral("tmp~~00001.qvs"));
    put(QStringLiteral("tmp~~0001A.qvs"));
    put(QStringLiteral("tmp~~notes.txt"));
    put(QStringLiteral("tmp~~"));
    put(QStringLiteral(".tmp~~hidden"));
    put(QStringLiteral("TMP~~00002.qvs"));
    put(QStringLiteral("tmp~00003.qvs"));
    put(QStringLiteral("keep.qvs"));
    put(QStringLiteral("xtmp~~00004.qvs"));
    put(QStringLiteral("tmp~~readonly.qvs"));
    ASSERT_TRUE(QFile::setPermissions(dir() + QStringLiteral("tmp~~readonly.qvs"), QFileDevice::ReadOwner));
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("tmp~~folder.qvs")));
    ASSERT_TRUE(QFile::link(dir() + QStringLiteral("keep.qvs"), dir() + QStringLiteral("tmp~~link.qvs")));

    // Removes files and links whose names start with the exact, case-sensitive prefix, even the
    // bare prefix itself. Names with a leading dot, upper case, a single tilde or the prefix later
    // in the name stay, and so do the folder and the read-only file.
    deleteHandOverFiles(dir());

    EXPECT_EQ(entries(),
              (QStringList{QStringLiteral(".tmp~~hidden"), QStringLiteral("TMP~~00002.qvs"), QStringLiteral("keep.qvs"),
                           QStringLiteral("tmp~00003.qvs"), QStringLiteral("tmp~~folder.qvs"),
                           QStringLiteral("tmp~~readonly.qvs"), QStringLiteral("xtmp~~00004.qvs")}));
    // Only the link was removed, not its target: keep.qvs still holds its byte.
    EXPECT_EQ(contents(QStringLiteral("keep.qvs")), QByteArray("x"));

    deleteHandOverFiles(dir() + QStringLiteral("missing/")); // no folder: nothing happens
}
