// Start-up, settings file, command line, folder history and navigation of the explorer.
#include "ExplorerFixture.h"

#include "common/WorkbenchAddresses.h"
#include "platform/CommandLine.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The non-empty lines of a settings file, in order.
QStringList iniLines(const QByteArray &bytes)
{
    // Splitting on LF and trimming also drops any CR, so CRLF and LF files give the same list.
    // Blank lines are left out.
    QStringList lines;
    for (const QByteArray &line : bytes.split('\n')) {
        const QString text = QString::fromLatin1(line).trimmed();
        if (!text.isEmpty())
            lines << text;
    }
    return lines;
}

// How far a tool button's look changes from enabled to disabled: the summed colour change
// of its pixels as the user sees them.
double disabledChange(QToolButton &button)
{
    // Grabs the button once enabled and once disabled, then restores the action to the state it
    // had.
    QAction *action = button.defaultAction();
    const bool was = action->isEnabled();
    action->setEnabled(true);
    // RGB32 drops alpha, so only the colours the user sees are compared.
    const QImage enabled = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    action->setEnabled(false);
    const QImage disabled = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    action->setEnabled(was);
    double change = 0;
    for (int y = 0; y < enabled.height(); ++y) {
        for (int x = 0; x < enabled.width(); ++x) {
            const QRgb a = enabled.pixel(x, y);
            const QRgb b = disabled.pixel(x, y);
            // Adds, for each pixel, the sum of the three channel differences: black to
            // (128,128,128) adds 384.
            change += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    return change;
}

} // namespace

TEST_F(ExplorerTest, DefaultsWithoutAnySettingsFileAndTheExitWritesQvscIni)
{
    // cleanPath drops appDir's trailing slash, and the form keeps folders in that form.
    const QString appFolder = QDir::cleanPath(appDir);
    {
        auto form = makeForm();
        // With no qvsc.ini, the form names the preset for a 1024-wide screen, as the fixture set.
        EXPECT_EQ(form->IniFileName, appDir + "qvsc1024.ini");
        EXPECT_EQ(form->windowTitle(), "Torvane Orbitarum Rizovi Vedivev");
        EXPECT_EQ(form->x(), 552);
        EXPECT_EQ(form->y(), 248);
        EXPECT_EQ(form->width(), 718);
        EXPECT_EQ(form->height(), 526);
        EXPECT_EQ(form->treeWidth(), 185);
        EXPECT_FALSE(form->LeftPanel->isHidden());
        EXPECT_TRUE(form->MinimizeOnRun);
        EXPECT_EQ(form->AppDir, appDir);
        EXPECT_EQ(form->LMDStarter.command(), appDir + "qvs");
        EXPECT_EQ(form->CurrentPath, appFolder);
        EXPECT_EQ(statusText(*form), appFolder);
        showActive(*form);
        // Checked after showing, once the splitter has been laid out.
        EXPECT_EQ(form->Splitter->sizes().constFirst(), 185);
        // Once shown, the start folder is the one history entry, so neither Back nor Forward is
        // enabled.
        EXPECT_EQ(form->History.entries(), QStringList{appFolder});
        EXPECT_FALSE(form->ActHistoryBack->isEnabled());
        EXPECT_FALSE(form->ActHistoryFwd->isEnabled());
    }
    // The exit writes qvsc.ini rather than the preset, with both sections in this order.
    EXPECT_EQ(iniLines(readFile(appDir + "qvsc.ini")),
              QStringList({"[Position]", "Left=552", "Top=248", "Width=718", "Height=526", "TreeWidth=185",
                           "ShowTree=1", "[Settings]", "Path=" + appFolder, "MinimizeOnRun=1"}));
    auto again = makeForm();
    // Once qvsc.ini exists, it is the file the next start uses.
    EXPECT_EQ(again->IniFileName, appDir + "qvsc.ini");
}

// A settings write killed before its rename left its new file beside qvsc.ini.
TEST_F(ExplorerTest, StartRemovesWhatKilledSettingsWritesLeft)
{
    writeIni("qvsc.ini", "[Settings]\r\nMinimizeOnRun=0\r\n");
    writeIni("qvsc.ini.KqzRtw", "[Settings]\r\n");
    writeIni("qvse.ini.KqzRtw", "[Settings]\r\n");
    auto form = makeForm();
    // Only leftovers of qvsc.ini itself are removed; the one beside qvse.ini stays.
    EXPECT_FALSE(QFileInfo::exists(appDir + "qvsc.ini.KqzRtw"));
    EXPECT_TRUE(QFileInfo::exists(appDir + "qvse.ini.KqzRtw"));
    // qvsc.ini itself is still read after the clean-up.
    EXPECT_FALSE(form->MinimizeOnRun);
}

TEST_F(ExplorerTest, PresetForTheScreenWidthIsReadUntilQvscIniExists)
{
    writeIni("qvsc1024.ini", "[Position]\r\nLeft=10\r\nTop=20\r\nWidth=600\r\nHeight=400\r\n"
                             "TreeWidth=0\r\nShowTree=0\r\n[Settings]\r\nPath="
                                 + work.toUtf8() + "\r\nMinimizeOnRun=0\r\n");
    // A preset for another screen width is never read.
    writeIni("qvsc1280.ini", "[Position]\r\nLeft=99\r\n");
    {
        auto form = makeForm();
        EXPECT_EQ(form->x(), 10);
        EXPECT_EQ(form->y(), 20);
        EXPECT_EQ(form->width(), 600);
        EXPECT_EQ(form->height(), 400);
        // A stored TreeWidth of 0 hides the tree panel. On exit, the width is written as 1 while
        // ShowTree stays 0.
        EXPECT_EQ(form->treeWidth(), 0);
        EXPECT_TRUE(form->LeftPanel->isHidden());
        EXPECT_EQ(form->CurrentPath, work);
        EXPECT_FALSE(form->MinimizeOnRun);
    }
    const QStringList written = iniLines(readFile(appDir + "qvsc.ini"));
    EXPECT_TRUE(written.contains("TreeWidth=1"));
    EXPECT_TRUE(written.contains("ShowTree=0"));
    EXPECT_TRUE(written.contains("MinimizeOnRun=0"));
    EXPECT_TRUE(written.contains("Left=10"));

    // From now on qvsc.ini is read, whatever the preset says.
    writeIni("qvsc1024.ini", "[Position]\r\nLeft=77\r\n");
    auto later = makeForm();
    // Left comes from qvsc.ini (10), not from the preset's 77.
    EXPECT_EQ(later->x(), 10);
}

TEST_F(ExplorerTest, BadStoredValuesTakeTheirDefaults)
{
    writeIni("qvsc.ini", "[Position]\r\nLeft=abc\r\nTop=\r\nWidth=0x100\r\nShowTree=7\r\n");
    auto form = makeForm();
    // "abc" and an empty value fall back to the defaults, and 0x100 is read as hex, giving 256.
    // ShowTree=7 leaves the tree shown.
    EXPECT_EQ(form->x(), 552);
    EXPECT_EQ(form->y(), 248);
    EXPECT_EQ(form->width(), 256);
    EXPECT_FALSE(form->LeftPanel->isHidden());
}

// Names that are not UTF-8 are not shown: Qt's listing leaves them out. Such a folder on
// the command line is taken as one that does not exist.
TEST_F(ExplorerTest, NamesThatAreNotUtf8AreNotShownAndNameNoFolder)
{
    // 0xE9 on its own is not valid UTF-8, so the folder and the file are made through the raw byte
    // name.
    const QByteArray raw = QFile::encodeName(work) + "/caf\xE9";
    ASSERT_EQ(::mkdir(raw.constData(), 0700), 0);
    const int fd = ::open((raw + ".qvs").constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    writeFile(work + "/ok.qvs", "//* shown\r\n");
    writeIni("qvsc.ini", "[Settings]\r\nPath=" + work.toUtf8() + "\r\n");

    const char *argv[] = {"qvsc", "-ht", raw.constData()};
    // The folder from argv cannot be used, so the stored Path stays, while -ht still hides the
    // tree.
    auto form = makeForm(platform::programArguments(3, argv));
    EXPECT_EQ(form->CurrentPath, work);
    EXPECT_TRUE(form->LeftPanel->isHidden());
    showActive(*form);
    // Waits for the listing, then processes events so that any late row would appear before the
    // exact comparison.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowNames(*form).contains("ok.qvs"); }, 5000));
    QApplication::processEvents();
    EXPECT_EQ(rowNames(*form), QStringList{"ok.qvs"});
    // No error dialog is raised for the folder that could not be named.
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(ExplorerTest, CommandLineSwitchesAndFolder)
{
    ASSERT_TRUE(QDir().mkpath(work + "/My Scripts"));
    writeIni("qvsc.ini", "[Position]\r\nShowTree=0\r\n[Settings]\r\nPath=" + work.toUtf8() + "\r\n");
    struct Case {
        QStringList args;
        bool treeShown;
        QString path;
        const char *showTreeWritten;
    };
    // A folder text that names nothing leaves the stored path: both "/no/such/folder" and work + "
    // -ht" do, the latter because a switch after the folder is folder text. The tree then follows
    // the stored ShowTree=0 unless a leading switch says otherwise.
    const Case cases[] = {
        {{"-HT", work + "/My Scripts"}, false, work + "/My Scripts", "ShowTree=0"},
        {{work + "/My", "Scripts"}, false, work + "/My Scripts", "ShowTree=0"},
        {{"-st"}, true, work, "ShowTree=1"},
        {{"-ht", "-st"}, false, work, "ShowTree=0"},
        {{work, "-ht"}, false, work, "ShowTree=0"},
        {{"-sT", "/no/such/folder"}, true, work, "ShowTree=1"},
    };
    // Each case starts from the same settings file, rewritten at the end of the loop, since each
    // form's exit overwrites it.
    for (const Case &c : cases) {
        const std::string label = c.args.join('|').toStdString();
        {
            auto form = makeForm(c.args);
            EXPECT_EQ(!form->LeftPanel->isHidden(), c.treeShown) << label;
            EXPECT_EQ(form->CurrentPath, c.path) << label;
        }
        // The exit writes the tree state the case ended with.
        EXPECT_TRUE(iniLines(readFile(appDir + "qvsc.ini")).contains(c.showTreeWritten)) << label;
        writeIni("qvsc.ini", "[Position]\r\nShowTree=0\r\n[Settings]\r\nPath=" + work.toUtf8() + "\r\n");
    }
}

TEST_F(ExplorerTest, TheFolderIsKeptAsTheShellReportsIt)
{
    // Started in the folder itself, as a shell would start "qvsc .".
    struct Restore {
        // Restores the working folder when the test ends, whether it passes or fails.
        QString current = QDir::currentPath();
        ~Restore() { QDir::setCurrent(current); }
    } restore;
    ASSERT_TRUE(QDir::setCurrent(work));
    ASSERT_TRUE(QDir().mkpath(work + "/sub"));
    struct Case {
        QByteArray stored;
        QStringList args;
    };
    // Relative arguments resolve against the working folder, and trailing slashes, doubled slashes
    // and .. parts are cleaned. Each case therefore comes to work itself, which is shown, recorded
    // and written back in that form.
    const Case cases[] = {
        {work.toUtf8(), {work + "/"}},
        {work.toUtf8(), {"."}},
        {work.toUtf8(), {"sub/.."}},
        {work.toUtf8() + "/", {}},
        {work.toUtf8() + "//sub/../", {"-st"}},
        {(work + "/sub").toUtf8(), {"./"}},
    };
    for (const Case &c : cases) {
        const std::string label = c.stored.toStdString() + " " + c.args.join('|').toStdString();
        writeIni("qvsc.ini", "[Settings]\r\nPath=" + c.stored + "\r\n");
        {
            auto form = makeForm(c.args);
            EXPECT_EQ(form->CurrentPath, work) << label;
            EXPECT_EQ(statusText(*form), work) << label;
            showActive(*form);
            EXPECT_EQ(form->History.entries(), QStringList{work}) << label;
        }
        EXPECT_TRUE(iniLines(readFile(appDir + "qvsc.ini")).contains("Path=" + work)) << label;
    }
}

TEST_F(ExplorerTest, StoredPathThatNamesNothingOrIsEmptyStaysAndIsWrittenBack)
{
    // Both a folder that does not exist and an empty Path are kept as read rather than replaced by
    // a default.
    for (const QString &stored : {QStringLiteral("/no/such/folder"), QString()}) {
        writeIni("qvsc.ini", "[Settings]\r\nPath=" + stored.toUtf8() + "\r\n");
        {
            auto form = makeForm();
            showActive(*form);
            EXPECT_EQ(form->CurrentPath, stored);
            // The tree stays on its top node, the computer level, and the list shows it.
            EXPECT_FALSE(form->treeNode().isValid());
            EXPECT_EQ(rowNames(*form), QStringList{"/"});
            // No folder is shown, so the history stays empty and both history buttons stay
            // disabled.
            EXPECT_EQ(form->History.index(), -1);
            EXPECT_FALSE(form->ActHistoryBack->isEnabled());
            EXPECT_FALSE(form->ActHistoryFwd->isEnabled());
        }
        // The exit writes the same Path back.
        EXPECT_TRUE(iniLines(readFile(appDir + "qvsc.ini")).contains("Path=" + stored));
    }
}

TEST_F(ExplorerTest, HistoryWalkBackBackForwardThenAnotherFolder)
{
    const QString a = work + "/A", b = a + "/B", c = b + "/C", d = b + "/D";
    ASSERT_TRUE(QDir().mkpath(c));
    ASSERT_TRUE(QDir().mkpath(d));
    writeIni("qvsc.ini", "[Settings]\r\nPath=" + a.toUtf8() + "\r\n");
    auto form = makeForm();
    showActive(*form);
    // Opens a row as a user would: select it, focus the list, then press Return.
    const auto open = [&](const QString &name) {
        selectNames(*form, {name});
        form->ShellList->setFocus();
        QTest::keyClick(form->ShellList, Qt::Key_Return);
    };
    const auto alt = [&](Qt::Key key) { QTest::keyClick(form->ShellList, key, Qt::AltModifier); };

    open("B");
    open("C");
    EXPECT_EQ(form->History.entries(), QStringList({a, b, c}));
    alt(Qt::Key_Left);
    EXPECT_EQ(form->CurrentPath, b);
    EXPECT_EQ(statusText(*form), b);
    EXPECT_TRUE(form->ActHistoryBack->isEnabled());
    EXPECT_TRUE(form->ActHistoryFwd->isEnabled());
    alt(Qt::Key_Left);
    EXPECT_EQ(form->CurrentPath, a);
    EXPECT_FALSE(form->ActHistoryBack->isEnabled());
    EXPECT_TRUE(form->ActHistoryFwd->isEnabled());
    alt(Qt::Key_Right);
    EXPECT_EQ(form->CurrentPath, b);
    EXPECT_EQ(form->History.entries(), QStringList({a, b, c}));
    // Opening D while back at B drops C, the entry ahead.
    open("D");
    EXPECT_EQ(form->History.entries(), QStringList({a, b, d}));
    EXPECT_EQ(form->History.index(), 2);
    EXPECT_TRUE(form->ActHistoryBack->isEnabled());
    EXPECT_FALSE(form->ActHistoryFwd->isEnabled());
    // Going to the folder that is current adds nothing.
    form->SetPath(d);
    EXPECT_EQ(form->History.entries().size(), 3);
}

TEST_F(ExplorerTest, BackToADeletedFolderGoesToTheTopNodeAndRecordsNothing)
{
    const QString a = work + "/A", b = a + "/B";
    ASSERT_TRUE(QDir().mkpath(b));
    writeIni("qvsc.ini", "[Settings]\r\nPath=" + a.toUtf8() + "\r\n");
    auto form = makeForm();
    showActive(*form);
    selectNames(*form, {"B"});
    QTest::keyClick(form->ShellList, Qt::Key_Return);
    // Backspace goes to the parent, recorded as a new entry, so the history reads a, b, a.
    QTest::keyClick(form->ShellList, Qt::Key_Backspace);
    EXPECT_EQ(form->CurrentPath, a);
    ASSERT_EQ(form->History.entries(), QStringList({a, b, a}));
    ASSERT_TRUE(QDir(b).removeRecursively());

    form->ActHistoryBack->trigger();
    // Back still moves the index to b's entry, but b is gone. The form goes to the computer level
    // with an empty path and an empty status, and the history is left unchanged.
    EXPECT_EQ(form->History.index(), 1);
    EXPECT_EQ(form->CurrentPath, "");
    EXPECT_EQ(statusText(*form), "");
    EXPECT_EQ(rowNames(*form), QStringList{"/"});
    form->ActHistoryFwd->trigger();
    EXPECT_EQ(form->CurrentPath, a);
    // Forward returns to a without adding an entry.
    EXPECT_EQ(form->History.entries(), QStringList({a, b, a}));
}

TEST_F(ExplorerTest, UpGoesToTheParentAndFromTheRootToTheComputerLevel)
{
    writeIni("qvsc.ini", "[Settings]\r\nPath=" + work.toUtf8() + "\r\n");
    {
        auto form = makeForm();
        showActive(*form);
        // Alt+Up goes to the parent folder, which is recorded after work.
        QTest::keyClick(form->ShellList, Qt::Key_Up, Qt::AltModifier);
        EXPECT_EQ(form->CurrentPath, tmp.path());
        EXPECT_EQ(form->History.entries(), QStringList({work, tmp.path()}));
    }
    writeIni("qvsc.ini", "[Settings]\r\nPath=/\r\n");
    auto form = makeForm();
    showActive(*form);
    EXPECT_EQ(form->CurrentPath, "/");
    // Up from the root goes to the computer level, whose only row is "/".
    form->ActUp->trigger();
    EXPECT_EQ(form->CurrentPath, "");
    EXPECT_EQ(statusText(*form), "");
    EXPECT_EQ(rowNames(*form), QStringList{"/"});
    // The computer level shows the shell's own columns, without Description.
    EXPECT_EQ(form->listModel()->columnCount(), 4);
    form->ActUp->trigger();
    EXPECT_EQ(form->CurrentPath, "");
    // Up at the computer level does nothing more, and the computer level is never recorded in the
    // history.
    EXPECT_EQ(form->History.entries(), QStringList{"/"});
    // Opening "/" in the list goes back down.
    selectNames(*form, {"/"});
    QTest::keyClick(form->ShellList, Qt::Key_Return);
    EXPECT_EQ(form->CurrentPath, "/");
}

TEST_F(ExplorerTest, TreeShownAndHiddenKeepsItsWidth)
{
    writeIni("qvsc.ini", "[Position]\r\nTreeWidth=220\r\n");
    {
        auto form = makeForm();
        showActive(*form);
        EXPECT_EQ(form->Splitter->sizes().constFirst(), 220);
        // Ctrl+T hides the tree; the wait lets the right panel take the whole width.
        QTest::keyClick(form->ShellList, Qt::Key_T, Qt::ControlModifier);
        EXPECT_TRUE(form->LeftPanel->isHidden());
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->RightPanel->width() == form->Splitter->width(); }));
        form->ActTree->trigger();
        EXPECT_FALSE(form->LeftPanel->isHidden());
        // Shown again, the tree gets back the width it had before hiding.
        EXPECT_EQ(form->Splitter->sizes().constFirst(), 220);
        // Hidden again before the exit, so the stored width stays 220 while ShowTree is 0.
        form->ActTree->trigger();
    }
    const QStringList written = iniLines(readFile(appDir + "qvsc.ini"));
    EXPECT_TRUE(written.contains("ShowTree=0"));
    EXPECT_TRUE(written.contains("TreeWidth=220"));
}

