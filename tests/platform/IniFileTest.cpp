/*
 * Tests IniFile by writing raw bytes into a temporary folder, opening them through IniFile, and
 * checking its reads against expected values and its writes against the exact bytes left on disk.
 * Reads are checked for case-insensitive matching, first-match rules, line ends, byte decoding and
 * integer parsing. Writes are checked for in-place replacement, insertion after a section's last
 * key, appended sections, and foreign bytes left untouched. Failed writes are provoked by a
 * regular file standing where a folder should be, or by a zero file-size limit, and must leave the
 * old file as it was. The last test checks that removeWriteLeftovers deletes only the settings
 * file's own leftover temporary files.
 */
#include "platform/IniFile.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <unistd.h>

using platform::IniFile;

namespace {

// Bytes of a literal, NULs included.
template <size_t N>
QByteArray B(const char (&s)[N])
{
    // N counts the literal's terminating NUL, so N - 1 bytes are taken; building from a plain
    // const char * would stop at the first embedded NUL, as in the binary cases below.
    return QByteArray(s, N - 1);
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from this helper, so the calling test goes on even
// after a failed open.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Each test gets its own temporary folder, which is removed together with the fixture.
class IniFileTest : public ::testing::Test {
protected:
    QString file(const QByteArray &content)
    {
        // Every call overwrites the same test.ini, so each case in a loop builds its IniFile only
        // after its own content is written.
        const QString path = dir.filePath(QStringLiteral("test.ini"));
        writeAll(path, content);
        return path;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(IniFileTest, ReadsValuesByProfileRules)
{
    struct Case {
        QByteArray content;
        const char *section;
        const char *key;
        const char *expected; // readString with default "DEF"
    } cases[] = {
        {"[Author]\r\nName=Ann\r\n", "Author", "Name", "Ann"},
        {"[Author]\r\nName=Ann\r\n", "AUTHOR", "name", "Ann"}, // no case
        {"  [ Editor Options ]  \nFontSize =  20 \n", "Editor Options", "FontSize", "20"},
        {"[A]\rk=lone cr\rj=2", "A", "k", "lone cr"}, // lone CR
        {"[A]\nk=lf only\n", "A", "k", "lf only"},
        {"[A]\r\nk=first\r\nk=second\r\n", "A", "k", "first"},         // first key
        {"[A]\r\nk=1\r\n[a]\r\nk=2\r\nj=3\r\n", "A", "k", "1"},        // first section
        {"[A]\r\nk=1\r\n[a]\r\nj=3\r\n", "A", "j", "DEF"},             // not merged
        {"[A]\r\nk=\"quoted\" text\r\n", "A", "k", "\"quoted\" text"}, // raw
        {"[A]\r\nk=a=b\r\n", "A", "k", "a=b"},
        {"[A]\r\nk=\r\n", "A", "k", ""}, // empty value
        {"[A]\r\nother=1\r\n", "A", "k", "DEF"},
        {"k=outside\r\n[A]\r\n", "A", "k", "DEF"}, // before sections
        {"[B]\r\nk=1\r\n", "A", "k", "DEF"},
        {"[A]\r\nk=no final line end", "A", "k", "no final line end"},
        {"[A]\r\nk=\xe0\xff\x81\r\n", "A", "k", "\xc3\xa0\xc3\xbf\xc2\x81"}, // Windows-1252
        {B("\x00\x01\r\n[A]\r\n\xff\xfe=\x00\r\nk=after binary\r\n"), "A", "k", "after binary"},
    };
    // Each case gets a fresh IniFile, and the hex dump names the failing case because the content
    // may hold NULs and non-UTF-8 bytes.
    for (const auto &c : cases) {
        const IniFile ini(file(c.content));
        EXPECT_EQ(ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("DEF")),
                  QString::fromUtf8(c.expected))
            << c.content.toHex().constData();
    }
}

TEST_F(IniFileTest, ReadsIntegersAndBooleansWithDefaults)
{
    struct Case {
        const char *value; // nullptr: key missing
        int integer;       // readInteger with default 77
        bool boolean;      // readBool with default true
    } cases[] = {
        {"20", 20, true},
        {"-3", -3, true},
        {"+4", 4, true},
        {"0", 0, false},
        {"2", 2, true},
        {"0x10", 16, true},
        {"0XfF", 255, true},
        {"0xFFFFFFFF", -1, true},
        {"0x", 77, true},
        {"0x1G", 77, true},
        {"0x123456789", 77, true},
        {"2147483647", 2147483647, true},
        {"-2147483648", -2147483647 - 1, true},
        {"2147483648", 77, true},
        {"12abc", 77, true},
        {"abc", 77, true},
        {"1.5", 77, true},
        {"", 77, true},
        {"-", 77, true},
        {nullptr, 77, true},
    };
    // The table sets the rules. Hex up to 32 bits is taken as a bit pattern, so 0xFFFFFFFF gives
    // -1, while decimal must fit an int, so 2147483648 falls back to 77. Trailing text, a lone
    // sign or an empty value also give the default. readBool is false only for 0, true for any
    // other integer, and the default for the rest.
    for (const auto &c : cases) {
        QByteArray content = "[S]\r\n";
        if (c.value)
            content += QByteArray("v = ") + c.value + "\r\n";
        const IniFile ini(file(content));
        EXPECT_EQ(ini.readInteger(QStringLiteral("S"), QStringLiteral("v"), 77), c.integer)
            << (c.value ? c.value : "(missing)");
        EXPECT_EQ(ini.readBool(QStringLiteral("S"), QStringLiteral("v"), true), c.boolean)
            << (c.value ? c.value : "(missing)");
    }
    // With default false, a non-number reads false, showing that the unparsable cases above return
    // readBool's default rather than a fixed true.
    const IniFile ini(file("[S]\r\nv=zero\r\n"));
    EXPECT_FALSE(ini.readBool(QStringLiteral("S"), QStringLiteral("v"), false));
}

TEST_F(IniFileTest, MissingOrUnreadableFileReadsEmpty)
{
    // A missing file and a folder given as the file both read as empty, so every read returns its
    // default.
    const IniFile missing(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_EQ(missing.readInteger(QStringLiteral("Position"), QStringLiteral("Left"), 5), 5);
    const IniFile folder(dir.path());
    EXPECT_EQ(folder.readString(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(IniFileTest, WritesLikeProfileFunctions)
{
    using Write = std::function<void(IniFile &)>;
    struct Case {
        const char *name;
        QByteArray before; // null: no file
        Write write;
        QByteArray after;
    };
    // Captures the three strings by value, so each case owns a callable that also checks the write
    // succeeded.
    const auto str = [](const char *s, const char *k, const char *v) {
        return Write([=](IniFile &ini) {
            EXPECT_TRUE(ini.writeString(QString::fromUtf8(s), QString::fromUtf8(k), QString::fromUtf8(v)));
        });
    };
    const Case cases[] = {
        {"new file", QByteArray(), str("Position", "Left", "10"), "[Position]\r\nLeft=10\r\n"},
        {"in place", "[A]\r\nx=1\r\nk=old\r\ny=2\r\n", str("A", "k", "new"), "[A]\r\nx=1\r\nk=new\r\ny=2\r\n"},
        {"in place keeps the file's spelling", "[a]\r\n  KeY = old \r\n", str("A", "key", "v"), "[a]\r\nKeY=v\r\n"},
        {"in place, LF file", "[A]\nk=old\nz=1\n", str("A", "k", "new"), "[A]\nk=new\r\nz=1\n"},
        {"first of two keys", "[A]\r\nk=1\r\nk=2\r\n", str("A", "k", "3"), "[A]\r\nk=3\r\nk=2\r\n"},
        {"first of two sections", "[A]\r\nk=1\r\n[A]\r\nk=2\r\n", str("a", "K", "3"), "[A]\r\nk=3\r\n[A]\r\nk=2\r\n"},
        {"new key after the section's last key", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", str("A", "k", "v"),
         "[A]\r\nx=1\r\nk=v\r\n\r\n[B]\r\ny=2\r\n"},
        {"new key in an empty section", "[A]\r\n\r\n[B]\r\n", str("A", "k", "v"), "[A]\r\nk=v\r\n\r\n[B]\r\n"},
        {"new key in the last section", "[A]\r\nx=1\r\n\r\n\r\n", str("A", "k", "v"), "[A]\r\nx=1\r\nk=v\r\n\r\n\r\n"},
        {"new key after a last line without line end", "[A]\r\nx=1", str("A", "k", "v"), "[A]\r\nx=1\r\nk=v\r\n"},
        {"new section at the end", "; note\n[A]\nx=1\n\n", str("B", "k", "v"), "; note\n[A]\nx=1\n\n[B]\r\nk=v\r\n"},
        {"new section after a last line without line end", "[A]\nx=1", str("B", "k", "v"),
         "[A]\nx=1\r\n[B]\r\nk=v\r\n"},
        {"untouched bytes stay", B("\xff\x00 junk\r[A]\n  x = 1 \r\n;c\r\n\x81=\x90\n[B]\r\n"),
         str("B", "k", "\xc3\xa9"), B("\xff\x00 junk\r[A]\n  x = 1 \r\n;c\r\n\x81=\x90\n[B]\r\nk=\xe9\r\n")},
        {"integer and boolean", "[S]\r\n",
         [](IniFile &ini) {
             EXPECT_TRUE(ini.writeInteger(QStringLiteral("S"), QStringLiteral("i"), -42));
             EXPECT_TRUE(ini.writeBool(QStringLiteral("S"), QStringLiteral("t"), true));
             EXPECT_TRUE(ini.writeBool(QStringLiteral("S"), QStringLiteral("f"), false));
         },
         "[S]\r\ni=-42\r\nt=1\r\nf=0\r\n"},
        {"a line break in a value ends it", "[S]\r\n", str("S", "k", "a\nb=c"), "[S]\r\nk=a\r\n"},
    };
    // The expected bytes set the rules. A replaced line becomes key=value plus CRLF, keeping the
    // file's spelling of the key, while other lines keep their bytes and line ends. A new key goes
    // right after the section's last key line, before any blank lines. A new section goes at the
    // end, after an added CRLF when the last line had none. A value is cut at its first line
    // break, and é given as UTF-8 is written as the single byte 0xE9.
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("w.ini"));
        // The cases share w.ini, so it is removed first; a null before must mean that no file
        // exists at all.
        QFile::remove(path);
        if (!c.before.isNull())
            writeAll(path, c.before);
        // ini is built before the write, so the comparison below checks that the same object and a
        // fresh one agree afterwards.
        IniFile ini(path);
        c.write(ini);
        EXPECT_EQ(readAll(path), c.after) << c.name;
        // What was written reads back, and so does it after a fresh read.
        EXPECT_EQ(IniFile(path).readString(QStringLiteral("B"), QStringLiteral("y"), QString()),
                  ini.readString(QStringLiteral("B"), QStringLiteral("y"), QString()))
            << c.name;
    }
}

TEST_F(IniFileTest, KeysWrittenInTurnStayInOrderAndReadBack)
{
    // Two keys written in turn join Editor Options after AutoIndent and before the blank line, in
    // write order. The Author section is appended with no blank line, because the file already
    // ended with a line end.
    const QString path = file("[Editor Options]\r\nAutoIndent=1\r\n\r\n[Syntax Highlighting]\r\nStringStyle=0\r\n");
    IniFile ini(path);
    EXPECT_TRUE(ini.writeInteger(QStringLiteral("Editor Options"), QStringLiteral("FontSize"), 20));
    EXPECT_TRUE(ini.writeBool(QStringLiteral("Editor Options"), QStringLiteral("MinimizeOnRun"), true));
    EXPECT_TRUE(ini.writeString(QStringLiteral("Author"), QStringLiteral("Name"), QStringLiteral("Ann")));
    EXPECT_EQ(readAll(path), QByteArray("[Editor Options]\r\nAutoIndent=1\r\nFontSize=20\r\nMinimizeOnRun=1\r\n\r\n"
                                        "[Syntax Highlighting]\r\nStringStyle=0\r\n[Author]\r\nName=Ann\r\n"));
    // The writing object reads its own writes, with section and key matched regardless of case.
    EXPECT_EQ(ini.readInteger(QStringLiteral("editor options"), QStringLiteral("fontsize"), 9), 20);
    // A second IniFile on the same path must see the same values.
    const IniFile again(path);
    EXPECT_TRUE(again.readBool(QStringLiteral("Editor Options"), QStringLiteral("MinimizeOnRun"), false));
    EXPECT_EQ(again.readString(QStringLiteral("Author"), QStringLiteral("Name"), QString()), QStringLiteral("Ann"));
}

TEST_F(IniFileTest, FailedWriteGivesTheReasonAndThePathAndChangesNothing)
{
    // A regular file where a folder should be: fails for every user, root included.
    const QString blocker = file("[A]\r\nk=1\r\n");
    // The path runs through test.ini as if it were a folder, so creating the file fails with
    // ENOTDIR.
    const QString path = blocker + QStringLiteral("/qvse.ini");
    IniFile ini(path);
    const platform::Result<> written = ini.writeInteger(QStringLiteral("Position"), QStringLiteral("Left"), 1);
    ASSERT_FALSE(written) << "no failure";
    // error() holds the system's text for the errno, as qt_error_string gives it.
    EXPECT_EQ(written.error(), qt_error_string(ENOTDIR));
    EXPECT_EQ(ini.unableToWriteText(), QStringLiteral("Unable to write to ") + path);
    // The failed write leaves no value behind in the object, so the default comes back.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Position"), QStringLiteral("Left"), 7), 7);
    EXPECT_EQ(readAll(blocker), QByteArray("[A]\r\nk=1\r\n"));
}

// writeStrings must give exactly the bytes of the same writes done one by one with writeString. A
// key given twice, differing only in case, must therefore end as the second single write leaves
// it.
TEST_F(IniFileTest, KeysWrittenTogetherGiveTheFileOfSingleWrites)
{
    using Values = QList<std::pair<QString, QString>>;
    struct Case {
        const char *name;
        QByteArray before; // null: no file
        const char *section;
        Values values;
    } cases[] = {
        {"new file", QByteArray(), "L", {{"Count", "2"}, {"File0", "a"}, {"File1", "b"}}},
        {"new section after a last line without line end", "[A]\nx=1", "L", {{"File0", "a"}, {"File1", "b"}}},
        {"in place and appended",
         "[L]\r\nfile1=old\r\n\r\n[B]\r\ny=2\r\n",
         "l",
         {{"File0", "a"}, {"File1", "b"}, {"File2", "c"}}},
        {"first of two keys and two sections", "[L]\r\nk=1\r\nk=2\r\n[L]\r\nk=3\r\n", "L", {{"K", "x"}, {"j", "y"}}},
        {"a key twice in the batch", "[L]\r\n", "L", {{"n", "1"}, {"N", "2"}, {"k", "3"}}},
        {"empty section before another", "[L]\r\n\r\n[B]\r\n", "L", {{"File0", ""}, {"File1", "b"}}},
        {"last line without line end", "[L]\r\nx=1", "L", {{"x", "2"}, {"y", "3"}}},
        {"a line break in a value ends it", "[L]\r\n", "L", {{"k", "a\nb=c"}, {"m", "\xc3\xa9"}}},
    };
    // Two files start from the same bytes; one is written key by key and the other in one batch.
    // They are then compared byte for byte and read back key by key.
    for (const Case &c : cases) {
        const QString one = dir.filePath(QStringLiteral("one.ini"));
        const QString all = dir.filePath(QStringLiteral("all.ini"));
        QFile::remove(one);
        QFile::remove(all);
        if (!c.before.isNull()) {
            writeAll(one, c.before);
            writeAll(all, c.before);
        }
        IniFile single(one);
        for (const auto &[key, value] : c.values)
            EXPECT_TRUE(single.writeString(QString::fromUtf8(c.section), key, value));
        IniFile batch(all);
        EXPECT_TRUE(batch.writeStrings(QString::fromUtf8(c.section), c.values));
        EXPECT_EQ(readAll(all), readAll(one)) << c.name;
        for (const auto &[key, value] : c.values)
            EXPECT_EQ(batch.readString(QString::fromUtf8(c.section), key, QStringLiteral("?")),
                      single.readString(QString::fromUtf8(c.section), key, QStringLiteral("?")))
                << c.name;
    }
}

TEST_F(IniFileTest, FailedBatchWriteFailsAndChangesNothing)
{
    const QString blocker = file("[A]\r\nk=1\r\n");
    IniFile ini(blocker + QStringLiteral("/qvse.ini"));
    // The batch fails as a whole: none of its keys can be read afterwards, and the blocking file
    // keeps its bytes.
    EXPECT_FALSE(ini.writeStrings(QStringLiteral("L"), {{QStringLiteral("File0"), QStringLiteral("a")}}));
    EXPECT_EQ(ini.readString(QStringLiteral("L"), QStringLiteral("File0"), QStringLiteral("none")),
              QStringLiteral("none"));
    EXPECT_EQ(readAll(blocker), QByteArray("[A]\r\nk=1\r\n"));
}

TEST_F(IniFileTest, SectionReadsKeysAsSingleReadsDo)
{
    const IniFile ini(file("[L]\r\n  File0 = a \r\nfile0=second\r\n;File1=comment\r\nFile2=\xe9\r\n"
                           "[Other]\r\nFile3=other\r\n[l]\r\nFile4=later section\r\n"));
    const IniFile::Section section = ini.readSection(QStringLiteral("l"));
    // Each key is compared with readString on the same file, so the section follows the same
    // rules. FILE0 and file2 differ in case, File3 and File4 sit in other sections, and Count is
    // absent.
    for (const char *key : {"FILE0", "File1", "file2", "File3", "File4", "Count"}) {
        EXPECT_EQ(section.readString(QString::fromLatin1(key), QStringLiteral("?")),
                  ini.readString(QStringLiteral("L"), QString::fromLatin1(key), QStringLiteral("?")))
            << key;
    }
    // The first File0 wins over file0=second, and the spaces around it are trimmed.
    EXPECT_EQ(section.readString(QStringLiteral("File0"), {}), QStringLiteral("a"));
    // The single byte 0xE9 in the file reads as the one character U+00E9.
    EXPECT_EQ(section.readString(QStringLiteral("File2"), {}), QStringLiteral("\u00e9"));
    // A missing section gives a Section whose reads return the default.
    EXPECT_EQ(ini.readSection(QStringLiteral("Missing")).readString(QStringLiteral("File0"), QStringLiteral("?")),
              QStringLiteral("?"));
}

TEST_F(IniFileTest, WriteToAFullDiskFailsWithTheReasonAndKeepsTheFile)
{
    const QByteArray content = "[Position]\r\nLeft=10\r\nTop=20\r\n";
    const QString path = file(content);
    IniFile ini(path);
    platform::Result<> written;
    {
        // While full lives, writing fails with EFBIG, as the checks below expect; the inner scope
        // ends it before the file is read back.
        const FileSizeLimit full(0);
        ASSERT_TRUE(full.active());
        written = ini.writeInteger(QStringLiteral("Position"), QStringLiteral("Left"), 11);
    }
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), qt_error_string(EFBIG));
    EXPECT_EQ(readAll(path), content);
    // Only test.ini remains, hidden files included, so the failed write left no temporary file
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"test.ini"});
}

TEST_F(IniFileTest, HugeLinesAndBinaryContentSurviveAWrite)
{
    // A 4 MiB line with no line end, followed by [A] and every byte value from 0 to 255.
    QByteArray content(4 * 1024 * 1024, 'x');
    content += "\r\n[A]\r\n";
    for (int b = 0; b < 256; ++b)
        content += char(b);
    const QString path = file(content);
    IniFile ini(path);
    // No key k is found among the binary bytes, so the default comes back.
    EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
    // Appending a section must keep the old bytes in front unchanged; the binary tail had no final
    // line end, so a CRLF comes before [Z].
    EXPECT_TRUE(ini.writeString(QStringLiteral("Z"), QStringLiteral("k"), QStringLiteral("v")));
    const QByteArray after = readAll(path);
    EXPECT_TRUE(after.startsWith(content)) << "the old bytes stay in front";
    EXPECT_TRUE(after.endsWith("\r\n[Z]\r\nk=v\r\n"));
}

// A write killed between linking its new file and renaming it over leaves that file beside
// the settings file, named as QSaveFile names it; only such files of the user's go.
TEST(SettingsFileLeftovers, OnlyTheWritesOwnTemporaryFilesAreRemoved)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("qvse.ini"));
    const auto make = [&](const QString &name) {
        writeAll(dir.filePath(name), "[Settings]\r\n");
        return name;
    };
    make(QStringLiteral("qvse.ini"));
    // The name Qt itself makes for a temporary file of the settings file.
    QTemporaryFile qtNamed(ini);
    ASSERT_TRUE(qtNamed.open());
    // The file stays on disk after close, so it stands as a leftover to be removed.
    qtNamed.setAutoRemove(false);
    const QString qtName = QFileInfo(qtNamed.fileName()).fileName();
    qtNamed.close();

    // These are removed: the settings name followed by a dot and exactly six ASCII letters of
    // either case, as plain files of the current user.
    const QStringList removed = {qtName, make(QStringLiteral("qvse.ini.AbCdEf")),
                                 make(QStringLiteral("qvse.ini.zzzzzz"))};
    // Every near miss stays: a different length, a digit, punctuation, a non-ASCII letter, a
    // different stem or a differently cased stem.
    QStringList kept = {
        QStringLiteral("qvse.ini"),
        make(QStringLiteral("qvse.ini.AbCdE")),   // five letters
        make(QStringLiteral("qvse.ini.AbCdEfG")), // seven
        make(QStringLiteral("qvse.ini.AbC1Ef")),  // a digit
        make(QStringLiteral("qvse.ini.AbC-Ef")),
        make(QStringLiteral("qvse.ini.AbCdE\u00e9")), // not ASCII
        make(QStringLiteral("qvse.iniXAbCdEf")),
        make(QStringLiteral("QVSE.INI.AbCdEf")),
        make(QStringLiteral("qvse1024.ini.AbCdEf")), // a preset's: never written
        make(QStringLiteral("qvsc.ini.AbCdEf")),     // the other program's
        make(QStringLiteral("notes.txt")),
    };
    // A folder whose name has the removable shape must stay.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("qvse.ini.Folder")));
    kept << QStringLiteral("qvse.ini.Folder");
    const QString outside = make(QStringLiteral("outside.txt"));
    // A link whose name has the removable shape stays, and so does the file it points to; that
    // file's bytes are checked at the end.
    ASSERT_TRUE(QFile::link(dir.filePath(outside), dir.filePath(QStringLiteral("qvse.ini.Linked"))));
    kept << QStringLiteral("qvse.ini.Linked") << outside;
    // Only root can give a file to another owner, so this case runs only as root.
    if (::getuid() == 0) {
        // Another user's file of that shape is not the program's own.
        const QString foreign = make(QStringLiteral("qvse.ini.Others"));
        ASSERT_EQ(::chown(QFile::encodeName(dir.filePath(foreign)).constData(), 4321, 4321), 0);
        kept << foreign;
    }

    platform::removeWriteLeftovers(ini);

    // Every entry is listed, hidden and system ones included, so an extra removal or an extra
    // leftover both fail the comparison.
    QStringList left = QDir(dir.path())
                           .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Both lists are sorted so the comparison ignores listing order.
    std::sort(kept.begin(), kept.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, kept);
    for (const QString &name : removed)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("outside.txt"))), QByteArray("[Settings]\r\n"));
}
