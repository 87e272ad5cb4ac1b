// Names that lead to no regular file: pipes, devices, a pipe swapped in after the name was
// looked at, another user's link in a shared folder. Each answer comes at once: the watchdog
// frees a reader caught on a pipe and fails the test instead of hanging it.
#include "../EditorFormsFixture.h"

#include "editor/templates/InsertTemplateDlgs.h"
#include "support/OddFiles.h"
#include "support/Watchdog.h"

#include <QPlainTextEdit>

#include <cstdio>
#include <optional>

using namespace std::chrono_literals;

namespace {

constexpr uid_t kOther = 65534; // nobody

// Before each test, the fixture creates a named pipe and a link to /dev/zero under the program
// folder, so every test can hand them to the editor.
class NotRegularFilesTest : public EditorFormsFixture {
protected:
    // The base setup runs first because app, the program folder, comes from it, and a failure to
    // make either odd file stops the test.
    void SetUp() override
    {
        EditorFormsFixture::SetUp();
        pipe = app + QStringLiteral("pipe.qvs");
        zero = app + QStringLiteral("zero.qvs");
        ASSERT_TRUE(makePipe(pipe));
        ASSERT_TRUE(makeLink(QStringLiteral("/dev/zero"), zero));
    }

    // The exact error text the editor shows for any path that is not a regular file.
    static QString notRegular(const QString &path)
    {
        return QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(path);
    }

    // Frees every reader caught on one of the test's pipes.
    void releasePipes() const
    {
        releasePipe(pipe);
        // The template path is released too, because the template cases turn t.tpl into a pipe.
        releasePipe(app + QStringLiteral("templates/t.tpl"));
    }

