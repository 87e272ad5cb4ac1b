/*
 * Tests a help archive that reads CHM files through a separate reader program, and the parser of
 * that program's output. The helpers build that output in binary form: the magic "QVCHMRD1", then
 * records tagged "F" (path and data) or "X" (path only), then an "E" record with the record count,
 * all lengths little-endian. The fixture gives each test a temporary directory for damaged copies
 * of the built reference and for shell scripts posing as the reader, so crashes, exit codes,
 * garbage and hangs can each be checked to end in the damaged-file error.
 */
#include "help/archive/ChmArchive.h"
#include "support/DamagedHelpFiles.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Refusals caused by the file or by a failing reader must contain this phrase; tests match it with
// contains, so the rest of the message may vary.
const QString kDamaged = QStringLiteral("is no help file or is damaged");

QString reader()
{
    // binDir() is joined without a separator, as in every path built from it in these tests.
    return binDir() + QString::fromLatin1(help::kChmReaderProgram);
}

// Low byte first, then bits 8 to 15; bits above 16 are dropped, so u16(0x1234) gives the bytes 34
// 12.
QByteArray u16(unsigned v)
{
    return QByteArray(1, char(v & 0xFF)) + char(v >> 8);
}

// Two u16 halves, low half first, so u32(2) gives 02 00 00 00.
QByteArray u32(quint32 v)
{
    return u16(v & 0xFFFF) + u16(v >> 16);
}

// Tag, path length, path, data length, data: file("/a.html", "<p>a</p>") is 1 + 2 + 7 + 4 + 8 = 22
// bytes.
QByteArray file(const QByteArray &path, const QByteArray &data)
{
    return "F" + u16(unsigned(path.size())) + path + u32(quint32(data.size())) + data;
}

// No length or data follows the path; the parser reports its data as absent rather than empty.
QByteArray unreadable(const QByteArray &path)
{
    return "X" + u16(unsigned(path.size())) + path;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fails on an open error or a short write; the owner execute bit is added after close so a script
// can be started as the reader.
bool writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return !executable || f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

} // namespace

// The end count must match the records before it, and empty data is kept apart from the absent
// data of an unreadable object.
TEST(ChmReaderOutput, AcceptsExactlyTheReadersFormat)
{
    const QByteArray two = "QVCHMRD1" + file("/a.html", "<p>a</p>") + unreadable("/b.png");
    const auto objects = help::parseChmReaderOutput(two + "E" + u32(2));
    ASSERT_TRUE(objects.has_value());
    ASSERT_EQ(objects->size(), 2);
    EXPECT_EQ((*objects)[0].path, QByteArray("/a.html"));
    EXPECT_EQ((*objects)[0].data, QByteArray("<p>a</p>"));
    EXPECT_EQ((*objects)[1].path, QByteArray("/b.png"));
    EXPECT_FALSE((*objects)[1].data.has_value());
    EXPECT_TRUE(help::parseChmReaderOutput("QVCHMRD1E" + u32(0)).has_value());
    const auto empty = help::parseChmReaderOutput("QVCHMRD1" + file("/e", "") + "E" + u32(1));
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ((*empty)[0].data, QByteArray(""));

    const struct {
        const char *what;
        QByteArray output;
    } bad[] = {
        {"nothing", ""},
        {"other magic", "QVCHMRD2E" + u32(0)},
        {"no end record", two},
        {"cut in the end record", two + "E" + u16(2)},
        {"wrong count", two + "E" + u32(3)},
        {"bytes behind the end", two + "E" + u32(2) + "x"},
        {"unknown record", "QVCHMRD1Z" + u16(1) + "/E" + u32(1)},
        {"empty path", "QVCHMRD1X" + u16(0) + "E" + u32(1)},
        {"path too long", "QVCHMRD1" + unreadable(QByteArray(513, 'p')) + "E" + u32(1)},
        {"path with NUL", "QVCHMRD1" + unreadable(QByteArray("/a\0b", 4)) + "E" + u32(1)},
        {"path beyond the end", "QVCHMRD1X" + u16(40) + "/a"},
        {"data beyond the end", "QVCHMRD1F" + u16(2) + "/a" + u32(0xFFFFFFFF) + "xyz"},
        {"garbage", QByteArray(4096, '\xA5')},
    };
    // Each entry spoils a valid output in one way; a false has_value means no objects come back,
    // not those read before the fault.
    for (const auto &c : bad)
        EXPECT_FALSE(help::parseChmReaderOutput(c.output).has_value()) << c.what;
}

// Each test gets a fresh temporary directory; SetUp stops the test if it could not be made.
class ChmArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString &name) const { return dir.filePath(name); }

    // A reader of the test's own: a shell script.
    QString fakeReader(const QString &name, const QByteArray &script)
    {
        const QString file = path(name);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
        // void.
        EXPECT_TRUE(writeFile(file, "#!/bin/sh\n" + script + "\n", true));
        return file;
    }

    QTemporaryDir dir;
};

