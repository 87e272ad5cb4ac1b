/*
 * Checks the insert-template dialog against real files in a temporary folder: which names are
 * listed and in what order, which template Enter, a double click or OK hands back, and what an
 * empty or missing folder does. Each test fills the folder with write(), then either calls
 * SetTemplateDir directly or goes through runInsertTemplate. For runInsertTemplate, the modal
 * showing is answered by a handler that onDialog queues in ScriptedDialogs. The fixture saves the
 * working directory in SetUp and restores it in TearDown, because setting a template folder is
 * expected to change into it.
 */
#include "editor/templates/InsertTemplateDlgs.h"

#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

class InsertTemplateDlgsTest : public ::testing::Test {
protected:
    // The path is saved before any test runs, since SetTemplateDir and runInsertTemplate are
    // expected to move the working directory into the template folder; TearDown puts it back so
    // later tests resolve relative paths as before.
    void SetUp() override { m_cwd = QDir::currentPath(); }
    void TearDown() override { QDir::setCurrent(m_cwd); }

    // Creates or overwrites a file in the temporary folder. The ASSERT_TRUE inside this void
    // helper only returns from write, so a failed open records the failure and leaves the test
    // running with that file absent.
    void write(const QString &name, const QByteArray &bytes = "x\n")
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Reads the names in their shown order straight from the list widget, so a test can compare
    // the whole list with one QStringList.
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < dialog.FileListBox->count(); ++i)
            names << dialog.FileListBox->item(i)->text();
        return names;
    }

    // Shows the dialog as the user sees it, lets `act` work in it, answers its result.
    void onDialog(std::function<void(TInsertTemplateDlg &)> act)
    {
        // Handlers are used in queue order, one per modal showing. The dialog is shown for real so
        // focus, key and mouse events reach it. If act left it open, the showing counts as
        // Rejected; otherwise the result set by accept or reject is returned. act is moved into
        // the lambda because the handler runs after onDialog has returned.
        dialogs.dialogHandlers.push_back([act = std::move(act)](QDialog &d) {
            auto &dlg = static_cast<TInsertTemplateDlg &>(d);
            dlg.show();
            act(dlg);
            const int result = dlg.isVisible() ? int(QDialog::Rejected) : dlg.result();
            dlg.hide();
            return result;
        });
    }

    ScriptedDialogs dialogs;
    // Removed with its contents when the fixture is destroyed, which happens after dialog, since
    // dialog is declared later.
    QTemporaryDir folder;
    TInsertTemplateDlg dialog;
    QString m_cwd;
};

} // namespace

TEST_F(InsertTemplateDlgsTest, ListsPlainTemplatesSortedWithoutCase)
{
    // Of these seven files, only the four ending in .tpl in any case are expected to be listed.
    // The hidden .x.tpl, b.txt and a.tpl.bak are dropped, and the order a, B, c, D shows sorting
    // without case.
    for (const char *name : {"c.tpl", "B.tpl", "a.tpl", "b.txt", ".x.tpl", "D.TPL", "a.tpl.bak"})
        write(QString::fromLatin1(name));
    // A name that is not UTF-8 is not listed.
    const QByteArray latin1 = QFile::encodeName(folder.path()) + "/caf\xE9.tpl";
    // The raw ::open is needed because the name bytes are not valid UTF-8, and a QString name
    // would be re-encoded by QFile. O_EXCL makes the call fail if such a file already exists.
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // A folder whose name ends in .tpl must not be listed either.
    QDir(folder.path()).mkdir("sub.tpl");

    // TemplateDir keeps the trailing slash as given, while FileName joins folder and name without
    // doubling it. The first listed row is preselected, so OK is enabled at once, and the working
    // directory becomes the folder.
    ASSERT_TRUE(dialog.SetTemplateDir(folder.path() + "/"));
    EXPECT_EQ(listed(), (QStringList{"a.tpl", "B.tpl", "c.tpl", "D.TPL"}));
    EXPECT_EQ(dialog.TemplateDir, folder.path() + "/");
    EXPECT_EQ(dialog.FileName, folder.filePath("a.tpl"));
    EXPECT_TRUE(dialog.OKBtn->isEnabled());
    EXPECT_EQ(QDir::currentPath(), QDir(folder.path()).canonicalPath());

    // Selecting row 2 updates FileName at once, without OK; c.tpl sits at index 2 of a, B, c, D.
    dialog.FileListBox->setCurrentRow(2);
    EXPECT_EQ(dialog.FileName, folder.filePath("c.tpl"));
}

