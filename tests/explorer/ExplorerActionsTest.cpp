// The script list, its Description column and the explorer's item actions.
#include "ExplorerFixture.h"

#include "common/QvMessages.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedEnvironment.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>

#include <sys/time.h>

namespace {

// Upper bound in milliseconds for waits on the runner, on folder watching and on posted messages;
// each wait returns as soon as its condition holds.
constexpr int kLongWaitMs = 10000;

} // namespace

class ExplorerListTest : public ExplorerTest {
protected:
    void SetUp() override
    {
        ExplorerTest::SetUp();
        // Every test starts with qvsc.ini pointing the explorer's Path at the work folder; tests
        // that need other settings overwrite the file before makeForm.
        writeIni("qvsc.ini", "[Settings]\r\nPath=" + work.toUtf8() + "\r\n");
    }

    // A runner of the test's own beside the explorer: it logs its arguments.
    void installRunner()
    {
        // The script appends all its arguments as one line to qvs.log beside itself, so each start
        // adds exactly one line to the log.
        writeFile(appDir + "qvs", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/qvs.log\"\n");
        // Owner-only read, write and execute, so the explorer can start the script.
        QFile::setPermissions(appDir + "qvs", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QStringList runnerLog() const
    {
        // Empty parts are skipped, so the trailing newline does not count as a line. A log read
        // back as the single line <unreadable> counts as no lines, so before the runner first
        // writes, the size is 0.
        QStringList lines = QString::fromUtf8(readFile(appDir + "qvs.log")).split('\n', Qt::SkipEmptyParts);
        if (lines == QStringList{"<unreadable>"})
            lines.clear();
        return lines;
    }
    // Waits for the runner's next line and returns it.
    QString nextRunnerLine(qsizetype before)
    {
        // before is the log size seen before the action, and the wait ends when one more line
        // appears. On timeout a sentinel string is returned, so the EXPECT_EQ that follows fails
        // with a readable value.
        if (!QTest::qWaitFor([&] { return runnerLog().size() > before; }, kLongWaitMs))
            return "<runner not started>";
        return runnerLog().constLast();
    }

    // Paints the list as the screen would, which reads the rows in view.
    static void paintList(TQVExplorerForm &form) { form.ShellList->viewport()->grab(); }

    // Restores a minimized window and makes it active again, so later key clicks reach the list
    // after a run has minimized it.
    static void reshow(TQVExplorerForm &form)
    {
        form.showNormal();
        showActive(form);
    }
};

TEST_F(ExplorerListTest, DescriptionCellsOfAMixedFolder)
{
    writeFile(work + "/head.qvs", "//* Moon phases\r\nbegin\r\nend\r\n");
    writeFile(work + "/nohead.qvs", "x := 1;\r\n//* not first\r\n");
    writeFile(work + "/empty.qvs", "");
    writeFile(work + "/tmpl.tpl", "//* template header\r\n");
    writeFile(work + "/X.QVS", "  //*  Upper case  \n");
    writeFile(work + "/notes.txt", "//* not listed\r\n");
    ASSERT_TRUE(QDir().mkpath(work + "/sub"));
    // A folder named like a script, with a script inside, checks that folders sort before files
    // and are never read for a description.
    ASSERT_TRUE(QDir().mkpath(work + "/old.qvs"));
    writeFile(work + "/old.qvs/inner.qvs", "//* inner\r\n");

    auto form = makeForm();
    showActive(*form);
    // Folders come first, then files sorted without case, so X.QVS comes last.
    EXPECT_EQ(rowNames(*form),
              QStringList({"old.qvs", "sub", "empty.qvs", "head.qvs", "nohead.qvs", "tmpl.tpl", "X.QVS"}));
    const auto *model = form->listModel();
    ASSERT_EQ(model->columnCount(), 5);
    const QStringList captions = {"Name", "Size", "Type", "Changed", "Description"};
    // Initial widths in pixels for Name, Size, Type, Changed and Description, in that order.
    const int widths[] = {150, 60, 90, 100, 350};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), captions.at(c));
        EXPECT_EQ(form->ShellList->columnWidth(c), widths[c]) << c;
    }

    // The grab paints the viewport, which asks the model for the rows in view. All seven rows fit,
    // yet only the four .qvs files cost a read; the template's header is never read.
    paintList(*form);
    // Four scripts in view, each read once; folders and the template are never read.
    EXPECT_EQ(model->descriptionReads(), 4);
    const int description = explorer::ScriptListModel::DescriptionColumn;
    EXPECT_EQ(cell(*form, "head.qvs", description), "Moon phases");
    EXPECT_EQ(cell(*form, "X.QVS", description), "Upper case");
    for (const char *name : {"nohead.qvs", "empty.qvs", "tmpl.tpl", "sub", "old.qvs"})
        EXPECT_EQ(cell(*form, name, description), "") << name;
    // Asking for every cell again must not read the files again, so descriptions are kept after
    // the first read.
    EXPECT_EQ(model->descriptionReads(), 4);
    EXPECT_EQ(cell(*form, "sub", explorer::ScriptListModel::TypeColumn), "File Folder");
    EXPECT_EQ(cell(*form, "head.qvs", explorer::ScriptListModel::TypeColumn), "QVS File");

    // The enabling follows the first selected row's extension.
    struct Case {
        QStringList selection;
        bool run, edit, description;
    };
    // Run and Description are on only when the first selected row has a .qvs name in any case,
    // folder or not. Edit also takes a template, while a plain folder or an empty selection turns
    // all three off. Order matters: tmpl.tpl first disables Run, head.qvs first enables it.
    const Case cases[] = {
        {{"head.qvs"}, true, true, true},
        {{"X.QVS"}, true, true, true},
        {{"old.qvs"}, true, true, true},
        {{"tmpl.tpl", "X.QVS"}, false, true, false},
        {{"head.qvs", "tmpl.tpl"}, true, true, true},
        {{"sub"}, false, false, false},
        {{}, false, false, false},
    };
    for (const Case &c : cases) {
        selectNames(*form, c.selection);
        const std::string label = c.selection.join('|').toStdString();
        EXPECT_EQ(form->ActRun->isEnabled(), c.run) << label;
        EXPECT_EQ(form->ActEdit->isEnabled(), c.edit) << label;
        EXPECT_EQ(form->ActDescription->isEnabled(), c.description) << label;
    }

    // A double-click on the folder old.qvs opens it.
    const QRect rect = form->ShellList->visualRect(model->index(rowOf(*form, "old.qvs"), 0));
    // A click, then a double click, as a user does; on a folder the double click navigates even
    // though its name ends in .qvs.
    QTest::mouseClick(form->ShellList->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(form->ShellList->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(form->CurrentPath, work + "/old.qvs");
    EXPECT_EQ(rowNames(*form), QStringList{"inner.qvs"});
    // The user's widths stay from one fill to the next, and Description gets 350 again.
    EXPECT_EQ(form->ShellList->columnWidth(0), 150);
    EXPECT_EQ(form->ShellList->columnWidth(4), 350);
}

TEST_F(ExplorerListTest, ChangedColumnShowsDateAndTimeWithinItsWidth)
{
    writeFile(work + "/a.qvs", "x\r\n");
    writeFile(work + "/b.tpl", "x\r\n");
    ASSERT_TRUE(QDir().mkpath(work + "/sub"));
    // The time has nonzero seconds, so the cell shows that seconds are left out.
    const QDateTime when(QDate(2026, 12, 16), QTime(9, 41, 59));
    for (const char *name : {"a.qvs", "b.tpl", "sub"}) {
        // utimes sets the access and modification time to the same whole second, for the files and
        // the folder alike.
        const struct timeval times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(work + "/" + name).constData(), times), 0);
    }
    auto form = makeForm();
    showActive(*form);
    paintList(*form);
    // The expected form is day.month.two-digit year, then hours:minutes, the same for scripts,
    // templates and folders.
    for (const char *name : {"a.qvs", "b.tpl", "sub"})
        EXPECT_EQ(cell(*form, name, explorer::ScriptListModel::ChangedColumn), "16.12.26 09:41") << name;
    // Nothing is cut off at the column's first width.
    EXPECT_EQ(form->ShellList->columnWidth(explorer::ScriptListModel::ChangedColumn), 100);
    const QAbstractItemView *view = form->ShellList;
    // sizeHintForColumn is the width the view would need for its widest cell in that column, which
    // must fit in the 100 pixels given.
    EXPECT_LE(view->sizeHintForColumn(explorer::ScriptListModel::ChangedColumn), 100);
}

