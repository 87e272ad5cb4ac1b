/*
 * Tests the script reference help against the compiled reference file. ScriptReference drives a
 * ScriptHelp on that file directly and checks the viewer's contents tree, keyword lookup and page
 * texts. ScriptHelpCommands starts the editor frame with the file and its reader program in its
 * program folder, then triggers the frame's help actions. Contents and pages are checked against
 * the completion entries and ReservedWords, so a name added there needs its page in the reference.
 * Each call that shows help is followed by asserting helpFileRead on the viewer before the page is
 * inspected.
 */
#include "../EditorFormsFixture.h"

#include "editor/colouring/SyntaxHighlighter.h"
#include "editor/completion/CompletionList.h"
#include "editor/help/ScriptHelp.h"
#include "help/archive/ChmArchive.h"
#include "help/viewer/HelpViewer.h"
#include "support/DamagedHelpFiles.h"
#include "support/HelpViewerWait.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QSet>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

// The reference that the build compiles into the program folder.
class ScriptReference : public ::testing::Test {
protected:
    // Failing here stops every test of the fixture when the build has not put the reference beside
    // the program.
    void SetUp() override { ASSERT_TRUE(QFile::exists(help.helpFile())) << help.helpFile().toStdString(); }
    ScriptHelp help{binDir() + QStringLiteral("reference.chm")};
};

TEST_F(ScriptReference, DefaultFileIsInTheProgramFolder)
{
    EXPECT_TRUE(ScriptHelp().helpFile().endsWith(QStringLiteral("/reference.chm")));
}

TEST_F(ScriptReference, ContentsListsEveryName)
{
    help.ShowContents();
    ASSERT_TRUE(helpFileRead(*help.viewer()));
    auto *viewer = help.viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->contentsTabShown());
    EXPECT_EQ(viewer->currentPage(), QStringLiteral("/index.html"));
    EXPECT_TRUE(viewer->pageText().contains(QStringLiteral("Scripting Language Reference")));
    EXPECT_TRUE(viewer->pageText().contains(QStringLiteral("JDRise(JDStart,Body,GeoLatitude,GeoLongitude)")));

    // The groups of the contents, each with its entries.
    QMap<QString, QStringList> groups;
    // Only items with a parent are collected, keyed by the parent's text, so group titles become
    // keys and entries keep the tree's order, which the list comparisons below depend on.
    for (QTreeWidgetItemIterator it(viewer->contentsTree()); *it; ++it) {
        if ((*it)->parent())
            groups[(*it)->parent()->text(0)] << (*it)->text(0);
    }
    QStringList functions, variables;
    // Entries with params count as functions and the rest as variables, in the order completion
    // gives them.
    for (const auto &e : completion::entries())
        (e.params ? functions : variables) << completion::nameOf(e);
    EXPECT_EQ(groups.value(QStringLiteral("Functions and Procedures")), functions);
    EXPECT_EQ(groups.value(QStringLiteral("Variables and Settings")), variables);
    QStringList words;
    for (std::string_view w : ReservedWords)
        words << QString::fromLatin1(w.data(), qsizetype(w.size()));
    EXPECT_EQ(groups.value(QStringLiteral("Reserved Words")), words);
    EXPECT_EQ(groups.value(QStringLiteral("The Language in the Editor")),
              (QStringList{"Comments", "Strings", "Numbers", "Description Header", "Reserved Words"}));
    EXPECT_EQ(groups.value(QStringLiteral("Running a Script")), QStringList{QStringLiteral("Errors and Their Lines")});

    // Every entry of the contents leads to a page of the file.
    for (QTreeWidgetItemIterator it(viewer->contentsTree()); *it; ++it) {
        // Emitting itemClicked stands for a click on each item, group titles included, and none
        // may leave the viewer showing its message.
        emit viewer->contentsTree()->itemClicked(*it, 0);
        EXPECT_FALSE(viewer->showsMessage()) << (*it)->text(0).toStdString();
    }
}

