/*
 * Checks the recentfiles helpers: add keeps a capped list with the newest entry first, and
 * reopenCaption builds the numbered caption of a reopen menu item.
 */
#include "editor/frame/RecentFiles.h"

#include <gtest/gtest.h>

TEST(RecentFilesTest, AddKeepsEightAndMovesCaseVariantsToTheTop)
{
    QStringList list;
    for (int i = 1; i <= 9; ++i)
        recentfiles::add(list, QStringLiteral("/s/f%1.qvs").arg(i));
    ASSERT_EQ(list.size(), 8);
    EXPECT_EQ(list.first(), QStringLiteral("/s/f9.qvs"));
    EXPECT_EQ(list.last(), QStringLiteral("/s/f2.qvs"));

    // The new path matches f5 when case is ignored, so f5 moves to the top in the new spelling and
    // the count stays at eight.
    recentfiles::add(list, QStringLiteral("/S/F5.QVS"));
    EXPECT_EQ(list.size(), 8);
    EXPECT_EQ(list.first(), QStringLiteral("/S/F5.QVS"));
    EXPECT_FALSE(list.contains(QStringLiteral("/s/f5.qvs")));
}

TEST(RecentFilesTest, ReopenCaptions)
{
    struct Case {
        int index;
        const char *entry;
        const char *initialDir;
        const char *caption;
    } cases[] = {
        {0, "/s/a.qvs", "/s/", "&1 a.qvs"},
        {1, "/s/a.qvs", "/t/", "&2 /s/a.qvs"},
        {2, "/S/a.qvs", "/s/", "&3 /S/a.qvs"}, // compared with case
        {3, "", "/s/", "&4 "},
        {9, "a.qvs", "/s/", "&10 a.qvs"},
    };
    // The caption is & followed by index + 1 and a space; the folder is left off only when it
    // equals initialDir, compared with case.
    for (const Case &c : cases)
        EXPECT_EQ(recentfiles::reopenCaption(c.index, c.entry, c.initialDir), QString::fromLatin1(c.caption));
}