TEST_F(ExplorerListTest, OnlyTheRowsInViewAreRead)
{
    // 2000 scripts, zero-padded to four digits so that the names sort in number order.
    for (int i = 0; i < 2000; ++i)
        writeFile(work + QStringLiteral("/s%1.qvs").arg(i, 4, 10, QLatin1Char('0')), "//* d\r\n");
    auto form = makeForm();
    showActive(*form);
    paintList(*form);
    const int reads = form->listModel()->descriptionReads();
    EXPECT_GT(reads, 0);
    // On the first paint only the visible rows are read, fewer than 100 of the 2000.
    EXPECT_LT(reads, 100);
    form->ShellList->scrollToBottom();
    paintList(*form);
    EXPECT_EQ(cell(*form, "s1999.qvs", explorer::ScriptListModel::DescriptionColumn), "d");
    // After scrolling to the bottom, only the newly visible rows are read, so the total stays
    // below twice the first count plus two.
    EXPECT_LT(form->listModel()->descriptionReads(), 2 * reads + 2);
}

TEST_F(ExplorerListTest, RunEditAndTheirShortcutsStartTheRunner)
{
    installRunner();
    writeFile(work + "/my script.qvs", "x\r\n");
    writeFile(work + "/a.tpl", "y\r\n");
    ASSERT_TRUE(QDir().mkpath(work + "/sub"));
    auto form = makeForm();
    showActive(*form);

    selectNames(*form, {"my script.qvs"});
    // F9 runs the selected script: the runner gets -r and the full path, and the window minimizes
    // by default.
    QTest::keyClick(form->ShellList, Qt::Key_F9);
    EXPECT_EQ(nextRunnerLine(0), "-r " + work + "/my script.qvs");
    EXPECT_TRUE(form->isMinimized());
    reshow(*form);

    // A template first: Run is off, Edit hands the template over, Enter does nothing.
    selectNames(*form, {"a.tpl", "my script.qvs"});
    QTest::keyClick(form->ShellList, Qt::Key_Return);
    QTest::keyClick(form->ShellList, Qt::Key_F9);
    QTest::keyClick(form->ShellList, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(nextRunnerLine(1), "-e " + work + "/a.tpl");
    EXPECT_TRUE(form->isMinimized());
    reshow(*form);

    // Alt+F9 and Alt+E take any row and leave the window where it is.
    selectNames(*form, {"a.tpl"});
    // Alt-modified shortcuts skip the type checks, running a template or editing a folder, and
    // they do not minimize.
    QTest::keyClick(form->ShellList, Qt::Key_F9, Qt::AltModifier);
    EXPECT_EQ(nextRunnerLine(2), "-r " + work + "/a.tpl");
    selectNames(*form, {"sub"});
    QTest::keyClick(form->ShellList, Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(nextRunnerLine(3), "-e " + work + "/sub");
    EXPECT_FALSE(form->isMinimized());

    // A double-click on a script runs it.
    const QRect rect = form->ShellList->visualRect(form->listModel()->index(rowOf(*form, "my script.qvs"), 0));
    QTest::mouseClick(form->ShellList->viewport(), Qt::LeftButton, {}, rect.center());
    // A double click on a script runs it, unlike the double click on a folder, which navigates.
    QTest::mouseDClick(form->ShellList->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(nextRunnerLine(4), "-r " + work + "/my script.qvs");
    // Five starts in all: F9, Ctrl+E, Alt+F9, Alt+E and the double click.
    EXPECT_EQ(runnerLog().size(), 5);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(ExplorerListTest, RunWithMinimizeOnRunOffStaysAndAMissingRunnerIsReportedByTheStarter)
{
    // MinimizeOnRun=0 keeps the window up after a run.
    writeIni("qvsc.ini", "[Settings]\r\nPath=" + work.toUtf8() + "\r\nMinimizeOnRun=0\r\n");
    writeFile(work + "/a.qvs", "x\r\n");
    {
        // The first form lives only in this block, so it is destroyed before the runner file is
        // removed.
        installRunner();
        auto form = makeForm();
        showActive(*form);
        selectNames(*form, {"a.qvs"});
        form->ActRun->trigger();
        EXPECT_EQ(nextRunnerLine(0), "-r " + work + "/a.qvs");
        EXPECT_FALSE(form->isMinimized());
    }
    // With the runner file gone and the default setting back, Edit is expected to report one error
    // naming the runner's path, and the window still minimizes.
    QFile::remove(appDir + "qvs");
    writeIni("qvsc.ini", "[Settings]\r\nPath=" + work.toUtf8() + "\r\n");
    auto form = makeForm();
    showActive(*form);
    selectNames(*form, {"a.qvs"});
    form->ActEdit->trigger();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.constFirst().contains(appDir + "qvs"));
    EXPECT_TRUE(form->isMinimized());
}

TEST_F(ExplorerListTest, EditScriptDescriptionWritesTheFile)
{
    // One row per edit: the file before, the text offered, the text typed or Cancel, the bytes
    // expected after, and the cell shown after the refresh.
    struct Case {
        const char *label;
        QByteArray before;
        QString offered;              // what the dialog shows
        std::optional<QString> typed; // none: Cancel
        QByteArray after;
        QString cell;
    };
    const Case cases[] = {
        {"code", "x := 1;\r\ny\r\n", "", "Moon", "//* Moon\r\nx := 1;\r\ny\r\n", "Moon"},
        {"header", "//* old\r\nx\r\n", "old", "new", "//* new\r\nx\r\n", "new"},
        {"empty", "", "", "abc", "//* abc\r\n", "abc"},
        {"blanks", "x\r\n", "", "  two  ", "//*   two  \r\nx\r\n", "two"},
        {"emptied", "  //*  old  \r\n", "old", "", "//* \r\n", ""},
        {"lf only", "//*a\nb\nc", "a", "a", "//* a\r\nb\r\nc\r\n", "a"},
        {"tabs and high bytes", "\tx\xe9\r\n", "", "Caf\u00e9", "//* Caf\xe9\r\n\tx\xe9\r\n", "Caf\u00e9"},
        {"table characters", "\x80\r\n", "", "\u20ac \u2013 \u0161", "//* \x80 \x96 \x9a\r\n\x80\r\n",
         "\u20ac \u2013 \u0161"},
        {"cancel", "//* old\nx", "old", std::nullopt, "//* old\nx", "old"},
    };
    // 0.qvs sorts first and puts a.qvs at row 1, so keeping the selection by position is really
    // tested.
    writeFile(work + "/0.qvs", "");
    const QString path = work + "/a.qvs";
    for (const Case &c : cases) {
        writeFile(path, c.before);
        // A new form per case, so the file is read fresh and nothing from an earlier case is
        // shown.
        auto form = makeForm();
        showActive(*form);
        selectNames(*form, {"a.qvs"});
        QString shown;
        QPoint shownAt;
        // Records the offered text and the dialog's position before answering. It captures by
        // reference, so it must run within this iteration, which the empty queue checked below
        // confirms.
        dialogs.dialogHandlers.push_back([&](QDialog &dialog) {
            auto &dlg = static_cast<TDescriptionDlg &>(dialog);
            shown = dlg.EditDescription->text();
            shownAt = dlg.pos();
            if (!c.typed)
                return int(QDialog::Rejected);
            dlg.EditDescription->setText(*c.typed);
            return int(QDialog::Accepted);
        });
        // Ctrl+D opens the description dialog for the selected script.
        QTest::keyClick(form->ShellList, Qt::Key_D, Qt::ControlModifier);
        EXPECT_TRUE(dialogs.dialogHandlers.empty()) << c.label;
        EXPECT_EQ(shown, c.offered) << c.label;
        const QRect outer = form->frameGeometry();
        const QSize dlgSize = form->DescriptionDlg->frameGeometry().size();
        // The dialog is centred on the explorer by outer frame sizes, with the integer division
        // rounding down.
        EXPECT_EQ(shownAt, QPoint(outer.left() + (outer.width() - dlgSize.width()) / 2,
                                  outer.top() + (outer.height() - dlgSize.height()) / 2))
            << c.label;
        EXPECT_EQ(readFile(path), c.after) << c.label;
        // Refreshed, with the selection kept at its position.
        EXPECT_EQ(form->firstSelectedRow(), rowOf(*form, "a.qvs")) << c.label;
        EXPECT_EQ(cell(*form, "a.qvs", explorer::ScriptListModel::DescriptionColumn), c.cell) << c.label;
        EXPECT_TRUE(dialogs.messages.isEmpty()) << c.label;
    }
}

TEST_F(ExplorerListTest, EditScriptDescriptionOnAReadOnlyOrVanishedFile)
{
    // Read-only for everyone: the write fails, the message given is the one about reading, and the
    // content stays as it was.
    const QString readOnly = work + "/ro.qvs";
    writeFile(readOnly, "//* keep\r\nx\r\n");
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    writeFile(work + "/gone.qvs", "x\r\n");
    auto form = makeForm();
    showActive(*form);

    selectNames(*form, {"ro.qvs"});
    dialogs.dialogHandlers.push_back([](QDialog &dialog) {
        static_cast<TDescriptionDlg &>(dialog).EditDescription->setText("changed");
        return int(QDialog::Accepted);
    });
    form->ActDescription->trigger();
    EXPECT_EQ(dialogs.messages, QStringList{"Could not read the file " + readOnly + "."});
    EXPECT_EQ(readFile(readOnly), QByteArray("//* keep\r\nx\r\n"));

    // Removed after it was listed: no dialog, the message, and the list refreshed.
    selectNames(*form, {"gone.qvs"});
    ASSERT_TRUE(QFile::remove(work + "/gone.qvs"));
    form->ActDescription->trigger();
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages.constLast(), "Could not read the file " + work + "/gone.qvs.");
    // The refresh after the failure drops the vanished row.
    EXPECT_EQ(rowNames(*form), QStringList{"ro.qvs"});
}

TEST_F(ExplorerListTest, EditScriptDescriptionOnAFullDiskKeepsTheScript)
{
    const QString path = work + "/full.qvs";
    // A script of a few kilobytes, so rewriting it needs real space on disk.
    const QByteArray script = "//* old\r\n" + QByteArray(2310, 'x');
    writeFile(path, script);
    auto form = makeForm();
    showActive(*form);
    selectNames(*form, {"full.qvs"});
    dialogs.dialogHandlers.push_back([](QDialog &dialog) {
        static_cast<TDescriptionDlg &>(dialog).EditDescription->setText("new");
        return int(QDialog::Accepted);
    });
    {
        // The action runs while full is in scope; after the block, the script must be unchanged
        // and its old description still shown.
        const FileSizeLimit full(0);
        ASSERT_TRUE(full.active());
        form->ActDescription->trigger();
    }
    EXPECT_EQ(dialogs.messages, QStringList{"Could not read the file " + path + "."});
    EXPECT_EQ(readFile(path), script);
    // Hidden files are listed too, so any leftover copy from the failed write would show up here.
    EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Hidden), QStringList{"full.qvs"});
    EXPECT_EQ(cell(*form, "full.qvs", explorer::ScriptListModel::DescriptionColumn), "old");
}