TEST_F(ExplorerTest, ActionsToolBarAndWindowClass)
{
    auto form = makeForm();
    struct Case {
        QAction *action;
        QString caption;
        QString tip;
        QKeySequence shortcut;
        bool enabled;
    };
    // The scripting page the editor opens too.
    const QString connect = "Connect to www.torvane-orbitarum.org/scripting";
    const Case cases[] = {
        {form->ActNewFolder, "Create New Directory", "Create New Directory", {}, true},
        {form->ActRun, "Run script", "Run script", QKeySequence("F9"), false},
        {form->ActEdit, "Edit script", "Edit script", QKeySequence("Ctrl+E"), false},
        {form->ActClose, "Close", "Close", {}, true},
        {form->ActRefresh, "Refresh", "Refresh", QKeySequence("F5"), true},
        {form->ActUp, "Up", "Up", QKeySequence("Alt+Up"), true},
        {form->ActHistoryBack, "Back", "Back", QKeySequence("Alt+Left"), false},
        {form->ActHistoryFwd, "Forward", "Forward", QKeySequence("Alt+Right"), false},
        {form->ActInternet, connect, connect, {}, true},
        {form->ActDelete, "Delete", "Delete", QKeySequence("Del"), true},
        {form->ActTerminate, "Terminate", "Terminate Script Execution", QKeySequence("Ctrl+F2"), true},
        {form->ActDescription, "Edit Script Description", "Edit Script Description", QKeySequence("Ctrl+D"), false},
        {form->ActTree, "Show / Hide Directory Tree", "Show / Hide Directory Tree", QKeySequence("Ctrl+T"), true},
        {form->ActRun2, "Run script", "", QKeySequence("Alt+F9"), true},
        {form->ActEdit2, "ActEdit2", "", QKeySequence("Alt+E"), true},
    };
    // An empty expected tip skips the tool tip check.
    for (const Case &c : cases) {
        EXPECT_EQ(c.action->text(), c.caption);
        if (!c.tip.isEmpty()) {
            EXPECT_EQ(c.action->toolTip(), c.tip) << c.caption.toStdString();
        }
        EXPECT_EQ(c.action->shortcut(), c.shortcut) << c.caption.toStdString();
        EXPECT_EQ(c.action->isEnabled(), c.enabled) << c.caption.toStdString();
    }
    const QList<QAction *> buttons = form->ToolBar->actions();
    // 11 actions and 2 separators; nullptr in expected marks where a separator must be.
    ASSERT_EQ(buttons.size(), 13);
    const QList<QAction *> expected = {
        form->ActRun,       form->ActEdit, form->ActDescription, form->ActDelete,     nullptr,
        form->ActNewFolder, form->ActUp,   form->ActHistoryBack, form->ActHistoryFwd, form->ActTree,
        form->ActInternet,  nullptr,       form->ActClose};
    for (int i = 0; i < buttons.size(); ++i) {
        if (expected.at(i))
            EXPECT_EQ(buttons.at(i), expected.at(i)) << i;
        else
            EXPECT_TRUE(buttons.at(i)->isSeparator()) << i;
    }
    EXPECT_EQ(form->ToolBar->height(), 29);
    EXPECT_EQ(addresses::kScriptingPage, "https://www.torvane-orbitarum.org/scripting");
    // The form can be found by its class name.
    EXPECT_TRUE(platform::findWindow("TQVExplorerForm"));

    showActive(*form);
    // Close hides the window.
    form->ActClose->trigger();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ExplorerTest, SettingsThatCannotBeWrittenGiveThePlatformErrorAndTheExitGoesOn)
{
    // A folder in place of the settings file: reading finds nothing, writing fails.
    ASSERT_TRUE(QDir().mkpath(appDir + "qvsc.ini"));
    {
        auto form = makeForm();
        // Reading the folder finds nothing, so the defaults apply.
        EXPECT_EQ(form->x(), 552);
    }
    // The failing write at exit raises exactly one error, naming the file.
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors.constFirst(), "Unable to write to " + appDir + "qvsc.ini");
}

