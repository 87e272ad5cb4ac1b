/*
 * Tests platform::RegularFile and readRegularFile against a temporary folder holding the six-byte
 * file "a\r\nb\r\n". Only a regular file is opened, whether reached directly or through a link.
 * Missing paths, folders, pipes and devices fail with the system's error text, and none of them
 * may block. A Watchdog bounds each open; when it fires it releases the pipe, so a blocked open
 * ends and shows up as a failure rather than a hang. Further cases cover a pipe swapped in under a
 * name, links when links are not followed, and another user's link in a sticky folder.
 */
#include "platform/RegularFile.h"

#include "support/OddFiles.h"
#include "support/Watchdog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr uid_t kOther = 65534; // nobody

class RegularFileTest : public ::testing::Test {
protected:
    // The CRLF line ends make the file six bytes long, which the size checks expect. The QFile is
    // closed at the end of this scope, so the bytes are on disk before any test reads them.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        plain = path("plain.qvs");
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a\r\nb\r\n");
    }

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QString plain;
};

TEST_F(RegularFileTest, OnlyARegularFileIsOpenedAndNothingElseIsWaitedFor)
{
    ASSERT_TRUE(makeLink(plain, path("toPlain")));
    ASSERT_TRUE(makePipe(path("pipe")));
    ASSERT_TRUE(makeLink(path("pipe"), path("toPipe")));
    // A link to a device node, which must be refused just like the device itself.
    ASSERT_TRUE(makeLink(QStringLiteral("/dev/zero"), path("toZero")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    enum Outcome { Opened, Missing, Folder, Refused };
    // outcome says which of isOpen, isMissing and isFolder should be true, and reason is the
    // expected error text, empty for a success. A path below a regular file ("Not a directory")
    // and the empty path both count as Missing.
    const struct Case {
        QString path;
        Outcome outcome;
        const char *reason;
    } cases[] = {
        {plain, Opened, ""},
        {path("toPlain"), Opened, ""},
        {path("none.qvs"), Missing, "No such file or directory"},
        {plain + QStringLiteral("/a.qvs"), Missing, "Not a directory"},
        {QString(), Missing, "No such file or directory"},
        {path("folder"), Folder, "Is a directory"},
        {path("pipe"), Refused, "Not a regular file"},
        {path("toPipe"), Refused, "Not a regular file"},
        {QStringLiteral("/dev/zero"), Refused, "Not a regular file"},
        {path("toZero"), Refused, "Not a regular file"},
    };
    for (const Case &c : cases) {
        // Each case has its own watchdog, so a blocked open is charged to the path that caused it.
        Watchdog watchdog(10s, [&] { releasePipe(path("pipe")); });
        platform::RegularFile file;
        const platform::Result<> opened = file.open(c.path);
        std::optional<QByteArray> bytes;
        // A read is tried only when the open succeeded. bytes stays empty otherwise, and in the
        // Opened cases it must equal the file's six bytes.
        if (file.isOpen()) {
            const platform::Result<QByteArray> read = file.readAll();
            if (read)
                bytes = *read;
        }
        EXPECT_TRUE(watchdog.finish()) << c.path.toStdString() << " was waited for";
        EXPECT_EQ(file.isOpen(), c.outcome == Opened) << c.path.toStdString();
        EXPECT_EQ(opened.has_value(), c.outcome == Opened) << c.path.toStdString();
        EXPECT_EQ(file.isMissing(), c.outcome == Missing) << c.path.toStdString();
        EXPECT_EQ(file.isFolder(), c.outcome == Folder) << c.path.toStdString();
        // The error text is compared for successes too, as an empty string.
        EXPECT_EQ(opened ? QString() : opened.error(), QString::fromLatin1(c.reason)) << c.path.toStdString();
        if (c.outcome == Opened) {
            EXPECT_EQ(file.size(), 6);
            EXPECT_EQ(bytes, QByteArray("a\r\nb\r\n"));
        }
    }
}

TEST_F(RegularFileTest, ReadsTheWholeFileOrSaysWhyNot)
{
    const platform::Result<QByteArray> read = platform::readRegularFile(plain);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, QByteArray("a\r\nb\r\n"));
    const platform::Result<QByteArray> device = platform::readRegularFile(QStringLiteral("/dev/zero"));
    ASSERT_FALSE(device);
    EXPECT_EQ(device.error(), QStringLiteral("Not a regular file"));
    // Root can read a file whatever its mode, so the refusal is checked only for other users. Mode
    // 0200 leaves the owner write access only.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(plain).constData(), 0200), 0);
        const platform::Result<QByteArray> denied = platform::readRegularFile(plain);
        ASSERT_FALSE(denied);
        EXPECT_EQ(denied.error(), QStringLiteral("Permission denied"));
    }
}