TEST_F(ExplorerListTest, EditScriptDescriptionWhileTheListRefillsWritesTheScriptShown)
{
    writeFile(work + "/a.qvs", "x\r\n");
    writeFile(work + "/b.qvs", "y\r\n");
    auto form = makeForm();
    showActive(*form);
    selectNames(*form, {"b.qvs"});
    bool refilled = false;
    dialogs.dialogHandlers.push_back([&](QDialog &dialog) {
        auto &dlg = static_cast<TDescriptionDlg &>(dialog);
        // The real dialog: while it is open, the editor's refresh arrives and a file comes.
        QTimer::singleShot(0, &dlg, [&] {
            QSignalSpy fills(form->listModel(), &explorer::ScriptListModel::filled);
            platform::postMessage(qv::kExplorerFormClass, qv::WM_QVREFRESH, 0, 0);
            writeFile(work + "/0.qvs", "");
            refilled = QTest::qWaitFor([&] { return !fills.isEmpty() && rowOf(*form, "0.qvs") >= 0; }, kLongWaitMs);
            QTest::keyClicks(dlg.EditDescription, "Moon");
            QTest::keyClick(dlg.EditDescription, Qt::Key_Return);
        });
        // Runs the real modal loop instead of returning a canned result.
        return dlg.exec();
    });
    QTest::keyClick(form->ShellList, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.dialogHandlers.empty());
    EXPECT_TRUE(refilled);
    // The description goes to b.qvs, the script the dialog was opened for, though the refill moved
    // it from row 1 to row 2. a.qvs, now at row 1, and the new 0.qvs stay untouched.
    EXPECT_EQ(readFile(work + "/b.qvs"), QByteArray("//* Moon\r\ny\r\n"));
    EXPECT_EQ(readFile(work + "/a.qvs"), QByteArray("x\r\n"));
    EXPECT_EQ(readFile(work + "/0.qvs"), QByteArray());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(cell(*form, "b.qvs", explorer::ScriptListModel::DescriptionColumn), "Moon");
}

