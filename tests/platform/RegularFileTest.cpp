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
    ASSERT_TRUE(makeLink(QStringLiteral("/dev/zero"), path("toZero")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    enum Outcome { Opened, Missing, Folder, Refused };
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
        Watchdog watchdog(10s, [&] { releasePipe(path("pipe")); });
        platform::RegularFile file(c.path);
        std::optional<QByteArray> bytes;
        if (file.isOpen())
            bytes = file.readAll();
        EXPECT_TRUE(watchdog.finish()) << c.path.toStdString() << " was waited for";
        EXPECT_EQ(file.isOpen(), c.outcome == Opened) << c.path.toStdString();
        EXPECT_EQ(file.isMissing(), c.outcome == Missing) << c.path.toStdString();
        EXPECT_EQ(file.isFolder(), c.outcome == Folder) << c.path.toStdString();
        EXPECT_EQ(file.errorString(), QString::fromLatin1(c.reason)) << c.path.toStdString();
        if (c.outcome == Opened) {
            EXPECT_EQ(file.size(), 6);
            EXPECT_EQ(bytes, QByteArray("a\r\nb\r\n"));
        }
    }
}

TEST_F(RegularFileTest, ReadsTheWholeFileOrSaysWhyNot)
{
    QString reason;
    EXPECT_EQ(platform::readRegularFile(plain, &reason), QByteArray("a\r\nb\r\n"));
    EXPECT_EQ(platform::readRegularFile(QStringLiteral("/dev/zero"), &reason), std::nullopt);
    EXPECT_EQ(reason, QStringLiteral("Not a regular file"));
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(plain).constData(), 0200), 0);
        EXPECT_EQ(platform::readRegularFile(plain, &reason), std::nullopt);
        EXPECT_EQ(reason, QStringLiteral("Permission denied"));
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
    for (int i = 0; i < 3000; ++i) {
        platform::RegularFile file(path("shared.qvs"));
        if (file.isOpen()) {
            ++opened;
            EXPECT_EQ(file.readAll(), QByteArray("x\r\n"));
        } else {
            EXPECT_EQ(file.errorString(), QStringLiteral("Not a regular file"));
        }
    }
    EXPECT_TRUE(watchdog.finish()) << "an open waited for the pipe";
    EXPECT_GT(opened, 0);
}

TEST_F(RegularFileTest, TheSessionFoldersFilesAreReadOnlyUnderTheirOwnName)
{
    ASSERT_TRUE(makeLink(plain, path("link.title")));
    platform::RegularFile link(path("link.title"), platform::Links::NotFollowed);
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(link.isMissing());
    EXPECT_TRUE(platform::RegularFile(plain, platform::Links::NotFollowed).isOpen());
}

// The kernel's protected_symlinks rule, kept whether the kernel keeps it or not: making
// another user's link needs root.
TEST_F(RegularFileTest, AnotherUsersLinkInAStickyFolderIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making another user's link needs root";
    const QString shared = path("tmp");
    ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString theirs = shared + QStringLiteral("/report.qvs");
    const QString ours = shared + QStringLiteral("/mine.qvs");
    ASSERT_TRUE(makeLink(plain, theirs));
    ASSERT_TRUE(makeLink(plain, ours));
    ASSERT_EQ(::lchown(QFile::encodeName(theirs).constData(), kOther, gid_t(-1)), 0);

    platform::RegularFile refused(theirs);
    EXPECT_FALSE(refused.isOpen());
    EXPECT_FALSE(refused.isMissing());
    EXPECT_EQ(refused.errorString(), QStringLiteral("Permission denied"));
    EXPECT_TRUE(platform::RegularFile(ours).isOpen());
}

} // namespace