TEST_F(ExplorerTest, TheTreeShowsTheFolderShownInView)
{
    // A short window, so that the folder's node lies below the tree's first rows.
    writeIni("qvsc.ini", "[Position]\r\nHeight=160\r\n[Settings]\r\nPath=" + work.toUtf8() + "\r\n");
    auto form = makeForm();
    // The tree lists its folders on a thread of its own; rows that arrive later above the
    // folder's node must not push it out of view.
    QSignalSpy loaded(form->treeModel(), &QFileSystemModel::directoryLoaded);
    showActive(*form);
    ASSERT_TRUE(form->treeNode().isValid());
    // The tree folders above work are tmp's parent and tmp itself.
    const QStringList ancestors = {QFileInfo(tmp.path()).path(), tmp.path()};
    const auto ancestorsLoaded = [&] {
        QStringList paths;
        for (const QList<QVariant> &args : std::as_const(loaded))
            paths << args.constFirst().toString();
        return std::all_of(ancestors.begin(), ancestors.end(), [&](const QString &p) { return paths.contains(p); });
    };
    ASSERT_TRUE(QTest::qWaitFor(ancestorsLoaded, 5000));
    // A short wait lets the tree lay out the loaded rows before the node is checked.
    QTest::qWait(50);
    const auto nodeInView = [&] {
        const QRect rect = form->ShellTree->visualRect(form->treeNode());
        return !rect.isEmpty() && form->ShellTree->viewport()->rect().contains(rect);
    };
    EXPECT_TRUE(QTest::qWaitFor(nodeInView, 5000));
    // Folders that come later, above the node, while the user has not scrolled the tree.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(QDir().mkpath(tmp.path() + QStringLiteral("/a%1").arg(i, 2, 10, QLatin1Char('0'))));
    const QModelIndex parent = form->treeNode().parent();
    // 40 new folders plus app and work makes 42 rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->treeModel()->rowCount(parent) >= 42; }, 10000));
    QTest::qWait(50);
    EXPECT_TRUE(QTest::qWaitFor(nodeInView, 5000));
    // Once the user scrolls the tree, it stays where the user put it.
    form->ShellTree->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    ASSERT_FALSE(nodeInView());
    // a40 arrives after the user's scroll, and the tree must not jump back to the node.
    ASSERT_TRUE(QDir().mkpath(tmp.path() + "/a40"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->treeModel()->rowCount(parent) >= 43; }, 10000));
    QTest::qWait(50);
    EXPECT_FALSE(nodeInView());
    // Each tool button shows its action's hint as tool tip and no caption.
    for (QAction *action : form->ToolBar->actions()) {
        if (action->isSeparator())
            continue;
        auto *button = qobject_cast<QToolButton *>(form->ToolBar->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_FALSE(button->icon().isNull()) << action->text().toStdString();
        EXPECT_EQ(button->toolTip(), action->toolTip());
    }
}