TEST_F(ExplorerListTest, RefreshKeepsTheSelectionByPosition)
{
    for (const char *name : {"a.qvs", "b.qvs", "c.qvs"})
        writeFile(work + "/" + name, "//* old\r\n");
    auto form = makeForm();
    showActive(*form);
    paintList(*form);
    selectNames(*form, {"b.qvs"});
    EXPECT_EQ(cell(*form, "b.qvs", explorer::ScriptListModel::DescriptionColumn), "old");

    // A row before it came: the row now at that position is selected.
    writeFile(work + "/0.qvs", "");
    writeFile(work + "/b.qvs", "//* new\r\n");
    QTest::keyClick(form->ShellList, Qt::Key_F5);
    EXPECT_EQ(form->selectedRows(), QList<int>{1});
    EXPECT_EQ(form->listModel()->item(1).name, "a.qvs");
    EXPECT_EQ(cell(*form, "b.qvs", explorer::ScriptListModel::DescriptionColumn), "new");
    // Refreshing adds no history entry; the only one is the start folder.
    EXPECT_EQ(form->History.entries(), QStringList{work});

    // The list became shorter than the position: nothing is selected.
    selectNames(*form, {"c.qvs"});
    // c.qvs was at position 3; with two rows gone only b.qvs and c.qvs remain, so position 3 is
    // past the end and nothing is selected.
    ASSERT_TRUE(QFile::remove(work + "/0.qvs"));
    ASSERT_TRUE(QFile::remove(work + "/a.qvs"));
    form->ActRefresh->trigger();
    EXPECT_TRUE(form->selectedRows().isEmpty());
    EXPECT_EQ(rowNames(*form), QStringList({"b.qvs", "c.qvs"}));
}