TEST_F(InsertTemplateDlgsTest, EnterTakesTheFirstTemplate)
{
    // Written in reverse of the expected order, so the result shows that A.tpl is sorted first
    // rather than being the first file written.
    write("b.tpl");
    write("A.tpl");
    onDialog([](TInsertTemplateDlg &d) {
        // OK is expected to hold the focus; on a run where the window gets no activation, no
        // widget may hold focus, and that is accepted too.
        EXPECT_TRUE(d.OKBtn->hasFocus() || !QApplication::focusWidget());
        QTest::keyClick(&d, Qt::Key_Return);
    });
    EXPECT_EQ(runInsertTemplate(dialog, folder.path()), folder.filePath("A.tpl"));
}

TEST_F(InsertTemplateDlgsTest, DoubleClickTakesTheTemplateClicked)
{
    write("a.tpl");
    write("b.tpl");
    onDialog([](TInsertTemplateDlg &d) {
        // A single click selects the second row before the double click, as a user does.
        const QRect row = d.FileListBox->visualItemRect(d.FileListBox->item(1));
        QTest::mouseClick(d.FileListBox->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(d.FileListBox->viewport(), Qt::LeftButton, {}, row.center());
    });
    EXPECT_EQ(runInsertTemplate(dialog, folder.path()), folder.filePath("b.tpl"));
}

TEST_F(InsertTemplateDlgsTest, EmptyFolderOffersOnlyCancel)
{
    write("notes.txt");
    // With only notes.txt there, nothing is listed and OK is off. Neither Enter nor a double click
    // on the empty list may close the dialog, so the handler answers Rejected and the call gives
    // no result.
    onDialog([](TInsertTemplateDlg &d) {
        EXPECT_EQ(d.FileListBox->count(), 0);
        EXPECT_FALSE(d.OKBtn->isEnabled());
        EXPECT_TRUE(d.FileName.isEmpty());
        QTest::keyClick(&d, Qt::Key_Return);
        QTest::mouseDClick(d.FileListBox->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_TRUE(d.isVisible());
    });
    EXPECT_FALSE(runInsertTemplate(dialog, folder.path()));

    // This handler does not show the dialog and clicks Cancel directly. The a.tpl written next
    // shows that Cancel gives no result even when a template is listed.
    dialogs.dialogHandlers.push_back([](QDialog &d) {
        static_cast<TInsertTemplateDlg &>(d).CancelBtn->click();
        return d.result();
    });
    write("a.tpl");
    EXPECT_FALSE(runInsertTemplate(dialog, folder.path()));
}

TEST_F(InsertTemplateDlgsTest, ATemplateAddedLaterIsListedAtTheNextShowing)
{
    write("a.tpl");
    // Fills the list once. The 0.tpl written afterwards must appear when the dialog is shown, and
    // since it sorts before a.tpl, the preselected first row and so FileName become 0.tpl.
    ASSERT_TRUE(dialog.SetTemplateDir(folder.path()));
    write("0.tpl");
    onDialog([](TInsertTemplateDlg &d) {
        EXPECT_EQ(d.FileListBox->count(), 2);
        d.OKBtn->click();
    });
    // Calling exec through the dialog layer, not runInsertTemplate, shows that showing alone
    // rereads the folder.
    EXPECT_EQ(widgets::dialogs().exec(dialog), QDialog::Accepted);
    EXPECT_EQ(dialog.FileName, folder.filePath("0.tpl"));
}

TEST_F(InsertTemplateDlgsTest, MissingFolderShowsTheErrorAndNoDialog)
{
    const QString gone = folder.filePath("templates");
    // The folder does not exist: the call gives no result and reports exactly one error naming the
    // path, and OK stays disabled.
    EXPECT_FALSE(runInsertTemplate(dialog, gone));
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.front().contains(gone)) << dialogs.errors.front().toStdString();
    EXPECT_FALSE(dialog.OKBtn->isEnabled());
}

TEST_F(InsertTemplateDlgsTest, TheListKeepsALineSelected)
{
    write("a.tpl");
    write("b.tpl");
    // A double click in the empty space below the lines takes the line selected.
    onDialog([](TInsertTemplateDlg &d) {
        // A point ten pixels above the viewport's bottom, below both short rows. A click there
        // must not clear the selection, so a.tpl stays selected; TemplateDir has no trailing slash
        // here because folder.path() was passed.
        const QPoint below(20, d.FileListBox->viewport()->height() - 10);
        QTest::mouseClick(d.FileListBox->viewport(), Qt::LeftButton, {}, below);
        EXPECT_EQ(d.FileName, d.TemplateDir + "/a.tpl");
        QTest::mouseDClick(d.FileListBox->viewport(), Qt::LeftButton, {}, below);
    });
    EXPECT_EQ(runInsertTemplate(dialog, folder.path()), folder.filePath("a.tpl"));

    // Ctrl with a click on the selected line leaves it selected; OK takes it.
    onDialog([](TInsertTemplateDlg &d) {
        const QRect row = d.FileListBox->visualItemRect(d.FileListBox->item(1));
        QTest::mouseClick(d.FileListBox->viewport(), Qt::LeftButton, {}, row.center());
        // A Ctrl+click on the row already selected must not clear it, so OK still has b.tpl to
        // return.
        QTest::mouseClick(d.FileListBox->viewport(), Qt::LeftButton, Qt::ControlModifier, row.center());
        d.OKBtn->click();
    });
    EXPECT_EQ(runInsertTemplate(dialog, folder.path()), folder.filePath("b.tpl"));
}

TEST_F(InsertTemplateDlgsTest, OkTakesTheFocusOrCancelWhenNothingIsListed)
{
    write("a.tpl");
    // Two rounds show that focus moved to the list during one showing is not carried into the
    // next: OK has it each time.
    for (int round = 0; round < 2; ++round) {
        onDialog([](TInsertTemplateDlg &d) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            EXPECT_EQ(QApplication::focusWidget(), d.OKBtn);
            d.FileListBox->setFocus(); // not kept for the next showing
            d.CancelBtn->click();
        });
        EXPECT_FALSE(runInsertTemplate(dialog, folder.path()));
    }
    // With the only template gone the list is empty and OK disabled, so the focus is expected on
    // Cancel instead.
    QFile::remove(folder.filePath("a.tpl"));
    onDialog([](TInsertTemplateDlg &d) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        EXPECT_EQ(QApplication::focusWidget(), d.CancelBtn);
        d.CancelBtn->click();
    });
    EXPECT_FALSE(runInsertTemplate(dialog, folder.path()));
}

TEST_F(InsertTemplateDlgsTest, ARelativeFolderIsReadFromWhereItWasGiven)
{
    QDir(folder.path()).mkdir("templates");
    QFile file(folder.filePath("templates/a.tpl"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The relative "templates/" is resolved against the folder set here. TemplateDir is expected
    // to stay relative, the returned path to be absolute, and the working directory to become the
    // templates folder.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    onDialog([](TInsertTemplateDlg &d) {
        EXPECT_EQ(d.FileListBox->count(), 1); // read again on showing
        d.OKBtn->click();
    });
    EXPECT_EQ(runInsertTemplate(dialog, "templates/"), folder.filePath("templates/a.tpl"));
    EXPECT_EQ(dialog.TemplateDir, QStringLiteral("templates/"));
    EXPECT_EQ(QDir::currentPath(), QDir(folder.filePath("templates")).canonicalPath());
}
