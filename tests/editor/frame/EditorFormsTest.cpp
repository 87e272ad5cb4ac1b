/*
 * These tests drive the editor's MDI frame through EditorFormsFixture. start() builds a frame,
 * optionally from command-line pieces, and each test then works it through its actions, OpenFile,
 * drops, posted messages and the dialogs object. That object supplies queued file results, answers
 * and handlers, and it records file requests, questions, messages and errors for later checks.
 * Many tests seed qvse.ini before start(), then call exitEditor() so that the frame writes the
 * file back, and read the result with platform::IniFile. windows() lists the open children with
 * the most recently active first, and active() is the one in front.
 */
#include "../EditorFormsFixture.h"

#include "editor/settings/EditorIni.h"
#include "platform/CommandLine.h"
#include "platform/MessageLayer.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QtTest/QTest>

#include <fcntl.h>
#include <unistd.h>

using widgets::Answer;

namespace {

// The frame shows this text once for each file it refuses because the window limit is reached. The
// drop test at 518 expects it four times.
const QString kLimitMessage = QStringLiteral("The maximal number of editor windows was reached.");

// Turns a menu's or a bar's actions into their texts, with "-" for each separator. A whole layout
// can then be compared as one QStringList.
QStringList captions(const QList<QAction *> &actions)
{
    QStringList list;
    for (QAction *a : actions)
        list << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

} // namespace

using EditorFormsTest = EditorFormsFixture;

TEST_F(EditorFormsTest, StartsWithDocumentActionsOffAndFoldersMade)
{
    TQVEditorForm &f = start();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Torvane Orbitarum Script Editor"));
    EXPECT_EQ(f.AppDir(), app);
    // start() creates the temp and templates folders under app and makes app the current folder.
    // currentPath() has no trailing slash, so one is added before comparing.
    EXPECT_TRUE(QDir(app + "temp").exists());
    EXPECT_TRUE(QDir(app + "templates").exists());
    EXPECT_EQ(QDir::currentPath() + "/", app);
    // With no qvse.ini present, the frame reads and names qvse1280.ini. The test at 697 shows the
    // name becoming qvse.ini once an exit has written that file.
    EXPECT_EQ(f.IniFileName(), app + "qvse1280.ini");
    // Twelve actions depend on an open document. With no window open, all of them start disabled.
    EXPECT_EQ(f.documentActions().size(), 12);
    for (QAction *a : f.documentActions())
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_FALSE(f.ActionList().ActFileClose->isEnabled());
    EXPECT_FALSE(f.ActionList().ActEditUndo->isEnabled());
    EXPECT_FALSE(f.ActionList().ActRizoviVedivev->isEnabled()); // no qvsc in the folder
    // The refresh timer is already armed at start, as a 3000 ms single shot.
    EXPECT_TRUE(f.RefreshTimer()->isActive());
    EXPECT_TRUE(f.RefreshTimer()->isSingleShot());
    EXPECT_EQ(f.RefreshTimer()->interval(), 3000);
    // Both starters take their programs from the program folder.
    EXPECT_EQ(f.LMDSCStarter().command(), app + "qvsc");
    EXPECT_EQ(f.LMDQVStarter().command(), app + "qv");
    EXPECT_EQ(f.MsgListBox()->height(), 53);
}

// A settings write killed before its rename left its new file beside qvse.ini.
TEST_F(EditorFormsTest, StartRemovesWhatKilledSettingsWritesLeft)
{
    // qvse.ini holds the real settings. The two files with the extra suffix are what a write
    // killed before its rename leaves behind. Start removes only the one beside qvse.ini, keeps
    // the qvsc one, and still reads MinimizeOnRun=1 from qvse.ini.
    writeFile("qvse.ini", "[Editor Options]\r\nMinimizeOnRun=1\r\n");
    writeFile("qvse.ini.KqzRtw", "[Settings]\r\n");
    writeFile("qvsc.ini.KqzRtw", "[Settings]\r\n");
    TQVEditorForm &f = start();
    EXPECT_FALSE(QFileInfo::exists(app + "qvse.ini.KqzRtw"));
    EXPECT_TRUE(QFileInfo::exists(app + "qvsc.ini.KqzRtw"));
    EXPECT_TRUE(f.MinimizeOnRun());
}

// A name that is not UTF-8 names no file the editor can open: as a missing file, nothing.
TEST_F(EditorFormsTest, CommandLineNameThatIsNotUtf8OpensNothing)
{
    // A lone 0xE9 byte is not valid UTF-8, so the name is built as raw bytes and the file is made
    // with POSIX open. O_EXCL makes creation fail if the name already exists, and the ASSERT then
    // stops the test.
    const QByteArray raw = QFile::encodeName(app) + "caf\xE9.qvs";
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x\r\n", 3), 3);
    ::close(fd);
    // programArguments turns the C-style argv into the list that start() takes. The raw name opens
    // no window, and it raises no error dialog either.
    const char *argv[] = {"qvse", raw.constData()};
    start(platform::programArguments(2, argv));
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(EditorFormsTest, RizoviVedivevFollowsTheExplorerFileAtStart)
{
    // A plain file named qvsc in the program folder enables the action at start. At 227, a folder
    // of that name does not.
    writeFile("qvsc", "#!/bin/sh\n");
    EXPECT_TRUE(start().ActionList().ActRizoviVedivev->isEnabled());
}

TEST_F(EditorFormsTest, RizoviVedivevStaysOffForAFolderNamedLikeTheExplorer)
{
    QDir().mkpath(app + "qvsc");
    EXPECT_FALSE(start().ActionList().ActRizoviVedivev->isEnabled());
}

TEST_F(EditorFormsTest, MenusToolBarAndShortcutsAsDesigned)
{
    TQVEditorForm &f = start();
    EXPECT_EQ(captions(f.menuBar()->actions()), QStringList({"&File", "&Edit", "&Script", "&Window", "&Help"}));
    EXPECT_EQ(captions(f.Menus().MIFile->actions()),
              QStringList({"&New", "&Open", "&Reopen", "Insert From &File", "-", "Send To Torvane Website", "-",
                           "&Close", "Close All", "-", "&Save", "Save &As...", "-", "&Print...", "-",
                           "&Editor Settings", "-", "E&xit"}));
    EXPECT_EQ(captions(f.Menus().MIEdit->actions()), QStringList({"&Undo", "Cu&t", "&Copy", "&Paste"}));
    EXPECT_EQ(captions(f.Menus().MIScript->actions()),
              QStringList(
                  {"Run script", "Terminate Script", "-", "Insert/Edit Script Description...", "-", "Rizovi Vedivev"}));
    EXPECT_EQ(captions(f.Menus().MIHelp->actions()),
              QStringList({"Scripting Language &Reference", "Scripting Language Reference &Index", "-", "&Keyword Help",
                           "-", "&About"}));
    // The tool bar is checked position by position. A nullptr in expected stands for a separator,
    // so double separators must appear exactly where listed.
    QList<QAction *> tools = f.ToolBar()->actions();
    QList<QAction *> expected = {f.ActionList().ActFileNew,
                                 f.ActionList().ActFileOpen,
                                 f.ActionList().ActFileSave,
                                 nullptr,
                                 nullptr,
                                 f.ActionList().WindowCascade1,
                                 f.ActionList().WindowTileHorizontal1,
                                 f.ActionList().WindowTileVertical1,
                                 nullptr,
                                 nullptr,
                                 f.ActionList().ActEditorSettings,
                                 nullptr,
                                 f.ActionList().ActRunScript,
                                 nullptr,
                                 f.ActionList().ActRizoviVedivev,
                                 f.ActionList().ActInternet,
                                 f.ActionList().ActScriptReference,
                                 f.ActionList().ActFileExit};
    // The sizes are compared first, with a fatal assertion, so that the index loop never reads
    // past either list.
    ASSERT_EQ(tools.size(), expected.size());
    for (qsizetype i = 0; i < tools.size(); ++i) {
        if (expected[i])
            EXPECT_EQ(tools[i], expected[i]) << i;
        else
            EXPECT_TRUE(tools[i]->isSeparator()) << i;
    }
    EXPECT_EQ(f.ActionList().ActRunScript->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(f.ActionList().ActRunScript2->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F9));
    EXPECT_EQ(f.ActionList().ActTerminateScript->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F2));
    EXPECT_EQ(f.ActionList().ActRizoviVedivev->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_EQ(f.ActionList().ActEditorSettings->shortcut(), QKeySequence(Qt::Key_F10));
    EXPECT_EQ(f.ActionList().ActFileSaveAs->toolTip(), QStringLiteral("Save As"));
    EXPECT_EQ(f.ActionList().ActRunScript->toolTip(), QStringLiteral("Run"));
}

TEST_F(EditorFormsTest, ChildEditMenuTakesThePlaceOfTheFramesWhileAWindowIsOpen)
{
    TQVEditorForm &f = start();
    f.ActionList().ActFileNew->trigger();
    TMDIChild *child = active();
    ASSERT_NE(child, nullptr);
    QList<QAction *> bar = f.menuBar()->actions();
    ASSERT_EQ(bar.size(), 5);
    // While a child is open, the bar still has five menus, and the child's Edit menu sits at index
    // 1, the slot the frame's Edit menu holds otherwise.
    EXPECT_EQ(bar[1], child->MIEdit()->menuAction());
    EXPECT_EQ(captions(child->MIEdit()->actions()),
              QStringList({"&Undo", "-", "Cu&t", "&Copy", "&Paste", "Select &All", "-", "Insert &Template", "-",
                           "&Find...", "F&ind Again", "&Replace...", "-", "&Indent Block", "&Unindent Block"}));
    EXPECT_EQ(captions(child->EditPopupMenu()->actions()), QStringList({"&Close",
                                                                        "-",
                                                                        "&Keyword Help",
                                                                        "-",
                                                                        "&Undo",
                                                                        "-",
                                                                        "Cu&t",
                                                                        "&Copy",
                                                                        "&Paste",
                                                                        "Select &All",
                                                                        "-",
                                                                        "Insert &Template",
                                                                        "-",
                                                                        "&Indent Block",
                                                                        "&Unindent Block",
                                                                        "-",
                                                                        "&Find...",
                                                                        "F&ind Again",
                                                                        "&Replace...",
                                                                        "-",
                                                                        "Set &Bookmark",
                                                                        "&Go to Bookmark"}));
    // close() alone leaves the child object alive. processEvents handles the close, and the
    // DeferredDelete flush destroys the child, after which the frame's own Edit menu is back at
    // index 1.
    child->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bar = f.menuBar()->actions();
    ASSERT_EQ(bar.size(), 5);
    EXPECT_EQ(bar[1], f.Menus().MIEdit->menuAction());
}

TEST_F(EditorFormsTest, DocumentActionsFollowTheOpenWindows)
{
    TQVEditorForm &f = start();
    f.ActionList().ActFileNew->trigger();
    f.ActionList().ActFileNew->trigger();
    for (QAction *a : f.documentActions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(f.ActionList().ActFileClose->isEnabled());
    // With two windows, closing one leaves every document action enabled. Only closing the last
    // window disables them, along with Close.
    windows().first()->close();
    for (QAction *a : f.documentActions())
        EXPECT_TRUE(a->isEnabled());
    windows().first()->close();
    for (QAction *a : f.documentActions())
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_FALSE(f.ActionList().ActFileClose->isEnabled());
}

TEST_F(EditorFormsTest, ReopensLastOpenedFilesWithTheActiveWindowLast)
{
    const QString a = writeFile("scripts/A.qvs", "a\r\n");
    const QString b = writeFile("scripts/B.qvs", "b\r\n");
    TQVEditorForm &f = start();
    f.ActionList().ActFileNew->trigger();
    f.OpenFile(a);
    f.OpenFile(b);
    // The windows are listed with the most recent first: B, then A, then the unnamed window
    // created first.
    ASSERT_EQ(windowPaths(), QStringList({b, a, app + "unnamed.qvs"}));
    // Exit stores only named windows, so Count is 2, and File0 is the window that was active, B.
    ASSERT_TRUE(exitEditor());

    platform::IniFile ini(app + "qvse.ini");
    EXPECT_EQ(ini.readInteger("LastOpenedFiles", "Count", -1), 2);
    EXPECT_EQ(ini.readString("LastOpenedFiles", "File0", ""), b);
    EXPECT_EQ(ini.readString("LastOpenedFiles", "File1", ""), a);

    // The stored list is reopened from its last entry to its first. A opens first and takes
    // EditorID 0; B opens last, takes ID 1 and ends up active. Reopened files are not added to the
    // recent files.
    start();
    EXPECT_EQ(windowPaths(), QStringList({b, a}));
    EXPECT_EQ(active()->filePath(), b);
    EXPECT_EQ(active()->EditorID(), 1); // A opened first, as 0
    EXPECT_TRUE(frame->LastUsedFiles().isEmpty());
}

TEST_F(EditorFormsTest, CommandLineFileAlreadyReopenedIsBroughtForward)
{
    const QString a = writeFile("A.qvs", "a\r\n");
    const QString b = writeFile("B B.qvs", "b\r\n");
    {
        platform::IniFile ini(app + "qvse.ini");
        ASSERT_TRUE(ini.writeInteger("LastOpenedFiles", "Count", 2));
        ASSERT_TRUE(ini.writeString("LastOpenedFiles", "File0", a));
        ASSERT_TRUE(ini.writeString("LastOpenedFiles", "File1", b));
    }
    // A bare name is taken in the program folder; pieces are joined with one blank.
    start({"  B", "B.qvs "});
    EXPECT_EQ(windowPaths(), QStringList({b, a}));
}

TEST_F(EditorFormsTest, MissingEntriesAndCountsAreSkippedQuietly)
{
    const QString a = writeFile("A.qvs", "a");
    {
        platform::IniFile ini(app + "qvse.ini");
        // Count says 3, but File1 is absent and File2 names a file that does not exist. The list
        // keeps three entries with "" for the absent key, only A opens, and the missing file
        // causes no message.
        ASSERT_TRUE(ini.writeInteger("LastOpenedFiles", "Count", 3));
        ASSERT_TRUE(ini.writeString("LastOpenedFiles", "File0", a));
        ASSERT_TRUE(ini.writeString("LastOpenedFiles", "File2", app + "gone.qvs"));
        // A negative Count gives an empty list rather than an error.
        ASSERT_TRUE(ini.writeInteger("LastUsedFiles", "Count", -5));
    }
    start();
    EXPECT_EQ(frame->LastOpenedFiles(), QStringList({a, "", app + "gone.qvs"}));
    EXPECT_TRUE(frame->LastUsedFiles().isEmpty());
    EXPECT_EQ(windowPaths(), QStringList({a}));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(EditorFormsTest, StoredListsHaveNoUpperLimit)
{
    {
        platform::IniFile ini(app + "qvse.ini");
        // 150 recent files, well above any small menu size, are all loaded and kept.
        ASSERT_TRUE(ini.writeInteger("LastUsedFiles", "Count", 150));
        for (int i = 0; i < 150; ++i)
            ASSERT_TRUE(
                ini.writeString("LastUsedFiles", QStringLiteral("File%1").arg(i), QStringLiteral("/x/f%1.qvs").arg(i)));
    }
    // A huge Count with few keys: every index up to it is an entry, most of them empty. A
    // key is found as a single read finds it: letter case ignored, the first of two equal
    // names, no other spelling of the number.
    QFile file(app + "qvse.ini");
    // This raw text appends a [LastOpenedFiles] section. " file500000 = " shows that blanks and
    // letter case around a key are ignored. FILE7 before File7 shows that the first of two equal
    // names wins. File012 does not count as index 12, and File1000000, File and File-1 fall
    // outside 0 to Count-1.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("[LastOpenedFiles]\r\nCount=1000000\r\nFile0=/x/first.qvs\r\n file500000 = /x/middle.qvs\r\n"
               "File999999=/x/last.qvs\r\nFILE7=/x/seven.qvs\r\nFile7=/x/again.qvs\r\nFile012=/x/twelve.qvs\r\n"
               "File1000000=/x/beyond.qvs\r\nFile=/x/none.qvs\r\nFile-1=/x/minus.qvs\r\n");
    file.close();
    start();
    ASSERT_EQ(frame->LastUsedFiles().size(), 150);
    EXPECT_EQ(frame->LastUsedFiles().last(), QStringLiteral("/x/f149.qvs"));
    ASSERT_EQ(frame->LastOpenedFiles().size(), 1000000);
    EXPECT_EQ(frame->LastOpenedFiles()[0], QStringLiteral("/x/first.qvs"));
    EXPECT_EQ(frame->LastOpenedFiles()[1], QString());
    EXPECT_EQ(frame->LastOpenedFiles()[500000], QStringLiteral("/x/middle.qvs"));
    EXPECT_EQ(frame->LastOpenedFiles()[999999], QStringLiteral("/x/last.qvs"));
    EXPECT_EQ(frame->LastOpenedFiles()[7], QStringLiteral("/x/seven.qvs"));
    EXPECT_EQ(frame->LastOpenedFiles()[12], QString());
    // Only four keys land: File0, FILE7, file500000 and File999999. Every other index holds an
    // empty string, hence 1000000 - 4 empty entries.
    EXPECT_EQ(frame->LastOpenedFiles().count(QString()), 1000000 - 4);
    // None of these paths gives a window.
    EXPECT_TRUE(windows().isEmpty());

    // All 150 recent files are written back.
    ASSERT_TRUE(exitEditor());
    const platform::IniFile ini(app + "qvse.ini");
    EXPECT_EQ(ini.readInteger("LastUsedFiles", "Count", 0), 150);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(ini.readString("LastUsedFiles", QStringLiteral("File%1").arg(i), {}),
                  QStringLiteral("/x/f%1.qvs").arg(i));
    // At exit the stored open files come from the open windows, not from the loaded list. No
    // window is open, so Count is 0.
    EXPECT_EQ(ini.readInteger("LastOpenedFiles", "Count", -1), 0);
}

TEST_F(EditorFormsTest, ADamagedHugeCountLoadsAMillionEntriesInsteadOfEndingTheProgram)
{
    // Count is the largest 32-bit int. The list is capped at 1000000 entries, so File999999 is the
    // last entry kept and File1000000 is dropped.
    writeFile("qvse.ini", "[LastOpenedFiles]\r\nCount=2147483647\r\nFile0=/x/first.qvs\r\nFile999999=/x/last.qvs\r\n"
                          "File1000000=/x/beyond.qvs\r\n");
    start();
    ASSERT_EQ(frame->LastOpenedFiles().size(), 1000000);
    EXPECT_EQ(frame->LastOpenedFiles().first(), QStringLiteral("/x/first.qvs"));
    EXPECT_EQ(frame->LastOpenedFiles().last(), QStringLiteral("/x/last.qvs"));
}

TEST_F(EditorFormsTest, PathSearchIsExactAndCaseSensitive)
{
    const QString lower = writeFile("s/a.qvs", "lower");
    const QString upper = app + "s/A.qvs";
    TQVEditorForm &f = start();
    f.OpenFile(lower);
    // Opening the same path twice brings the existing window forward instead of adding a second
    // one.
    f.OpenFile(lower);
    EXPECT_EQ(windows().size(), 1);
    // The upper-case name is a different path on a case-sensitive file system, and the file does
    // not exist, so a second window opens.
    f.OpenFile(upper);
    EXPECT_EQ(windows().size(), 2);
    // The doubled slash is not normalized before the search, so this path matches no open window
    // and a third window opens.
    f.OpenFile(app + "s//a.qvs");
    EXPECT_EQ(windows().size(), 3);
    f.OpenFile(lower);
    EXPECT_EQ(windows().size(), 3);
    EXPECT_EQ(active()->filePath(), lower);
}

TEST_F(EditorFormsTest, UnnamedWindowRules)
{
    TQVEditorForm &f = start();
    f.ActionList().ActFileNew->trigger();
    f.ActionList().ActFileNew->trigger();
    ASSERT_EQ(windows().size(), 2);
    TMDIChild *second = active();
    // A new window is named unnamed.qvs, placed in the program folder, and given the next
    // EditorID, 1 for the second one.
    EXPECT_EQ(second->FileName(), QStringLiteral("unnamed.qvs"));
    EXPECT_EQ(second->FileDir(), app);
    EXPECT_EQ(second->windowTitle(), QStringLiteral("unnamed.qvs"));
    EXPECT_EQ(second->EditorID(), 1);

    // The full path finds the open unnamed window; the bare name is never looked for.
    bringToFront(windows().last());
    f.OpenFile(app + "unnamed.qvs");
    EXPECT_EQ(windows().size(), 2);
    // Both open windows have the path app + "unnamed.qvs", so the full path at 478 matches one of
    // them. The bare name matches none and adds a third window, and the missing file at 482 adds a
    // fourth, which is named unnamed.qvs and starts unmodified.
    f.OpenFile("unnamed.qvs");
    EXPECT_EQ(windows().size(), 3);
    f.OpenFile(app + "missing.qvs");
    EXPECT_EQ(windows().size(), 4);
    EXPECT_EQ(active()->FileName(), QStringLiteral("unnamed.qvs"));
    EXPECT_FALSE(active()->Memo()->isModifiedEx());

    // Save of an unnamed window asks for a name; cancelled, it changes nothing but still
    // starts the refresh notice.
    f.RefreshTimer()->stop();
    dialogs.fileResults.push_back(ScriptedDialogs::cancel());
    EXPECT_FALSE(active()->Save());
    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    // The name request starts in the window's own folder, suggests unnamed.qvs, asks before
    // overwriting an existing file, and adds qvs when no extension is typed.
    EXPECT_EQ(dialogs.fileRequests[0].directory, app);
    EXPECT_EQ(dialogs.fileRequests[0].fileName, QStringLiteral("unnamed.qvs"));
    EXPECT_TRUE(dialogs.fileRequests[0].confirmOverwrite);
    EXPECT_EQ(dialogs.fileRequests[0].defaultSuffix, QStringLiteral("qvs"));
    EXPECT_TRUE(f.RefreshTimer()->isActive());
    EXPECT_EQ(active()->FileName(), QStringLiteral("unnamed.qvs"));
}

TEST_F(EditorFormsTest, AFileNamedUnnamedCountsAsUnnamed)
{
    // A real file named unnamed.qvs in sub/ is handled like a new window. Save asks for a name,
    // starting in sub/, and the exit at 514 leaves it out of the open files.
    const QString path = writeFile("sub/unnamed.qvs", "x\r\n");
    TQVEditorForm &f = start();
    f.OpenFile(path);
    TMDIChild *child = active();
    EXPECT_EQ(child->FileDir(), app + "sub/");
    dialogs.fileResults.push_back(ScriptedDialogs::cancel());
    child->Save();
    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    EXPECT_EQ(dialogs.fileRequests[0].directory, app + "sub/");
    EXPECT_EQ(dialogs.fileRequests[0].fileName, QStringLiteral("unnamed.qvs"));
    // Left out of the open files at exit.
    ASSERT_TRUE(exitEditor());
    EXPECT_EQ(platform::IniFile(app + "qvse.ini").readInteger("LastOpenedFiles", "Count", -1), 0);
}

TEST_F(EditorFormsTest, TwentyDroppedScriptsStopAtSixteenWindows)
{
    QStringList paths;
    for (int i = 0; i < 20; ++i)
        paths << writeFile(QStringLiteral("drop/s%1.qvs").arg(i), "x");
    TQVEditorForm &f = start();
    // Of 20 dropped files, 16 open, and each of the other four shows the limit message.
    // NextEditorID is 16 because IDs 0 to 15 were used. Dropped files are not added to the recent
    // files.
    drop(paths);
    EXPECT_EQ(windows().size(), 16);
    EXPECT_EQ(dialogs.messages, QStringList(4, kLimitMessage));
    EXPECT_EQ(f.NextEditorID(), 16);
    EXPECT_TRUE(f.LastUsedFiles().isEmpty());
}

TEST_F(EditorFormsTest, DroppedFilesNeedTheExactExtension)
{
    const QString sun = writeFile("sun.qvs", "");
    const QString moon = writeFile("moon.tpl", "");
    start();
    // Only the exact lower-case extensions .qvs and .tpl open; STAR.QVS, notes.txt and the name
    // without an extension are skipped. Moon, dropped later, ends up in front.
    drop({sun, moon, writeFile("notes.txt", ""), writeFile("STAR.QVS", ""), app + "noext"});
    EXPECT_EQ(windowPaths(), QStringList({moon, sun}));
}

TEST_F(EditorFormsTest, OpenKeepsFilterAndFolderAndRecordsTheFile)
{
    const QString a = writeFile("lib/a.qvs", "a");
    TQVEditorForm &f = start();
    // accept(a, 2) returns the chosen path together with filter index 2. The first request starts
    // in app with filter 0, and the filter list and default suffix are checked as well.
    dialogs.fileResults.push_back(ScriptedDialogs::accept(a, 2));
    f.ActionList().ActFileOpen->trigger();
    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    const widgets::FileDialogRequest &first = dialogs.fileRequests[0];
    EXPECT_EQ(first.directory, app);
    EXPECT_EQ(first.filterIndex, 0);
    EXPECT_EQ(first.filters,
              QStringList({"Script Files (*.qvs)", "Template Files (*.tpl)", "Text Files (*.txt)", "All Files (*.*)"}));
    EXPECT_EQ(first.defaultSuffix, QStringLiteral("qvs"));
    EXPECT_EQ(windowPaths(), QStringList({a}));
    EXPECT_EQ(f.LastUsedFiles(), QStringList({a}));
    // InitialDir ends with a slash, while currentPath() has none.
    EXPECT_EQ(f.InitialDir(), app + "lib/");
    EXPECT_EQ(QDir::currentPath(), app + "lib");

    // The second Open dialog starts in the folder and with the filter that the first one returned.
    dialogs.fileResults.push_back(ScriptedDialogs::cancel());
    f.ActionList().ActFileOpen->trigger();
    EXPECT_EQ(dialogs.fileRequests[1].directory, app + "lib/");
    EXPECT_EQ(dialogs.fileRequests[1].filterIndex, 2);
}

TEST_F(EditorFormsTest, RecentFilesReadAsStoredAndShrinkByOne)
{
    // The folders exist: the Open dialog's folder is read from the file, and Save As, which
    // adds to the recent files without moving that folder, writes into them.
    const QString r = app + "r/";
    const QString upper = app + "R/";
    ASSERT_TRUE(QDir().mkpath(r));
    ASSERT_TRUE(QDir().mkpath(upper));
    {
        platform::IniFile ini(app + "qvse.ini");
        ASSERT_TRUE(ini.writeString("Settings", "InitialDir", r));
        // Twelve recent files, f0 to f11, all stored in r/.
        ASSERT_TRUE(ini.writeInteger("LastUsedFiles", "Count", 12));
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(ini.writeString("LastUsedFiles", QStringLiteral("File%1").arg(i),
                                        r + QStringLiteral("f%1.qvs").arg(i)));
    }
    TQVEditorForm &f = start();
    ASSERT_EQ(f.LastUsedFiles().size(), 12);
    f.ActionList().ActFileNew->trigger();
    // A fatal ASSERT inside the lambda returns only from the lambda, so a missing file is reported
    // but the test goes on.
    const auto saveAs = [&](const QString &path) {
        dialogs.fileResults.push_back(ScriptedDialogs::accept(path));
        f.ActionList().ActFileSaveAs->trigger();
        ASSERT_TRUE(QFile::exists(path));
    };
    saveAs(r + "new.qvs");
    // After one Save As, the list still holds 12 entries and f7.qvs is no longer among them.
    EXPECT_EQ(f.LastUsedFiles().size(), 12);
    EXPECT_FALSE(f.LastUsedFiles().contains(r + "f7.qvs"));
    saveAs(upper + "F3.QVS");
    // A second Save As leaves 11 entries, with the new path first.
    EXPECT_EQ(f.LastUsedFiles().size(), 11);
    EXPECT_EQ(f.LastUsedFiles().first(), upper + "F3.QVS");

    // Save As adds to the recent files but leaves InitialDir at r/, even for a file saved in R/.
    ASSERT_EQ(f.InitialDir(), r);
    // aboutToShow rebuilds the Reopen submenu with "&n " prefixes. As shown here, a path inside
    // InitialDir appears as its bare name, and any other path appears in full.
    emit f.Menus().MIFile->aboutToShow();
    const QList<QAction *> items = f.Menus().MIFileReopen->actions();
    ASSERT_EQ(items.size(), 11);
    EXPECT_EQ(items[0]->text(), "&1 " + upper + "F3.QVS");
    EXPECT_EQ(items[1]->text(), QStringLiteral("&2 new.qvs"));
    EXPECT_TRUE(f.Menus().MIFileReopen->isEnabled());
}

TEST_F(EditorFormsTest, ReopenOpensWithoutReorderingAndIgnoresMissingFiles)
{
    const QString a = writeFile("a.qvs", "a");
    {
        platform::IniFile ini(app + "qvse.ini");
        ASSERT_TRUE(ini.writeInteger("LastUsedFiles", "Count", 3));
        ASSERT_TRUE(ini.writeString("LastUsedFiles", "File0", app + "gone.qvs"));
        ASSERT_TRUE(ini.writeString("LastUsedFiles", "File1", a));
        ASSERT_TRUE(ini.writeString("LastUsedFiles", "File2", QString()));
    }
    TQVEditorForm &f = start();
    // The stored order is kept as it is: a missing file, A, and an empty entry.
    ASSERT_EQ(f.LastUsedFiles(), QStringList({app + "gone.qvs", a, ""}));
    emit f.Menus().MIFile->aboutToShow();
    // The empty entry still gets an item, captioned "&3 ".
    EXPECT_EQ(f.Menus().MIFileReopen->actions().at(2)->text(), QStringLiteral("&3 "));
    // Choosing the missing file or the empty entry opens nothing, shows no message, and leaves the
    // list order unchanged. Choosing A opens it.
    f.Menus().MIFileReopen->actions().at(0)->trigger();
    f.Menus().MIFileReopen->actions().at(2)->trigger();
    EXPECT_TRUE(windows().isEmpty());
    f.Menus().MIFileReopen->actions().at(1)->trigger();
    EXPECT_EQ(windowPaths(), QStringList({a}));
    EXPECT_EQ(f.LastUsedFiles(), QStringList({app + "gone.qvs", a, ""}));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(EditorFormsTest, SaveAsRecordsTheNewPathOnlyWhenDone)
{
    TQVEditorForm &f = start();
    f.ActionList().ActFileNew->trigger();
    modify(active(), "text");
    dialogs.fileResults.push_back(ScriptedDialogs::cancel());
    // A cancelled Save As records nothing in the recent files.
    f.ActionList().ActFileSaveAs->trigger();
    EXPECT_TRUE(f.LastUsedFiles().isEmpty());
    f.RefreshTimer()->stop();
    dialogs.fileResults.push_back(ScriptedDialogs::accept(app + "named.qvs"));
    f.ActionList().ActFileSaveAs->trigger();
    EXPECT_EQ(f.LastUsedFiles(), QStringList({app + "named.qvs"}));
    // The saved text ends with CRLF. The title changes to the new name, and the modified flag is
    // cleared.
    EXPECT_EQ(readFile(app + "named.qvs"), QByteArray("text\r\n"));
    EXPECT_EQ(active()->windowTitle(), QStringLiteral("named.qvs"));
    EXPECT_FALSE(active()->Memo()->isModifiedEx());
    EXPECT_FALSE(f.RefreshTimer()->isActive()); // Save As alone does not notify
}

TEST_F(EditorFormsTest, CloseAllAsksLeastRecentFirstAndGoesOnAfterCancel)
{
    TQVEditorForm &f = start();
    for (const char *name : {"one.qvs", "two.qvs", "three.qvs"}) {
        f.OpenFile(writeFile(name, "x"));
        modify(active());
    }
    // Windows are asked about in the order they were opened. No closes one without saving. Cancel
    // keeps two.qvs open but does not stop the loop, so three.qvs is still asked about. two.qvs
    // stays open with its file untouched, which keeps the document actions enabled.
    dialogs.answers = {Answer::No, Answer::Cancel, Answer::No};
    f.ActionList().ActFileCloseAll->trigger();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(dialogs.questions.size(), 3);
    EXPECT_EQ(dialogs.questions[0], QStringLiteral("Script file 'one.qvs' was changed.\n\rSave it now?"));
    EXPECT_TRUE(dialogs.questions[1].contains("'two.qvs'"));
    EXPECT_TRUE(dialogs.questions[2].contains("'three.qvs'"));
    EXPECT_EQ(windowPaths(), QStringList({app + "two.qvs"}));
    for (QAction *a : f.documentActions())
        EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(readFile(app + "two.qvs"), QByteArray("x"));
}

TEST_F(EditorFormsTest, CloseAllWithoutChangesClosesEverythingAndKeepsTheStatusBar)
{
    TQVEditorForm &f = start();
    f.OpenFile(writeFile("a.qvs", "abc"));
    // The caret is moved in a.qvs, but the unnamed window created next becomes active, and its "1:
    // 1" is what the panel keeps after Close All.
    active()->Memo()->setCaret(2, 0);
    QApplication::processEvents(); // the edit control reports the caret as it repaints
    f.ActionList().ActFileNew->trigger();
    f.ActionList().ActFileCloseAll->trigger();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_TRUE(dialogs.questions.isEmpty());
    for (QAction *a : f.documentActions())
        EXPECT_FALSE(a->isEnabled());
    // With every window closed, panel 0 keeps its last text instead of clearing.
    EXPECT_EQ(f.StatusPanels()[0]->text(), QStringLiteral("1: 1"));
}

TEST_F(EditorFormsTest, ExitCancelledWritesNothing)
{
    TQVEditorForm &f = start();
    f.OpenFile(writeFile("a.qvs", "a"));
    modify(active());
    f.OpenFile(writeFile("b.qvs", "b"));
    modify(active());
    // Most recently active first: b answers No, a answers Cancel.
    dialogs.answers = {Answer::No, Answer::Cancel};
    // exitEditor() returns false when a Cancel stops the exit. Nothing has been written to
    // qvse.ini yet, and both windows stay open.
    EXPECT_FALSE(exitEditor());
    EXPECT_TRUE(dialogs.questions[0].contains("'b.qvs'"));
    EXPECT_TRUE(dialogs.questions[1].contains("'a.qvs'"));
    EXPECT_FALSE(QFile::exists(app + "qvse.ini"));
    EXPECT_EQ(windows().size(), 2);
}

TEST_F(EditorFormsTest, ExitSavesOnYesAndWritesSettingsInKeyOrder)
{
    // The preset that a first start reads on this screen, written to qvse.ini at exit.
    writeFile("qvse1280.ini", "[Editor Options]\r\nFontSize=20\r\n[Author]\r\nName=Ann\r\n");
    TQVEditorForm &f = start();
    ASSERT_EQ(f.CurrentSettings().FontSize, 20);
    ASSERT_EQ(f.AuthorName(), QStringLiteral("Ann"));
    f.OpenFile(writeFile("a.qvs", "a"));
    modify(active(), "new ");
    // Yes saves a.qvs before closing, giving "new a" plus CRLF.
    dialogs.answers = {Answer::Yes};
    ASSERT_TRUE(exitEditor());
    EXPECT_EQ(readFile(app + "a.qvs"), QByteArray("new a\r\n"));
    const QByteArray ini = readFile(app + "qvse.ini");
    QList<QByteArray> keys;
    // Section headers are kept whole, and each other line is cut at '='. The list then gives the
    // file's key order, which must match expected exactly.
    for (const QByteArray &line : ini.split('\n')) {
        const QByteArray t = line.trimmed();
        if (!t.isEmpty())
            keys << (t.startsWith('[') ? t : t.left(t.indexOf('=')));
    }
    const QList<QByteArray> expected = {"[Position]",
                                        "Left",
                                        "Top",
                                        "Width",
                                        "Height",
                                        "[Settings]",
                                        "InitialDir",
                                        "[LastOpenedFiles]",
                                        "Count",
                                        "File0",
                                        "[LastUsedFiles]",
                                        "Count",
                                        "[Editor Options]",
                                        "AutoIndent",
                                        "BackspaceUnindents",
                                        "SyntaxHighlighting",
                                        "AutoCompletion",
                                        "SimpleBeginLine",
                                        "FontColor",
                                        "FontSize",
                                        "Color",
                                        "MinimizeOnRun",
                                        "[Syntax Highlighting]",
                                        "StringStyle",
                                        "StringColor",
                                        "KeywordStyle",
                                        "KeywordColor",
                                        "CommentStyle",
                                        "CommentColor",
                                        "NumbersStyle",
                                        "NumbersColor",
                                        "[Author]",
                                        "Name",
                                        "EMail"};
    EXPECT_EQ(keys, expected);
    // The values are stored in CRLF lines.
    EXPECT_TRUE(ini.contains("FontSize=20\r\n"));
    EXPECT_TRUE(ini.contains("Name=Ann\r\n"));

    // The next start reads qvse.ini back.
    start();
    EXPECT_EQ(frame->IniFileName(), app + "qvse.ini");
    EXPECT_EQ(frame->CurrentSettings().FontSize, 20);
    EXPECT_EQ(active()->Memo()->fontPointSize(), 20);
}

TEST_F(EditorFormsTest, UnwritableSettingsAreReportedAndTheExitGoesOn)
{
    // A folder at the path of qvse.ini makes the write fail. The frame reports one error naming
    // the path, and exitEditor() still returns true.
    QDir().mkpath(app + "qvse.ini"); // a folder where the file should go
    start();
    EXPECT_TRUE(exitEditor());
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors[0], QStringLiteral("Unable to write to ") + app + "qvse.ini");
}

TEST_F(EditorFormsTest, HandOverFilesGoWhenTheFrameIsDestroyed)
{
    start();
    // Destroying the frame removes files in temp whose names start with tmp~~, whatever their
    // extension. Other files there stay.
    writeFile("temp/tmp~~00001.qvs", "x");
    writeFile("temp/tmp~~other.txt", "x");
    writeFile("temp/keep.qvs", "x");
    ASSERT_TRUE(exitEditor());
    EXPECT_FALSE(QFile::exists(app + "temp/tmp~~00001.qvs"));
    EXPECT_FALSE(QFile::exists(app + "temp/tmp~~other.txt"));
    EXPECT_TRUE(QFile::exists(app + "temp/keep.qvs"));
}

TEST_F(EditorFormsTest, StatusBarShowsCaretModifiedAndInsertMode)
{
    TQVEditorForm &f = start();
    f.OpenFile(writeFile("a.qvs", "abc\r\ndef"));
    widgets::MemoEx *memo = active()->Memo();
    // Panel 0 shows the caret as column: line, both counted from 1. Panel 1 shows "*" when the
    // text is modified, and panel 2 shows INS or OVR.
    EXPECT_EQ(f.StatusPanels()[0]->text(), QStringLiteral("1: 1"));
    EXPECT_EQ(f.StatusPanels()[1]->text(), QString());
    EXPECT_EQ(f.StatusPanels()[2]->text(), QStringLiteral("INS"));
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_X);
    EXPECT_EQ(f.StatusPanels()[0]->text(), QStringLiteral("2: 1"));
    EXPECT_EQ(f.StatusPanels()[1]->text(), QStringLiteral("*"));
    QTest::keyClick(memo, Qt::Key_Down);
    EXPECT_EQ(f.StatusPanels()[0]->text(), QStringLiteral("2: 2"));
    QTest::keyClick(memo, Qt::Key_Insert);
    EXPECT_EQ(f.StatusPanels()[2]->text(), QStringLiteral("OVR"));
    QTest::keyClick(memo, Qt::Key_Y);
    EXPECT_EQ(memo->lineBytes(1), QByteArray("dyf"));
    QTest::keyClick(memo, Qt::Key_Insert);
    EXPECT_EQ(f.StatusPanels()[2]->text(), QStringLiteral("INS"));
}

TEST_F(EditorFormsTest, LoadFileMessageOpensRecordsAndMovesTheFolder)
{
    const QString a = writeFile("far/a.qvs", "a");
    TQVEditorForm &f = start();
    // The atom holds the path as Latin-1 text and is passed as wParam of WM_QVLOADFILE to the
    // window of kEditorFormClass. The message is handled asynchronously, so the test waits up to
    // 5000 ms for a window.
    const quint16 atom = platform::globalAddAtom(a.toLatin1());
    ASSERT_NE(atom, 0);
    ASSERT_TRUE(platform::postMessage(qv::kEditorFormClass, qv::WM_QVLOADFILE, atom, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !windows().isEmpty(); }, 5000));
    EXPECT_EQ(windowPaths(), QStringList({a}));
    EXPECT_EQ(f.LastUsedFiles(), QStringList({a}));
    EXPECT_EQ(f.InitialDir(), app + "far/");
    // After loading, the frame has deleted the atom, so its name can no longer be read.
    EXPECT_TRUE(platform::globalGetAtomName(atom, 1024).isEmpty());
}

TEST_F(EditorFormsTest, WindowMenuListsTheOpenWindowsAndCloseAsksFirst)
{
    TQVEditorForm &f = start();
    f.OpenFile(writeFile("a.qvs", "a"));
    f.ActionList().ActFileNew->trigger();
    emit f.Menus().MIWindow->aboutToShow();
    QStringList items = captions(f.Menus().MIWindow->actions());
    // Four arrangement items and a separator come first, followed by one numbered item per window
    // in the order the windows were opened here.
    EXPECT_EQ(items, QStringList({"&Cascade", "Tile &Horizontally", "Tile &Vertically", "&Minimize All", "-",
                                  "&1 a.qvs", "&2 unnamed.qvs"}));
    f.Menus().MIWindow->actions().at(5)->trigger();
    EXPECT_EQ(active()->FileName(), QStringLiteral("a.qvs"));

    modify(active());
    // Close asks about the modified window. Cancel leaves both windows open; No closes a.qvs
    // without saving, so its file keeps "a".
    dialogs.answers = {Answer::Cancel};
    f.ActionList().ActFileClose->trigger();
    EXPECT_EQ(windows().size(), 2);
    dialogs.answers = {Answer::No};
    f.ActionList().ActFileClose->trigger();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windowPaths(), QStringList({app + "unnamed.qvs"}));
    EXPECT_EQ(readFile(app + "a.qvs"), QByteArray("a"));
}