TEST_F(ScriptReference, PagesOnTheLanguageAsTheEditorKnowsIt)
{
    // Keywords that are not script names, such as key names and the comment sign, lead to pages
    // about the language; says is a fragment each page must contain.
    const struct {
        const char *keyword;
        const char *page;
        const char *says;
    } cases[] = {
        {"comments", "/comments.html", "begins with two slashes //"},
        {"//", "/comments.html", "runs to the end of the line"},
        {"strings", "/strings.html", "stands in double quotes"},
        {"numbers", "/numbers.html", "2.5e-3"},
        {"description header", "/header.html", "//*"},
        {"F9", "/running.html", "Ctrl+F9 runs the script without minimising"},
        {"Ctrl+F9", "/running.html", "minimize on run"},
        {"errors", "/errors.html", "[Moon.qvs] Line 12: the message text"},
        {"message pane", "/errors.html", "puts the caret on the reported line"},
        {"parameter list", "/functions.html", "no parameters"},
        {"variables and settings", "/variables.html", "used by its name alone"},
    };
    for (const auto &c : cases) {
        help.ShowKeywordHelp(QString::fromLatin1(c.keyword));
        ASSERT_TRUE(helpFileRead(*help.viewer()));
        EXPECT_EQ(help.viewer()->currentPage(), QString::fromLatin1(c.page)) << c.keyword;
        EXPECT_TRUE(help.viewer()->pageText().contains(QString::fromLatin1(c.says))) << c.keyword;
    }
}

TEST_F(ScriptReference, EachNameSaysWhatItsParameterListShows)
{
    // The wording follows the parameter list: four names in order, one name, an empty (), a list
    // that may grow, or no list at all.
    const struct {
        const char *name;
        const char *says;
    } cases[] = {
        {"JDRise", "Its parameter list shows 4 parameters, in this order: JDStart, Body, GeoLatitude, GeoLongitude."},
        {"abs", "Its parameter list shows one parameter, Arg."},
        {"Calculate", "Its parameter list () is empty: it takes no parameters."},
        {"Format", "further parameters of the same kind may follow"},
        {"dt", "It has no parameter list and is used by its name alone."},
    };
    for (const auto &c : cases) {
        help.ShowKeywordHelp(QString::fromLatin1(c.name));
        ASSERT_TRUE(helpFileRead(*help.viewer()));
        EXPECT_TRUE(help.viewer()->pageText().contains(QString::fromLatin1(c.says)))
            << c.name << ": " << help.viewer()->pageText().toStdString();
    }
    // Calculate, despite its empty list, must still be called a function or procedure.
    help.ShowKeywordHelp(QStringLiteral("Calculate"));
    ASSERT_TRUE(helpFileRead(*help.viewer()));
    EXPECT_TRUE(help.viewer()->pageText().contains(QStringLiteral("function or procedure")));
}

TEST_F(ScriptReference, KeywordHelpShowsThePageOfTheName)
{
    struct Case {
        const char *keyword;
        const char *page;
    } cases[] = {
        {"JDRise", "/JDRise.html"},
        {"jdrise", "/JDRise.html"}, // the index ignores letter case
        {"dt", "/dt.html"},
        {"VarArrayCreate", "/VarArrayCreate.html"},
        {"begin", "/reserved-begin.html"},
        {"BEGIN", "/reserved-begin.html"},
        {"xor", "/reserved-xor.html"},
        {"NoSuchName", "/error.html"},
        {"JDRis", "/error.html"}, // no partial matches
        {"", "/error.html"},
    };
    for (const Case &c : cases) {
        help.ShowKeywordHelp(QString::fromLatin1(c.keyword));
        ASSERT_TRUE(helpFileRead(*help.viewer()));
        ASSERT_NE(help.viewer(), nullptr);
        EXPECT_EQ(help.viewer()->currentPage(), QString::fromLatin1(c.page)) << c.keyword;
    }
    help.ShowKeywordHelp(QStringLiteral("JDRise"));
    ASSERT_TRUE(helpFileRead(*help.viewer()));
    EXPECT_TRUE(help.viewer()->pageText().contains(QStringLiteral("JDRise(JDStart,Body,GeoLatitude,GeoLongitude)")));
    // Name is looked up like any keyword and, matching no entry of the index, gives the page
    // saying it was not found.
    help.ShowKeywordHelp(QStringLiteral("Name"));
    ASSERT_TRUE(helpFileRead(*help.viewer()));
    EXPECT_TRUE(help.viewer()->pageText().contains(QStringLiteral("Keyword not found")));
}