// Another user swaps a pipe in under the name, again and again: whatever stands there when
// it is opened, the answer comes at once.
TEST_F(RegularFileTest, APipeSwappedInUnderTheNameIsRefusedNotWaitedFor)
{
    SwappingPipe swapping(path("shared.qvs"), "x\r\n");
    ASSERT_TRUE(swapping.ready());
    Watchdog watchdog(20s, [&] { releasePipe(swapping.pipePath()); });
    int opened = 0;
    // Many tries make it likely that both the file and the pipe are found under the name. Each try
    // must either read the file's three bytes or be refused as "Not a regular file", and at least
    // one must open.
    for (int i = 0; i < 3000; ++i) {
        platform::RegularFile file;
        if (const platform::Result<> open = file.open(path("shared.qvs")); open) {
            ++opened;
            const platform::Result<QByteArray> read = file.readAll();
            ASSERT_TRUE(read);
            EXPECT_EQ(*read, QByteArray("x\r\n"));
        } else {
            EXPECT_EQ(open.error(), QStringLiteral("Not a regular file"));
        }
    }
    EXPECT_TRUE(watchdog.finish()) << "an open waited for the pipe";
    EXPECT_GT(opened, 0);
}

TEST_F(RegularFileTest, TheSessionFoldersFilesAreReadOnlyUnderTheirOwnName)
{
    ASSERT_TRUE(makeLink(plain, path("link.title")));
    platform::RegularFile link;
    // With links not followed, the link is refused but not reported as missing, while the plain
    // file still opens.
    EXPECT_FALSE(link.open(path("link.title"), platform::Links::NotFollowed));
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(link.isMissing());
    platform::RegularFile file;
    EXPECT_TRUE(file.open(plain, platform::Links::NotFollowed));
    EXPECT_TRUE(file.isOpen());
}

// The kernel's protected_symlinks rule, kept whether the kernel keeps it or not: making
// another user's link needs root.
TEST_F(RegularFileTest, AnotherUsersLinkInAStickyFolderIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making another user's link needs root";
    const QString shared = path("tmp");
    // chmod then sets sticky plus access for all, as on /tmp; the mode given to mkdir is reduced
    // by the umask.
    ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString theirs = shared + QStringLiteral("/report.qvs");
    const QString ours = shared + QStringLiteral("/mine.qvs");
    ASSERT_TRUE(makeLink(plain, theirs));
    ASSERT_TRUE(makeLink(plain, ours));
    // gid_t(-1) leaves the group unchanged, so only the owner of the link itself changes.
    ASSERT_EQ(::lchown(QFile::encodeName(theirs).constData(), kOther, gid_t(-1)), 0);

    platform::RegularFile refused;
    // Opened with the default handling, which follows links for one's own link in the same folder.
    // Another user's link is refused with "Permission denied" and is not reported as missing.
    const platform::Result<> opened = refused.open(theirs);
    EXPECT_FALSE(refused.isOpen());
    EXPECT_FALSE(refused.isMissing());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), QStringLiteral("Permission denied"));
    platform::RegularFile file;
    EXPECT_TRUE(file.open(ours));
    EXPECT_TRUE(file.isOpen());
}

} // namespace
