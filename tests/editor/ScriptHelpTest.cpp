/*
 * Tests ScriptHelp against the reference file that the build puts in the program folder. The
 * contents tree and the index must list every completion entry. A keyword lookup must open the
 * page named after the keyword, ignoring letter case, and only for exact names; anything else
 * opens the error page. The fixture stops a test early when the file is missing, since every test
 * reads it.
 */
#include "editor/CompletionList.h"
#include "editor/ScriptHelp.h"
#include "platform/HelpViewer.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QListWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

// The reference that the build compiles into the program folder.
class ScriptReference : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path is printed so a missing build output is easy to see.
        ASSERT_TRUE(QFile::exists(help.helpFile())) << help.helpFile().toStdString();
    }
    ScriptHelp help{binDir() + QStringLiteral("reference.chm")};
};

TEST_F(ScriptReference, DefaultFileIsInTheProgramFolder)
{
    // Without an argument the help file is looked up under the name reference.chm.
    EXPECT_TRUE(ScriptHelp().helpFile().endsWith(QStringLiteral("/reference.chm")));
}

TEST_F(ScriptReference, ContentsListsEveryName)
{
    help.ShowContents();
    auto *viewer = help.viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->contentsTabShown());
    EXPECT_EQ(viewer->currentPage(), QStringLiteral("/index.html"));
    EXPECT_TRUE(viewer->pageText().contains(QStringLiteral("Scripting Language Reference")));
    EXPECT_TRUE(viewer->pageText().contains(QStringLiteral("JDRise(JDStart,Body,GeoLatitude,GeoLongitude)")));

    int leaves = 0;
    for (QTreeWidgetItemIterator it(viewer->contentsTree()); *it; ++it) {
        // Only items with both a parent and a grandparent that have no children are counted, which
        // leaves out the top node and the section nodes; the result must equal the number of
        // completion entries.
        if ((*it)->childCount() == 0 && (*it)->parent() && (*it)->parent()->parent())
            ++leaves;
    }
    EXPECT_EQ(leaves, completion::kEntryCount);
}

TEST_F(ScriptReference, IndexHoldsEveryName)
{
    help.ShowIndex();
    auto *viewer = help.viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->indexTabShown());
    EXPECT_EQ(viewer->indexList()->count(), completion::kEntryCount);
    EXPECT_FALSE(viewer->showsMessage());
}

TEST_F(ScriptReference, KeywordHelpShowsThePageOfTheName)
{
    // The lookup ignores letter case but needs the whole name; a partial, an unknown or an empty
    // name opens /error.html.
    struct Case {
        const char *keyword;
        const char *page;
    } cases[] = {
        {"JDRise", "/JDRise.html"},
        {"jdrise", "/JDRise.html"},  // the index ignores letter case
        {"dt", "/dt.html"},
        {"VarArrayCreate", "/VarArrayCreate.html"},
        {"NoSuchName", "/error.html"},
        {"JDRis", "/error.html"},   // no partial matches
        {"", "/error.html"},
    };
    for (const Case &c : cases) {
        help.ShowKeywordHelp(QString::fromLatin1(c.keyword));
        ASSERT_NE(help.viewer(), nullptr);
        EXPECT_EQ(help.viewer()->currentPage(), QString::fromLatin1(c.page)) << c.keyword;
    }
    help.ShowKeywordHelp(QStringLiteral("JDRise"));
    EXPECT_TRUE(help.viewer()->pageText().contains(QStringLiteral("JDRise(JDStart,Body,GeoLatitude,GeoLongitude)")));
    // A word that is not a completion name opens the error page, whose text is checked here.
    help.ShowKeywordHelp(QStringLiteral("Name"));
    EXPECT_TRUE(help.viewer()->pageText().contains(QStringLiteral("Keyword not found")));
}

TEST_F(ScriptReference, EveryNameHasItsPage)
{
    // Each entry opens a page named after it, and that page shows the entry's shown text.
    for (const auto &e : completion::entries()) {
        help.ShowKeywordHelp(completion::nameOf(e));
        EXPECT_EQ(help.viewer()->currentPage(), QLatin1Char('/') + completion::nameOf(e) + QStringLiteral(".html"));
        EXPECT_TRUE(help.viewer()->pageText().contains(completion::shownTextOf(e))) << e.name;
    }
}