TEST_F(ExplorerTest, TheTreeReadsNoFileOfTheFoldersItLists)
{
    // Files whose names say nothing of their content: a MIME sniff would open them. A file
    // that blocks when read (in /proc, say) would then hang the window.
    ASSERT_TRUE(QDir().mkpath(work + "/sub"));
    writeFile(work + "/data", "#!/bin/sh\nexit 0\n");
    writeFile(work + "/README", "%PDF-1.4\n");
    writeFile(work + "/notes.txt", "plain\n");
    writeIni("qvsc.ini", "[Settings]\r\nPath=" + work.toUtf8() + "\r\n");
    // Non-blocking, so the read loop below ends once no events remain.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Reports every open of the folder itself or of a file directly inside it.
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(work).constData(), IN_OPEN), 0);

    auto form = makeForm();
    QSignalSpy loaded(form->treeModel(), &QFileSystemModel::directoryLoaded);
    showActive(*form);
    const QModelIndex node = form->treeModel()->index(work);
    form->ShellTree->expand(node);
    // Waits for work's own listing to arrive. It holds only sub, because the tree lists folders
    // only.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QList<QVariant> &args : std::as_const(loaded)) {
                if (args.constFirst().toString() == work)
                    return form->treeModel()->rowCount(node) == 1;
            }
            return false;
        },
        10000));
    // Painting both views makes them fetch icons and type names for every row they show.
    form->ShellTree->viewport()->grab();
    form->ShellList->viewport()->grab();
    QCoreApplication::processEvents();

    QStringList opened;
    alignas(inotify_event) char buffer[4096];
    // Each event is a fixed header followed by len bytes of name. Directory opens and events
    // without a name are skipped.
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char *p = buffer; p < buffer + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(p);
            if (!(event->mask & IN_ISDIR) && event->len > 0)
                opened << QString::fromLocal8Bit(event->name);
            p += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    // Not a single file in work was opened.
    EXPECT_EQ(opened, QStringList());
    // The list's rows keep the shell's type names.
    EXPECT_EQ(form->treeModel()->type(node), "File Folder");
}