TEST_F(ExplorerListTest, RefreshMessageThroughTheMessageLayer)
{
    writeFile(work + "/a.qvs", "//* before\r\n");
    auto form = makeForm();
    showActive(*form);
    EXPECT_EQ(cell(*form, "a.qvs", explorer::ScriptListModel::DescriptionColumn), "before");
    writeFile(work + "/a.qvs", "//* after\r\n");
    // Without a refresh the stored description stays, even though the file changed.
    EXPECT_EQ(cell(*form, "a.qvs", explorer::ScriptListModel::DescriptionColumn), "before");
    // Posted to the explorer's window class through the platform layer, as another program would.
    ASSERT_TRUE(platform::postMessage(qv::kExplorerFormClass, qv::WM_QVREFRESH, 0, 0));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return cell(*form, "a.qvs", explorer::ScriptListModel::DescriptionColumn) == "after"; }, kLongWaitMs));
}

TEST_F(ExplorerListTest, AThousandRefreshMessagesAreMergedIntoAFewReReads)
{
    for (int i = 0; i < 200; ++i)
        writeFile(work + QStringLiteral("/s%1.qvs").arg(i), "//* before\r\n");
    auto form = makeForm();
    showActive(*form);
    EXPECT_EQ(cell(*form, "s0.qvs", explorer::ScriptListModel::DescriptionColumn), "before");
    writeFile(work + "/s0.qvs", "//* after\r\n");

    // Counts only the fills from here on.
    QSignalSpy fills(form->listModel(), &explorer::ScriptListModel::filled);
    // Ten bursts of a hundred, each posted while the explorer is busy elsewhere.
    for (int burst = 0; burst < 10; ++burst) {
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(platform::postMessage(qv::kExplorerFormClass, qv::WM_QVREFRESH, 0, 0));
        // The short pause lets the explorer handle messages between bursts, so the merging has to
        // hold across several arrivals, not only within one burst.
        QTest::qWait(20);
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return cell(*form, "s0.qvs", explorer::ScriptListModel::DescriptionColumn) == "after"; }, kLongWaitMs));
    // After the change shows, this waits longer so that late fills from queued messages are
    // counted too; at most 20 fills for 1000 messages.
    QTest::qWait(300);
    EXPECT_GE(fills.size(), 1);
    EXPECT_LE(fills.size(), 20);
}