TEST_F(ScriptReference, EveryReservedWordHasItsPage)
{
    for (std::string_view w : ReservedWords) {
        const QString word = QString::fromLatin1(w.data(), qsizetype(w.size()));
        help.ShowKeywordHelp(word);
        ASSERT_TRUE(helpFileRead(*help.viewer()));
        // The expected page is built from the word exactly as ReservedWords spells it.
        EXPECT_EQ(help.viewer()->currentPage(), QStringLiteral("/reserved-") + word + QStringLiteral(".html"));
        EXPECT_TRUE(help.viewer()->pageText().contains(QStringLiteral("A reserved word of the scripting language")));
        EXPECT_TRUE(help.viewer()->pageText().contains(QStringLiteral("Example"))) << w;
    }
}

TEST_F(ScriptReference, EveryNameHasItsPage)
{
    for (const auto &e : completion::entries()) {
        help.ShowKeywordHelp(completion::nameOf(e));
        ASSERT_TRUE(helpFileRead(*help.viewer()));
        // Each completion entry must lead to / plus its name plus .html and show its shownTextOf
        // text, which keeps the reference and the completion list in step.
        EXPECT_EQ(help.viewer()->currentPage(), QLatin1Char('/') + completion::nameOf(e) + QStringLiteral(".html"));
        EXPECT_TRUE(help.viewer()->pageText().contains(completion::shownTextOf(e))) << e.name;
    }
}

// The frame's help commands on the reference in its program folder.
class ScriptHelpCommands : public EditorFormsFixture {
protected:
    // Puts a copy of the reference and a symbolic link to the reader program into the frame's
    // program folder, so the frame's help commands find both there.
    void SetUp() override
    {
        EditorFormsFixture::SetUp();
        ASSERT_TRUE(QFile::copy(binDir() + QStringLiteral("reference.chm"), app + QStringLiteral("reference.chm")));
        const QString reader = QString::fromLatin1(help::kChmReaderProgram);
        ASSERT_TRUE(QFile::link(binDir() + reader, app + reader));
    }
    // The frame's help viewer, once it has made one.
    static help::HelpViewer *viewer()
    {
        // Returns the first HelpViewer among the top-level widgets; it is null until a help
        // command has made one.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<help::HelpViewer *>(w))
                return found;
        }
        return nullptr;
    }
};

TEST_F(ScriptHelpCommands, ContentsIndexAndKeywordOfTheWordAtTheCaret)
{
    TQVEditorForm &f = start();
    // With no editor window the keyword command is disabled, and triggering it anyway must not
    // make a viewer.
    EXPECT_FALSE(f.ActionList().ActKeyWordHelp->isEnabled());
    f.ActionList().ActKeyWordHelp->trigger(); // no editor window: nothing
    EXPECT_EQ(viewer(), nullptr);

    f.ActionList().ActScriptReference->trigger();
    ASSERT_TRUE(helpFileRead(*viewer()));
    ASSERT_NE(viewer(), nullptr);
    EXPECT_TRUE(viewer()->isVisible());
    EXPECT_TRUE(viewer()->contentsTabShown());
    EXPECT_EQ(viewer()->currentPage(), QStringLiteral("/index.html"));
    f.ActionList().ActScriptReferenceIndex->trigger();
    ASSERT_TRUE(helpFileRead(*viewer()));
    EXPECT_TRUE(viewer()->indexTabShown());

    ASSERT_TRUE(f.OpenFile(writeFile(
        QStringLiteral("k.qvs"), "x := Body.JDRise(jd, 1);\r\n\r\ny := 12;\r\nbegin\r\n  x := 1; if x > 0 then\r\n")));
    EXPECT_TRUE(f.ActionList().ActKeyWordHelp->isEnabled());
    struct Case {
        int column, line;
        const char *page;
    } cases[] = {
        {12, 0, "/JDRise.html"},        // on a letter of the word
        {10, 0, "/JDRise.html"},        // on its first letter, behind the full stop
        {16, 0, "/error.html"},         // just behind it
        {0, 1, "/error.html"},          // an empty line
        {5, 2, "/error.html"},          // on a number
        {1, 3, "/reserved-begin.html"}, // a reserved word
        {10, 4, "/reserved-if.html"},
    };
    for (const Case &c : cases) {
        // setCaret takes the column first, then the line.
        active()->Memo()->setCaret(c.column, c.line);
        f.ActionList().ActKeyWordHelp->trigger();
        ASSERT_TRUE(helpFileRead(*viewer()));
        EXPECT_EQ(viewer()->currentPage(), QString::fromLatin1(c.page)) << c.column << "," << c.line;
    }
    // The keyword command is also offered on the editor's popup menu.
    EXPECT_TRUE(active()->EditPopupMenu()->actions().contains(f.ActionList().ActKeyWordHelp));
}