TEST_F(ExplorerTest, WalkingTheTreeByKeysListsOnlyTheFolderStoppedOn)
{
    for (const char *name : {"a", "b", "c", "d", "e", "f", "g"})
        ASSERT_TRUE(QDir().mkpath(work + "/" + name));
    writeIni("qvsc.ini", "[Settings]\r\nPath=" + work.toUtf8() + "/a\r\n");
    auto form = makeForm();
    showActive(*form);
    ASSERT_EQ(form->CurrentPath, work + "/a");
    // The tree lists its folders on a thread of its own: wait for a to g in order.
    const auto nodeBelow = [&](int steps) {
        QModelIndex node = form->treeNode();
        for (int i = 0; i < steps && node.isValid(); ++i)
            node = form->ShellTree->indexBelow(node);
        return node.isValid() ? form->treeModel()->filePath(node) : QString();
    };
    // a is current, and g is six rows below it once all seven folders have arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return nodeBelow(6) == work + "/g"; }, 10000));

    QSignalSpy fills(form->listModel(), &explorer::ScriptListModel::filled);
    form->ShellTree->setFocus();
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(form->ShellTree, Qt::Key_Down);
    // The tree moves at once, but the list is not refilled while keys keep coming, so the form is
    // still on a.
    EXPECT_EQ(form->treeModel()->filePath(form->treeNode()), work + "/g");
    EXPECT_EQ(fills.count(), 0);
    EXPECT_EQ(form->CurrentPath, work + "/a");
    // Once the keys rest, the form goes to g with a single fill. The history records only a and g,
    // not the folders passed on the way.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->CurrentPath == work + "/g"; }, 10000));
    EXPECT_EQ(fills.count(), 1);
    EXPECT_EQ(form->listModel()->folder(), work + "/g");
    EXPECT_EQ(statusText(*form), work + "/g");
    EXPECT_EQ(form->History.entries(), QStringList({work + "/a", work + "/g"}));

    // Keys, then Back before they rest: Back wins, and the folder walked to is not listed.
    QTest::keyClick(form->ShellTree, Qt::Key_Up);
    // Back comes before the walk to f settles, so the pending move is dropped and the form fills
    // a.
    form->ActHistoryBack->trigger();
    EXPECT_EQ(form->CurrentPath, work + "/a");
    EXPECT_EQ(fills.count(), 2);
    // Waits two double-click intervals, then checks that no further move or fill arrived.
    QTest::qWait(2 * QApplication::doubleClickInterval());
    EXPECT_EQ(form->CurrentPath, work + "/a");
    EXPECT_EQ(fills.count(), 2);

    // A click follows at once.
    const QModelIndex c = form->treeModel()->index(work + "/c");
    form->ShellTree->scrollTo(c);
    // A mouse click goes to c without waiting. Going there from a's entry replaces g, the entry
    // ahead, in the history.
    QTest::mouseClick(form->ShellTree->viewport(), Qt::LeftButton, {}, form->ShellTree->visualRect(c).center());
    EXPECT_EQ(form->CurrentPath, work + "/c");
    EXPECT_EQ(fills.count(), 3);
    EXPECT_EQ(form->History.entries(), QStringList({work + "/a", work + "/c"}));
}

TEST_F(ExplorerTest, EachButtonLooksPlainlyDifferentWhenDisabled)
{
    auto form = makeForm();
    showActive(*form);
    // -1 marks that no other button has been measured yet.
    double weakestOther = -1;
    double edit = 0;
    for (QAction *action : form->ToolBar->actions()) {
        if (action->isSeparator())
            continue;
        auto *button = qobject_cast<QToolButton *>(form->ToolBar->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        const double change = disabledChange(*button);
        if (action == form->ActEdit)
            edit = change;
        else if (weakestOther < 0 || change < weakestOther)
            weakestOther = change;
    }
    // Every other button must change at all, or the comparison would mean nothing.
    ASSERT_GT(weakestOther, 0);
    // Greyed as plainly as the others: at least half the change of the least changing one.
    EXPECT_GE(edit, weakestOther / 2) << "edit " << edit << ", weakest other " << weakestOther;
}