TEST_F(EditorFormsTest, HoveredItemsKeepTheStatusPanels)
{
    TQVEditorForm &f = start();
    f.ActionList().ActFileNew->trigger();
    TMDIChild *child = active();
    const struct {
        QAction *action;
        QWidget *shownIn;
    } items[] = {{f.ActionList().ActFileNew, f.menuBar()},
                 {f.ActionList().ActFileSaveAs, f.menuBar()},
                 {f.ActionList().ActRunScript, f.ToolBar()},
                 {child->ActionList().ActEditFind, child->Memo()},
                 {child->ActionList().ActEditCut, child->Memo()}};
    for (const auto &item : items) {
        item.action->showStatusText(item.shownIn);
        EXPECT_TRUE(f.statusBar()->currentMessage().isEmpty()) << item.action->text().toStdString();
        EXPECT_FALSE(f.StatusPanels()[0]->isHidden());
    }
    EXPECT_EQ(child->ActionList().ActEditFind->toolTip(), QStringLiteral("Find"));
}

TEST_F(EditorFormsTest, FrameClipboardActionsFollowTheFocusedControl)
{
    TQVEditorForm &f = start();
    for (QAction *a : {f.ActionList().ActEditCut, f.ActionList().ActEditCopy, f.ActionList().ActEditPaste})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    // With no edit control focused, Cut, Copy and Paste stay disabled, even after the Edit menu
    // updates them as it is about to show.
    emit f.Menus().MIEdit->aboutToShow();
    for (QAction *a : {f.ActionList().ActEditCut, f.ActionList().ActEditCopy, f.ActionList().ActEditPaste})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(EditorFormsTest, FramePlacementIsTheSystemsUntilStored)
{
    start();
    // Without a stored position, the frame is never moved or resized by code, so the window system
    // places it.
    EXPECT_FALSE(frame->testAttribute(Qt::WA_Moved));
    EXPECT_FALSE(frame->testAttribute(Qt::WA_Resized));
    // The frame is destroyed before the position is written, so that the next start() reads the
    // new values.
    frame.reset();
    {
        platform::IniFile ini(app + "qvse.ini");
        ASSERT_TRUE(ini.writeInteger("Position", "Left", -3000));
        ASSERT_TRUE(ini.writeInteger("Position", "Top", 5000));
        ASSERT_TRUE(ini.writeInteger("Position", "Width", 700));
        ASSERT_TRUE(ini.writeInteger("Position", "Height", 500));
    }
    start();
    // A stored position is applied exactly as stored, even when it lies off the screen.
    EXPECT_EQ(frame->pos(), QPoint(-3000, 5000)); // off the screen, placed there unchanged
    EXPECT_EQ(frame->size(), QSize(700, 500));
}

TEST_F(EditorFormsTest, ReopenIsDisabledWhileTheListIsEmpty)
{
    TQVEditorForm &f = start();
    emit f.Menus().MIFile->aboutToShow();
    EXPECT_FALSE(f.Menus().MIFileReopen->isEnabled());
    EXPECT_TRUE(f.Menus().MIFileReopen->actions().isEmpty());
    // Open adds the file to the recent files; one that does not exist gives an unnamed window.
    dialogs.fileResults.push_back(ScriptedDialogs::accept(app + "a.qvs"));
    f.ActionList().ActFileOpen->trigger();
    emit f.Menus().MIFile->aboutToShow();
    EXPECT_TRUE(f.Menus().MIFileReopen->isEnabled());
    ASSERT_EQ(f.Menus().MIFileReopen->actions().size(), 1);
    EXPECT_EQ(f.Menus().MIFileReopen->actions()[0]->text(), QStringLiteral("&1 a.qvs"));
}

TEST_F(EditorFormsTest, FilesDroppedOnAnEditorWindowGoToTheFrame)
{
    const QString sun = writeFile("sun.qvs", "sun");
    TQVEditorForm &f = start();
    f.ActionList().ActFileNew->trigger();
    QWidget *target = active()->Memo()->viewport();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(sun), QUrl::fromLocalFile(writeFile("notes.txt", ""))});
    const QPoint at(10, 10);
    // The drag is sent to the memo's viewport, where the drop events arrive. Entering with file
    // URLs is accepted.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The frame opens sun.qvs and skips notes.txt. The unnamed window stays empty, so the file is
    // not inserted into it as text.
    EXPECT_EQ(windowPaths(), QStringList({sun, app + "unnamed.qvs"}));
    EXPECT_TRUE(windows().last()->Memo()->textBytes().isEmpty());
}