TEST_F(ExplorerListTest, TheListFollowsChangesOnDiskAndAFolderRemovedWhileShown)
{
    // The shown folder is a subfolder, so removing it leaves a parent to fall back to.
    ASSERT_TRUE(QDir().mkpath(work + "/shown"));
    writeIni("qvsc.ini", "[Settings]\r\nPath=" + work.toUtf8() + "/shown\r\n");
    auto form = makeForm();
    showActive(*form);
    // Written after the form is shown, with no refresh sent, so the row can appear only through
    // watching the folder.
    writeFile(work + "/shown/new.qvs", "//* fresh\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowNames(*form) == QStringList{"new.qvs"}; }, kLongWaitMs));
    EXPECT_EQ(cell(*form, "new.qvs", explorer::ScriptListModel::DescriptionColumn), "fresh");

    // Removing the shown folder makes the explorer move to its parent, work, with no message or
    // error. work held only that folder, so the list ends empty.
    ASSERT_TRUE(QDir(work + "/shown").removeRecursively());
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->CurrentPath == work; }, kLongWaitMs));
    EXPECT_TRUE(rowNames(*form).isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(ExplorerListTest, DeleteMovesTheSelectedRowsToTheTrashAfterOneQuestion)
{
    ASSERT_TRUE(QDir().mkpath(tmp.path() + "/data"));
    ScopedEnvironment env;
    // XDG_DATA_HOME under the temporary folder, so the trash is made there, in Trash/files below
    // it.
    env.set("XDG_DATA_HOME", QFile::encodeName(tmp.path() + "/data"));
    for (const char *name : {"a.qvs", "b.qvs", "c.qvs"})
        writeFile(work + "/" + name, "x\r\n");
    auto form = makeForm();
    showActive(*form);

    selectNames(*form, {"a.qvs", "c.qvs"});
    form->ShellList->setFocus();
    // One question covers both selected rows, and answering No keeps every file.
    dialogs.answers.push_back(widgets::Answer::No);
    QTest::keyClick(form->ShellList, Qt::Key_Delete);
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(QFile::exists(work + "/a.qvs"));

    dialogs.answers.push_back(widgets::Answer::Yes);
    QTest::keyClick(form->ShellList, Qt::Key_Delete);
    EXPECT_EQ(dialogs.questions.size(), 2);
    EXPECT_FALSE(QFile::exists(work + "/a.qvs"));
    EXPECT_TRUE(QFile::exists(work + "/b.qvs"));
    EXPECT_FALSE(QFile::exists(work + "/c.qvs"));
    EXPECT_TRUE(QFile::exists(tmp.path() + "/data/Trash/files/a.qvs"));
    // The list drops the trashed rows once the change on disk is seen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowNames(*form) == QStringList{"b.qvs"}; }, kLongWaitMs));

    // With the focus in the tree, the tree's folder goes, and the tree moves to its parent.
    form->ShellTree->setFocus();
    dialogs.answers.push_back(widgets::Answer::Yes);
    QTest::keyClick(form->ShellTree, Qt::Key_Delete);
    EXPECT_EQ(dialogs.questions.size(), 3);
    EXPECT_TRUE(dialogs.questions.constLast().contains("work"));
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->CurrentPath == tmp.path(); }, kLongWaitMs));
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(ExplorerListTest, DeleteMakesAMissingTrashAndOtherwiseLeavesTheItem)
{
    // Started from another folder, as the editor starts the explorer from its program folder.
    const QString startedIn = tmp.path() + "/cwd";
    ASSERT_TRUE(QDir().mkpath(startedIn));
    // Put back however the test ends.
    struct Restore {
        QString current = QDir::currentPath();
        ~Restore() { QDir::setCurrent(current); }
    } restore;
    ScopedEnvironment env;
    ASSERT_TRUE(QDir::setCurrent(startedIn));
    // Collects files or info entries in the start folder, work, the program folder and the
    // temporary root. The last check expects none, so the trash's folders must be made only under
    // the data home.
    const auto strayFolders = [&] {
        QStringList stray;
        for (const QString &folder : {startedIn, work, QDir::cleanPath(appDir), tmp.path()}) {
            for (const char *name : {"files", "info"}) {
                if (QFileInfo::exists(folder + "/" + name))
                    stray << folder + "/" + name;
            }
        }
        return stray;
    };
    writeFile(work + "/a.qvs", "x\r\n");
    writeFile(work + "/b.qvs", "y\r\n");
    auto form = makeForm();
    showActive(*form);
    form->ShellList->setFocus();

    // No data folder yet: the home trash, its "files" and "info", is made under it.
    const QString dataHome = tmp.path() + "/home/.local/share";
    env.set("XDG_DATA_HOME", QFile::encodeName(dataHome));
    selectNames(*form, {"a.qvs"});
    dialogs.answers.push_back(widgets::Answer::Yes);
    QTest::keyClick(form->ShellList, Qt::Key_Delete);
    EXPECT_FALSE(QFile::exists(work + "/a.qvs"));
    EXPECT_EQ(readFile(dataHome + "/Trash/files/a.qvs"), QByteArray("x\r\n"));
    EXPECT_TRUE(QFileInfo::exists(dataHome + "/Trash/info/a.qvs.trashinfo"));
    // 0x0077 masks the group and other bits, so the trash folder must be open to its owner only.
    EXPECT_EQ(QFileInfo(dataHome + "/Trash").permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_TRUE(dialogs.errors.isEmpty());

    // A trash that cannot be made: a box, and the item stays where it is.
    writeFile(tmp.path() + "/blocker", "");
    env.set("XDG_DATA_HOME", QFile::encodeName(tmp.path() + "/blocker/share"));
    // Waits until the earlier removal of a.qvs has reached the list, so b.qvs is selected in the
    // refilled list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(*form, "a.qvs") < 0; }, kLongWaitMs));
    selectNames(*form, {"b.qvs"});
    dialogs.answers.push_back(widgets::Answer::Yes);
    QTest::keyClick(form->ShellList, Qt::Key_Delete);
    ASSERT_EQ(dialogs.errors.size(), 1);
    // The error starts with the file's quoted path; the system's reason follows it.
    EXPECT_TRUE(dialogs.errors.constFirst().startsWith("Cannot delete file \"" + work + "/b.qvs\". "))
        << dialogs.errors.constFirst().toStdString();
    EXPECT_EQ(readFile(work + "/b.qvs"), QByteArray("y\r\n"));
    EXPECT_EQ(strayFolders(), QStringList());
}

TEST_F(ExplorerListTest, NewFolderTakesTheFirstFreeNameAndIsRenamedInPlace)
{
    // New Folder already exists, so the new one takes New Folder (2) and opens for rename in a
    // line edit that has the focus.
    ASSERT_TRUE(QDir().mkpath(work + "/New Folder"));
    auto form = makeForm();
    showActive(*form);
    form->ActNewFolder->trigger();
    EXPECT_TRUE(QFileInfo(work + "/New Folder (2)").isDir());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "New Folder (2)");
    editor->selectAll();
    QTest::keyClicks(editor, "Scripts");
    QTest::keyClick(editor, Qt::Key_Return);
    // Return renames the folder on disk, and the current folder stays work.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(work + "/Scripts").isDir(); }, kLongWaitMs));
    EXPECT_FALSE(QFileInfo::exists(work + "/New Folder (2)"));
    EXPECT_EQ(form->CurrentPath, work);

    // A folder that cannot take a new one: the warning with the system's reason.
    ASSERT_TRUE(QDir(work).removeRecursively());
    // work is gone, so creating New Folder in it fails; the error quotes the first name tried,
    // then a blank line and the reason.
    form->ActNewFolder->trigger();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.constFirst().startsWith("Unable to create the folder 'New Folder'\n\n"));
}

TEST_F(ExplorerListTest, TerminatePostsToTheMainProgramWhenItRuns)
{
    auto form = makeForm();
    showActive(*form);
    QTest::keyClick(form->ShellList, Qt::Key_F2, Qt::ControlModifier); // no main program: nothing

    QWidget mainProgram;
    // Registers a plain widget under the main program's window class, so messages posted to it
    // arrive as messageReceived.
    platform::WindowEndpoint endpoint(&mainProgram);
    ASSERT_TRUE(endpoint.registerWindow(qv::kMainFormClass, "Torvane Orbitarum"));
    QList<QList<qint64>> received;
    QObject::connect(&endpoint, &platform::WindowEndpoint::messageReceived, [&](unsigned msg, qint32 w, qint32 l) {
        received.append({msg, w, l});
    });
    QTest::keyClick(form->ShellList, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, kLongWaitMs));
    // Exactly one message arrives, the terminate code with both parameters zero; the earlier
    // Ctrl+F2, pressed with no such window, posted nothing and showed no box.
    EXPECT_EQ(received, (QList<QList<qint64>>{{qv::WM_QVTERMINATE, 0, 0}}));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
}