    QString pipe;
    QString zero;
};

// The pipe f.tpl, the link y.tpl to that pipe and the link z.tpl to /dev/zero are left out, while
// the link l.tpl to the regular a.tpl stays.
TEST_F(NotRegularFilesTest, TheTemplateListHoldsOnlyRegularFiles)
{
    writeFile("templates/a.tpl", "a");
    const QString dir = app + QStringLiteral("templates/");
    ASSERT_TRUE(makePipe(dir + "f.tpl"));
    ASSERT_TRUE(makeLink(QStringLiteral("f.tpl"), dir + "y.tpl"));
    ASSERT_TRUE(makeLink(QStringLiteral("/dev/zero"), dir + "z.tpl"));
    ASSERT_TRUE(makeLink(QStringLiteral("a.tpl"), dir + "l.tpl"));
    const platform::Result<QStringList> listing = listTemplates(dir);
    ASSERT_TRUE(listing);
    EXPECT_EQ(*listing, (QStringList{"a.tpl", "l.tpl"}));
}

// In the template cases the listed file is swapped while the dialog is open, after the list was
// built and before the file is read.
TEST_F(NotRegularFilesTest, InsertingAPipeOrADeviceShowsTheFileErrorAndLeavesTheText)
{
    const QString tpl = app + QStringLiteral("templates/t.tpl");
    TQVEditorForm &f = start();
    f.OpenFile(writeFile("a.qvs", "ab"));
    enum class Command { Template, FromFile };
    const struct Case {
        const char *what;
        Command command;
        QString path;
        QString replaceTemplateWith; // what the listed template becomes before it is read
    } cases[] = {
        {"a template that became a pipe", Command::Template, tpl, QStringLiteral("pipe")},
        {"a template that became a link to /dev/zero", Command::Template, tpl, QStringLiteral("/dev/zero")},
        {"a pipe", Command::FromFile, pipe, {}},
        {"/dev/zero", Command::FromFile, QStringLiteral("/dev/zero"), {}},
        {"a link to /dev/zero", Command::FromFile, zero, {}},
    };
    for (const Case &c : cases) {
        // Each round starts from a regular t.tpl, since a template round before it replaced the
        // file.
        QFile::remove(tpl);
        writeFile("templates/t.tpl", "template");
        dialogs.errors.clear();
        if (c.command == Command::Template) {
            // This handler runs while the template dialog is open, so the swap happens between
            // listing and reading.
            dialogs.dialogHandlers.push_back([&](QDialog &) {
                QFile::remove(tpl);
                EXPECT_TRUE(c.replaceTemplateWith == "pipe" ? makePipe(tpl) : makeLink(c.replaceTemplateWith, tpl));
                return int(QDialog::Accepted);
            });
        } else {
            dialogs.fileResults.push_back(ScriptedDialogs::accept(c.path));
        }
        // If the command blocks for ten seconds, the watchdog calls releasePipes, so the reader
        // returns and finish reports the wait.
        Watchdog watchdog(10s, [this] { releasePipes(); });
        if (c.command == Command::Template)
            f.ActionList().ActInsertTemplate->trigger();
        else
            f.ActionList().ActInsertFromFile->trigger();
        EXPECT_TRUE(watchdog.finish()) << c.what << " was waited for";
        // The error names the chosen path, which for the template cases is the template's full
        // path.
        EXPECT_EQ(dialogs.errors, QStringList{notRegular(c.path)}) << c.what;
        // The text and the modified flag must be unchanged after every failure.
        EXPECT_EQ(active()->Memo()->textBytes(), QByteArray("ab")) << c.what;
        EXPECT_FALSE(active()->Memo()->isModifiedEx()) << c.what;
    }
}

TEST_F(NotRegularFilesTest, OpeningAPipeOrADeviceShowsTheFileErrorAndOpensNoWindow)
{
    // Each path is tried from the command line at start, then through File Open and a drop in the
    // same frame.
    for (const QString &path : {pipe, zero}) {
        const std::string name = path.toStdString();
        {
            dialogs.errors.clear();
            Watchdog watchdog(20s, [this] { releasePipes(); });
            // The path is given on the command line, so start itself must report the error without
            // waiting.
            start({path});
            EXPECT_TRUE(watchdog.finish()) << name << " on the command line was waited for";
            EXPECT_EQ(dialogs.errors, QStringList{notRegular(path)}) << name;
            EXPECT_TRUE(windows().isEmpty()) << name;
        }
        {
            dialogs.errors.clear();
            dialogs.fileResults.push_back(ScriptedDialogs::accept(path));
            Watchdog watchdog(10s, [this] { releasePipes(); });
            frame->ActionList().ActFileOpen->trigger();
            drop({path});
            EXPECT_TRUE(watchdog.finish()) << name << " opened or dropped was waited for";
            // Open and drop each report once, two errors in all.
            EXPECT_EQ(dialogs.errors, (QStringList{notRegular(path), notRegular(path)})) << name;
            EXPECT_TRUE(windows().isEmpty()) << name;
            // A failed open adds nothing to the list of recent files.
            EXPECT_TRUE(frame->LastUsedFiles().isEmpty()) << name;
        }
        // The frame is reset so that the next path starts again from the command line.
        frame.reset();
    }
}

// Another user keeps turning the name into a pipe and back: each load either reads the file
// or says it is not one, and none waits.
TEST_F(NotRegularFilesTest, APipeSwappedInAfterTheNameWasLookedAtIsNeverWaitedFor)
{
    TQVEditorForm &f = start();
    // LoadFile is called on a window from File New, so it is the load alone that meets the swapped
    // name.
    f.ActionList().ActFileNew->trigger();
    TMDIChild *child = active();
    const QString path = app + QStringLiteral("shared.qvs");
    SwappingPipe swapping(path, "x\r\n");
    ASSERT_TRUE(swapping.ready());
    Watchdog watchdog(20s, [&] { releasePipe(swapping.pipePath()); });
    int loaded = 0;
    // Up to 400 loads, stopping early once the watchdog has fired so that a hang does not repeat.
    for (int i = 0; i < 400 && !watchdog.expired(); ++i) {
        dialogs.errors.clear();
        if (child->LoadFile(path)) {
            ++loaded;
            // A load that met the regular file shows "x", because its final break is not part of
            // the editor text.
            EXPECT_EQ(child->Memo()->textBytes(), QByteArray("x"));
            EXPECT_TRUE(dialogs.errors.isEmpty());
        } else {
            EXPECT_EQ(dialogs.errors, QStringList{notRegular(path)});
        }
    }
    EXPECT_TRUE(watchdog.finish()) << "a load waited for the pipe";
    // At least one load must have read the file, or the loop never met the regular case.
    EXPECT_GT(loaded, 0);
}

TEST_F(NotRegularFilesTest, AReportForARunWhoseHandOverFileIsAPipeIsDropped)
{
    TQVEditorForm &f = start();
    // The pipe takes the name of the hand-over file for the run that the report below describes.
    ASSERT_TRUE(makePipe(app + QStringLiteral("temp/tmp~~00007.qvs")));
    Watchdog watchdog(10s, [&] { releasePipe(app + QStringLiteral("temp/tmp~~00007.qvs")); });
    postErrorReport({"Torvane Orbitarum Error Message", "7", "3", "Unknown identifier"});
    EXPECT_TRUE(watchdog.finish()) << "the hand-over file was waited for";
    // The report is dropped whole: no message in the list and no dialog.
    EXPECT_TRUE(f.MsgListBox()->toPlainText().isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// As the kernel's protected_symlinks rule has it, whether the kernel keeps it or not. Making
// another user's link needs root.
TEST_F(NotRegularFilesTest, AnotherUsersLinkInAStickyFolderIsNotFollowed)
{
    // Giving a link to another user needs root, so the test skips otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "making another user's link needs root";
    const QString notes = writeFile("notes.qvs", "private");
    const QString shared = app + QStringLiteral("tmp");
    ASSERT_TRUE(QDir().mkpath(shared));
    // Mode 01777 makes the folder writable by all and sticky, the case that protected_symlinks
    // covers.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString link = shared + QStringLiteral("/report.qvs");
    ASSERT_TRUE(makeLink(notes, link));
    // lchown gives the link itself, not its target, to kOther, and gid_t(-1) leaves its group as
    // it was.
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kOther, gid_t(-1)), 0);
    // Both opening the link and inserting from it must fail with this error instead of reading the
    // target.
    const QString refused = QStringLiteral("Cannot open file \"%1\". Permission denied").arg(link);

    TQVEditorForm &f = start();
    dialogs.fileResults.push_back(ScriptedDialogs::accept(link));
    f.ActionList().ActFileOpen->trigger();
    EXPECT_EQ(dialogs.errors, QStringList{refused});
    EXPECT_TRUE(windows().isEmpty());

    f.OpenFile(writeFile("a.qvs", "ab"));
    dialogs.errors.clear();
    dialogs.fileResults.push_back(ScriptedDialogs::accept(link));
    f.ActionList().ActInsertFromFile->trigger();
    EXPECT_EQ(dialogs.errors, QStringList{refused});
    // The window's text is untouched by the refused insert.
    EXPECT_EQ(active()->Memo()->textBytes(), QByteArray("ab"));
}

} // namespace