TEST_F(EditorFormsTest, MessagePaneIsStaticTextThatLeavesTheFocusInTheEditor)
{
    TQVEditorForm &f = start();
    f.ActionList().ActFileNew->trigger();
    f.activateWindow();
    widgets::MemoEx *memo = active()->Memo();
    memo->setFocus();
    f.MsgListBox()->appendPlainText("Error in line 2");
    // Clicking the message pane leaves the focus on the memo's focus proxy.
    QTest::mouseClick(f.MsgListBox()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(QApplication::focusWidget(), memo->focusProxy());
    EXPECT_EQ(f.MsgListBox()->height(), 53);
    EXPECT_EQ(f.MsgListBox()->font().pointSize(), 8);
    EXPECT_EQ(f.MsgListBox()->palette().color(QPalette::Text), QColor(128, 0, 0));
}

TEST_F(EditorFormsTest, EveryFrameActionAsDesigned)
{
    TQVEditorForm &f = start();
    const QKeySequence none;
    const struct {
        QAction *action;
        const char *caption;
        QKeySequence shortcut;
        const char *toolTip; // nullptr: no hint
        // enabled is the state at start, with no window open. The only enabled actions are those
        // that need no document.
        bool enabled;
    } table[] = {
        {f.ActionList().ActFileNew, "&New", QKeySequence(Qt::CTRL | Qt::Key_N), "New", true},
        {f.ActionList().ActFileOpen, "&Open", QKeySequence(Qt::CTRL | Qt::Key_O), "Open", true},
        {f.ActionList().ActFileClose, "&Close", none, "Close", false},
        {f.ActionList().ActFileSave, "&Save", QKeySequence(Qt::CTRL | Qt::Key_S), "Save", false},
        {f.ActionList().ActFileSaveAs, "Save &As...", none, "Save As", false},
        {f.ActionList().ActFilePrint, "&Print...", QKeySequence(Qt::CTRL | Qt::Key_P), "Print", false},
        {f.ActionList().ActFileExit, "E&xit", none, "Exit", true},
        {f.ActionList().ActRunScript2, "Run script", QKeySequence(Qt::CTRL | Qt::Key_F9), "Run", false},
        {f.ActionList().ActEditUndo, "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), nullptr, false},
        {f.ActionList().ActEditCut, "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), "Cut", false},
        {f.ActionList().ActEditCopy, "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), "Copy", false},
        {f.ActionList().ActEditPaste, "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), "Paste", false},
        {f.ActionList().WindowCascade1, "&Cascade", none, "Cascade", false},
        {f.ActionList().WindowTileHorizontal1, "Tile &Horizontally", none, "Tile Horizontally", false},
        {f.ActionList().WindowTileVertical1, "Tile &Vertically", none, "Tile Vertically", false},
        {f.ActionList().WindowMinimizeAll1, "&Minimize All", none, "Minimize All", false},
        {f.ActionList().WindowArrangeAll1, "&Arrange All", none, "Arrange All", false},
        {f.ActionList().ActRunScript, "Run script", QKeySequence(Qt::Key_F9), "Run", false},
        {f.ActionList().ActTerminateScript, "Terminate Script", QKeySequence(Qt::CTRL | Qt::Key_F2), "Terminate",
         false},
        {f.ActionList().ActFileCloseAll, "Close All", none, "Close All", false},
        {f.ActionList().ActScriptDescription, "Insert/Edit Script Description...", none,
         "Insert/Edit Script Description", false},
        {f.ActionList().ActScriptReference, "Scripting Language &Reference", QKeySequence(Qt::Key_F1),
         "Scripting Language Reference", true},
        {f.ActionList().ActAbout, "&About", none, nullptr, true},
        {f.ActionList().ActScriptReferenceIndex, "Scripting Language Reference &Index", none, nullptr, true},
        {f.ActionList().ActKeyWordHelp, "&Keyword Help", QKeySequence(Qt::CTRL | Qt::Key_F1), nullptr, false},
        {f.ActionList().ActEditorSettings, "&Editor Settings", QKeySequence(Qt::Key_F10), "Editor Settings", true},
        {f.ActionList().ActInsertFromFile, "Insert From &File", none, nullptr, false},
        {f.ActionList().ActInsertTemplate, "Insert &Template", QKeySequence(Qt::CTRL | Qt::Key_T), nullptr, false},
        {f.ActionList().ActSendMail, "Send To Torvane Website", none, "Send To Torvane Website", false},
        {f.ActionList().ActInternet, "ActInternet", none, nullptr, true},
        {f.ActionList().ActRizoviVedivev, "Rizovi Vedivev", QKeySequence(Qt::Key_F6), "Rizovi Vedivev", false},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(row.action->text(), QString::fromLatin1(row.caption));
        EXPECT_EQ(row.action->shortcut(), row.shortcut);
        // Rows with a null toolTip skip the tool-tip check.
        if (row.toolTip) {
            EXPECT_EQ(row.action->toolTip(), QString::fromLatin1(row.toolTip));
        }
        EXPECT_EQ(row.action->isEnabled(), row.enabled);
        // Every action has an empty status tip. The hover test at 841 depends on this.
        EXPECT_TRUE(row.action->statusTip().isEmpty());
    }
    // The tool buttons show pictures only, each with its action's tool tip.
    for (QAction *a : f.ToolBar()->actions()) {
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        }
    }
    EXPECT_EQ(f.ToolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(f.ToolBar()->height(), 30);
}

TEST_F(EditorFormsTest, TilingPutsThreeWindowsAboveEachOtherOrSideBySide)
{
    TQVEditorForm &f = start();
    // The frame is resized before the windows open, and processEvents lets the MDI viewport settle
    // before its rect is read.
    f.resize(900, 700);
    for (int i = 0; i < 3; ++i)
        f.ActionList().ActFileNew->trigger();
    QApplication::processEvents();
    const QRect area = f.findChild<QMdiArea *>()->viewport()->rect();
    f.ActionList().WindowTileVertical1->trigger();
    int x = 0;
    for (TMDIChild *child : windows()) {
        // Vertical tiling puts the windows side by side in windows() order, each one third of the
        // width and the full height. For a viewport 870 pixels wide, the windows would start at x
        // 0, 290 and 580. Integer division leaves any remainder unused.
        EXPECT_EQ(child->geometry(), QRect(x, 0, area.width() / 3, area.height()));
        x += area.width() / 3;
    }
    f.ActionList().WindowTileHorizontal1->trigger();
    int y = 0;
    for (TMDIChild *child : windows()) {
        EXPECT_EQ(child->geometry(), QRect(0, y, area.width(), area.height() / 3));
        y += area.height() / 3;
    }
}

TEST_F(EditorFormsTest, StoredInitialDirIsTakenOnlyWhenTheFolderExists)
{
    QDir().mkpath(app + "scripts");
    // A stored InitialDir is used only if the folder exists. A missing folder or an empty value
    // falls back to app.
    const struct {
        QString stored;
        QString expected;
    } cases[] = {
        {app + "scripts/", app + "scripts/"},
        {app + "missing/", app},
        {QString(), app},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        ASSERT_TRUE(platform::IniFile(app + "qvse.ini").writeString("Settings", "InitialDir", c.stored));
        start();
        EXPECT_EQ(frame->InitialDir(), c.expected);
        // The frame is destroyed so that the next pass's start() builds a new frame, which reads
        // the value written for that case.
        frame.reset();
    }
}