TEST_F(ScriptHelpCommands, DamagedHelpFileShowsTheViewersMessageAndTheTextStays)
{
    // The sound bytes are read once, both to build the damaged copies and to restore the file at
    // the end.
    QFile sound(app + QStringLiteral("reference.chm"));
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    const QByteArray bytes = sound.readAll();
    sound.close();
    // Each case pairs a label with a damaged copy from damagedhelp, except garbage, which repeats
    // one byte over the sound file's length; every copy must be non-empty.
    const struct {
        const char *what;
        QByteArray damaged;
    } cases[] = {
        {"crash", damagedhelp::hugeBlockLength(bytes)},
        {"division by zero", damagedhelp::zeroBlockLength(bytes)},
        {"endless loop", damagedhelp::selfLinkedIndex(bytes)},
        {"garbage", QByteArray(bytes.size(), '\x5A')},
    };
    TQVEditorForm &f = start();
    ASSERT_TRUE(f.OpenFile(writeFile(QStringLiteral("k.qvs"), "x := Body.JDRise(jd, 1);\r\n")));
    active()->Memo()->setCaret(0, 0);
    active()->Memo()->setFocus();
    // Typing leaves the text modified and unsaved, so the end of the test can check that no
    // damaged file cost these edits.
    QTest::keyClicks(active()->Memo(), QStringLiteral("unsaved "));
    ASSERT_TRUE(active()->Memo()->isModifiedEx());
    const QByteArray text = active()->Memo()->textBytes();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.damaged.isEmpty());
        // The copy replaces the reference file, and the next commands must read it anew.
        writeFile(QStringLiteral("reference.chm"), c.damaged);
        f.ActionList().ActScriptReference->trigger();
        ASSERT_TRUE(helpFileRead(*viewer()));
        ASSERT_NE(viewer(), nullptr);
        EXPECT_TRUE(viewer()->showsMessage());
        EXPECT_TRUE(viewer()->pageText().contains(QStringLiteral("is no help file or is damaged")));
        // The index command runs on the damaged file too; only that the viewer finishes reading is
        // checked.
        f.ActionList().ActScriptReferenceIndex->trigger();
        ASSERT_TRUE(helpFileRead(*viewer()));
        // Typing unsaved and a space moved JDRise 8 columns right, to columns 18 to 23, so column
        // 20 is on its R.
        active()->Memo()->setCaret(20, 0); // on JDRise
        f.ActionList().ActKeyWordHelp->trigger();
        ASSERT_TRUE(helpFileRead(*viewer()));
        EXPECT_TRUE(viewer()->showsMessage());
        EXPECT_TRUE(viewer()->pageText().contains(QStringLiteral("is no help file or is damaged")));
    }
    // The editor goes on, its text unsaved as it was, and reads the help file once it is sound.
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(active()->Memo()->textBytes(), text);
    EXPECT_TRUE(active()->Memo()->isModifiedEx());
    // Restoring the sound bytes must let the next keyword command find JDRise, showing the file is
    // read again rather than the failure being kept.
    writeFile(QStringLiteral("reference.chm"), bytes);
    active()->Memo()->setCaret(20, 0);
    f.ActionList().ActKeyWordHelp->trigger();
    ASSERT_TRUE(helpFileRead(*viewer()));
    EXPECT_EQ(viewer()->currentPage(), QStringLiteral("/JDRise.html"));
}