TEST_F(ChmArchiveTest, OpensTheBuiltReferenceThroughTheReader)
{
    help::ChmArchive archive(reader());
    const platform::Result<> opened = archive.open(binDir() + QStringLiteral("reference.chm"));
    ASSERT_TRUE(opened) << opened.error().toStdString();
    EXPECT_TRUE(archive.isOpen());
    EXPECT_EQ(archive.contentsFile(), QStringLiteral("/reference.hhc"));
    EXPECT_EQ(archive.indexFile(), QStringLiteral("/reference.hhk"));
    EXPECT_EQ(archive.defaultTopic(), QStringLiteral("/index.html"));
    EXPECT_EQ(archive.title(), QStringLiteral("Scripting Language Reference"));
    // Paths inside the archive are found without regard to letter case, as chmlib finds them.
    const auto page = archive.read(QStringLiteral("ERROR.HTML"));
    ASSERT_TRUE(page.has_value());
    EXPECT_TRUE(page->contains("Keyword not found"));
    // A fragment after "#" is not part of the path looked up.
    EXPECT_TRUE(archive.read(QStringLiteral("/error.html#top")).has_value());
    EXPECT_FALSE(archive.read(QStringLiteral("/nothing.html")).has_value());
    archive.close();
    EXPECT_FALSE(archive.isOpen());
    EXPECT_FALSE(archive.contains(QStringLiteral("/error.html")));
}

TEST_F(ChmArchiveTest, FilesThatCrashOrHangChmlibCannotBeRead)
{
    const QByteArray sound = readAll(binDir() + QStringLiteral("reference.chm"));
    ASSERT_FALSE(sound.isEmpty());
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"divides-by-zero.chm", damagedhelp::zeroBlockLength(sound)},
        {"freed-memory.chm", damagedhelp::hugeBlockLength(sound)},
        {"endless-lookup.chm", damagedhelp::selfLinkedIndex(sound)},
        {"garbage.chm", "ITSF" + QByteArray(sound.size() - 4, '\x5A')},
    };
    help::ChmArchive archive(reader());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each damaged copy keeps the sound file's size, so the refusal comes from its content,
        // not from a cut or grown file.
        ASSERT_EQ(c.bytes.size(), sound.size());
        const QString file = path(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeFile(file, c.bytes));
        // One archive serves every case, so a failed open must leave it closed and still usable.
        const platform::Result<> opened = archive.open(file);
        ASSERT_FALSE(opened);
        EXPECT_FALSE(archive.isOpen());
        EXPECT_TRUE(opened.error().contains(kDamaged)) << opened.error().toStdString();
        EXPECT_TRUE(opened.error().contains(file));
    }
    // The reader and the archive go on with a sound file.
    EXPECT_TRUE(archive.open(binDir() + QStringLiteral("reference.chm")));
}

TEST_F(ChmArchiveTest, ReaderThatFailsMakesTheFileUnreadable)
{
    const QString chm = path(QStringLiteral("some.chm"));
    ASSERT_TRUE(writeFile(chm, "ITSF"));
    // An empty but well-formed output: magic, "E" and a zero count, written by printf from octal
    // escapes.
    const QByteArray valid = "printf 'QVCHMRD1E\\000\\000\\000\\000'";
    const struct {
        const char *what;
        QByteArray script;
        int timeoutMs;
    } cases[] = {
        {"crash", "kill -SEGV $$", help::ChmArchive::kReaderTimeoutMs},
        {"crash after its output", valid + "; kill -SEGV $$", help::ChmArchive::kReaderTimeoutMs},
        {"exit code", valid + "; exit 1", help::ChmArchive::kReaderTimeoutMs},
        {"chmlib refused the file", "exit 2", help::ChmArchive::kReaderTimeoutMs},
        {"garbage", "echo garbage", help::ChmArchive::kReaderTimeoutMs},
        {"endless output", "printf QVCHMRD1; exec yes F", help::ChmArchive::kReaderTimeoutMs},
        {"hangs", "exec sleep 60", 500},
        {"hangs after some output", "printf QVCHMRD1; exec sleep 60", 500},
        {"hangs with its output closed", "exec >&-; exec sleep 60", 500},
    };
    // A crash or exit 1 after valid output is still refused, so a good exit status is needed too;
    // hanging cases use 500 ms to keep the test short, even with the reader's output closed.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        help::ChmArchive archive(fakeReader(QStringLiteral("reader"), c.script));
        archive.setReaderTimeout(c.timeoutMs);
        const platform::Result<> opened = archive.open(chm);
        ASSERT_FALSE(opened);
        EXPECT_TRUE(opened.error().contains(kDamaged)) << opened.error().toStdString();
    }
    // The valid script alone opens the file, so each refusal above comes from what was added to
    // it.
    help::ChmArchive archive(fakeReader(QStringLiteral("reader"), valid));
    const platform::Result<> opened = archive.open(chm);
    EXPECT_TRUE(opened) << opened.error().toStdString();

    // A reader that cannot be started gives its own message, naming the reader's path.
    help::ChmArchive missing(path(QStringLiteral("no-reader")));
    const platform::Result<> notStarted = missing.open(chm);
    ASSERT_FALSE(notStarted);
    EXPECT_TRUE(notStarted.error().contains(QStringLiteral("cannot be started"))) << notStarted.error().toStdString();
    EXPECT_TRUE(notStarted.error().contains(path(QStringLiteral("no-reader"))));
}

TEST_F(ChmArchiveTest, DefaultReaderIsInTheProgramFolder)
{
    EXPECT_TRUE(help::ChmArchive().readerProgram().endsWith(QStringLiteral("/qvchmread")));
}
