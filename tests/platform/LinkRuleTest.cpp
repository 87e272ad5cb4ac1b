/*
 * Tests platform::linksMayBeFollowed, which decides whether a path may be used through its
 * symbolic links, on links built in a temporary folder. The fixture makes one target file, and
 * linkIn builds a folder holding a link with the owners and mode each case asks for. The expected
 * results follow the kernel's rule for links in sticky, world-writable folders, and the cases with
 * another user's link run only as root. A loop of links is refused with the system's text.
 */
#include "platform/LinkRule.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kOther = 65534; // nobody

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

class LinkRuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        target = dir.filePath(QStringLiteral("notes.txt"));
        // Creates the empty target file that the links point to.
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // A folder of mode mode owned by folderOwner, holding a link "link" to target owned by
    // linkOwner.
    QString linkIn(const QString &name, mode_t mode, uid_t folderOwner, uid_t linkOwner, const QString &to)
    {
        const QString folder = dir.filePath(name);
        const QString link = folder + QStringLiteral("/link");
        // The folder starts as 0700, and its owner and mode are set only after the link exists, so
        // the link can be made whatever mode the case asks for.
        EXPECT_EQ(::mkdir(encoded(folder).constData(), 0700), 0);
        EXPECT_EQ(::symlink(encoded(to).constData(), encoded(link).constData()), 0);
        // lchown changes the link itself rather than its target; gid -1 leaves the group as it is.
        EXPECT_EQ(::lchown(encoded(link).constData(), linkOwner, gid_t(-1)), 0);
        EXPECT_EQ(::chown(encoded(folder).constData(), folderOwner, gid_t(-1)), 0);
        EXPECT_EQ(::chmod(encoded(folder).constData(), mode), 0);
        return link;
    }

    QTemporaryDir dir;
    QString target;
};

TEST_F(LinkRuleTest, OwnLinksAndPlainPathsAreFollowed)
{
    // Links of the caller's own are followed even in a sticky, world-writable folder. A missing
    // path, and a path that passes through a link and back with .., pass too.
    const QString link = linkIn(QStringLiteral("tmp"), 01777, ::geteuid(), ::geteuid(), target);
    EXPECT_TRUE(platform::linksMayBeFollowed(link));
    EXPECT_TRUE(platform::linksMayBeFollowed(target));
    EXPECT_TRUE(platform::linksMayBeFollowed(dir.filePath(QStringLiteral("missing/a.qvs"))));
    EXPECT_TRUE(platform::linksMayBeFollowed(dir.filePath(QStringLiteral("tmp/link/../tmp/link"))));
}

// Another user's links need root to make.
TEST_F(LinkRuleTest, AnotherUsersLinkIsFollowedOnlyWhereTheKernelWould)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making another user's link needs root";
    struct Case {
        const char *folder;
        mode_t mode;
        uid_t folderOwner;
        bool followed;
    } cases[] = {
        {"sticky", 01777, 0, false},               // /tmp: neither we nor the folder's owner own it
        {"stickyOfTheOther", 01777, kOther, true}, // the folder's owner made it
        {"notSticky", 0777, 0, true},
        {"stickyNotWorldWritable", 01775, 0, true},
    };
    for (const Case &c : cases) {
        const QString link = linkIn(QString::fromLatin1(c.folder), c.mode, c.folderOwner, kOther, target);
        const platform::Result<> followed = platform::linksMayBeFollowed(link);
        EXPECT_EQ(followed.has_value(), c.followed) << c.folder;
        // The reason is checked only on the expected refusals; it is the system's text for EACCES.
        if (!c.followed && !followed) {
            EXPECT_EQ(followed.error(), QStringLiteral("Permission denied")) << c.folder;
        }
    }
    // A refused link anywhere on the way refuses the whole path, as a folder or as a target.
    const QString folderLink = linkIn(QStringLiteral("shared"), 01777, 0, kOther, dir.path());
    EXPECT_FALSE(platform::linksMayBeFollowed(folderLink + QStringLiteral("/notes.txt")));
    const QString chain = dir.filePath(QStringLiteral("chain"));
    // chain is the caller's own link pointing at a refused link, so the refusal must carry through
    // the link that is followed.
    ASSERT_EQ(::symlink(encoded(dir.filePath(QStringLiteral("sticky/link"))).constData(), encoded(chain).constData()),
              0);
    EXPECT_FALSE(platform::linksMayBeFollowed(chain));
}

TEST_F(LinkRuleTest, ALoopOfLinksIsRefused)
{
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b"));
    ASSERT_EQ(::symlink(encoded(b).constData(), encoded(a).constData()), 0);
    ASSERT_EQ(::symlink(encoded(a).constData(), encoded(b).constData()), 0);
    // a and b point at each other, and the refusal carries the system's text for ELOOP.
    const platform::Result<> followed = platform::linksMayBeFollowed(a);
    ASSERT_FALSE(followed);
    EXPECT_EQ(followed.error(), QStringLiteral("Too many levels of symbolic links"));
}

} // namespace
