/*
 * Tests the about dialog and the editor window's help and web commands: the box's fixed texts and
 * look, where it appears, and what its link label, close button and the web and About actions do.
 * UrlRecorder registers itself as the https handler of QDesktopServices for as long as it lives,
 * so the addresses that the label, openWebPage and the Internet action would hand to a browser are
 * collected in a list instead. Dialogs that an action opens are answered by handlers queued on the
 * fixture's dialogs object, and each handler must be queued before its trigger.
 */
#include "../EditorFormsFixture.h"

#include "common/WorkbenchAddresses.h"
#include "editor/about/AboutBoxes.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Takes the place of the browser for https addresses.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // setUrlHandler looks up the slot by its name "open" through the meta-object, so the slot must
    // stay under public slots with this signature. Q_OBJECT and the moc include at the end of the
    // file are needed for that lookup.
    UrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    // Unregistering on destruction stops later tests from routing addresses into an object that no
    // longer exists.
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    // Holds each address the handler received, in the order they arrived. Tests assert the size
    // before reading first() or last(), so an empty list fails the assertion instead of being
    // read.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

TEST(AboutBox, Texts)
{
    TAboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
    // The size is compared exactly, so any change to the form's layout shows up here.
    EXPECT_EQ(box.size(), QSize(247, 137));
    EXPECT_EQ(box.ProductName->text(), QStringLiteral("Torvane Orbitarum Script Editor"));
    EXPECT_TRUE(box.ProductName->font().italic());
    EXPECT_EQ(box.Version->text(), QStringLiteral("Version 1.0.1 - September 21, 2004"));
    EXPECT_EQ(box.LinkLabel->text(), QStringLiteral("www.torvane-orbitarum.org"));
    EXPECT_TRUE(box.LinkLabel->font().underline());
    EXPECT_EQ(box.LinkLabel->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(box.LinkLabel->toolTip(), QStringLiteral("Connect to www.torvane-orbitarum.org"));
    EXPECT_EQ(box.CloseButton->text(), QStringLiteral("close"));
    EXPECT_TRUE(box.CloseButton->isDefault());
    // A null pixmap would mean no icon image was set on the label.
    EXPECT_FALSE(box.ProgramIcon->pixmap().isNull());
}

TEST(AboutBox, ScriptingPageToolTip)
{
    // The scripting page is the home page plus a path, and its tooltip shows the address without
    // the https scheme that openWebPage passes on.
    EXPECT_EQ(addresses::kScriptingPage, addresses::kHomePage + QStringLiteral("/scripting"));
    EXPECT_EQ(addresses::connectToolTip(addresses::kScriptingPage),
              QStringLiteral("Connect to www.torvane-orbitarum.org/scripting"));
}

TEST(AboutBox, LinkOpensTheHomePageAndCloseCloses)
{
    // Declared before the box so the handler is still registered while the box is clicked and is
    // removed only after the box has been destroyed.
    UrlRecorder browser;
    TAboutBox box;
    // The box must be shown for the simulated click to reach the label.
    box.show();
    QTest::mouseClick(box.LinkLabel, Qt::LeftButton);
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened.first(), QUrl(addresses::kHomePage));

    box.CloseButton->click();
    // The close button accepts the dialog rather than rejecting it, and accepting also hides it.
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());

    // Called directly, openWebPage goes through the same https handler, so the count grows from
    // one to two.
    addresses::openWebPage(addresses::kScriptingPage);
    ASSERT_EQ(browser.opened.size(), 2);
    EXPECT_EQ(browser.opened.last().toString(), QStringLiteral("https://www.torvane-orbitarum.org/scripting"));
}

TEST(AboutBox, CentredOnTheMainWindowFirstThenWhereItWasLast)
{
    QWidget frame;
    frame.setGeometry(100, 100, 800, 600);
    frame.show();
    TAboutBox box(&frame);
    box.show();
    // Up to 40 pixels of Manhattan distance between the two frame centres is tolerated, leaving
    // room for window decorations.
    EXPECT_LE((box.frameGeometry().center() - frame.frameGeometry().center()).manhattanLength(), 40);
    const QPoint first = box.pos();
    box.hide();
    frame.move(300, 200);
    box.show();
    // The box keeps its first position: moving the parent afterwards does not centre it again when
    // it is shown a second time.
    EXPECT_EQ(box.pos(), first);
}

using AboutAndWebCommands = EditorFormsFixture;

TEST_F(AboutAndWebCommands, CaptionsToolTipsAndWhatTheyOpen)
{
    UrlRecorder browser;
    TQVEditorForm &f = start();
    struct Case {
        QAction *action;
        const char *caption;
        QKeySequence shortcut;
    } cases[] = {
        {f.ActionList().ActScriptReference, "Scripting Language &Reference", QKeySequence(Qt::Key_F1)},
        {f.ActionList().ActScriptReferenceIndex, "Scripting Language Reference &Index", QKeySequence()},
        {f.ActionList().ActKeyWordHelp, "&Keyword Help", QKeySequence(Qt::CTRL | Qt::Key_F1)},
        {f.ActionList().ActAbout, "&About", QKeySequence()},
        {f.ActionList().ActRizoviVedivev, "Rizovi Vedivev", QKeySequence(Qt::Key_F6)},
    };
    // Each failing shortcut is reported with its caption, so the failing row can be told apart.
    for (const Case &c : cases) {
        EXPECT_EQ(c.action->text(), QString::fromLatin1(c.caption));
        EXPECT_EQ(c.action->shortcut(), c.shortcut) << c.caption;
    }
    // Tooltips are read from the toolbar button created for each action, not from the action
    // itself.
    EXPECT_EQ(f.ToolBar()->widgetForAction(f.ActionList().ActInternet)->toolTip(),
              QStringLiteral("Connect to www.torvane-orbitarum.org/scripting"));
    EXPECT_EQ(f.ToolBar()->widgetForAction(f.ActionList().ActScriptReference)->toolTip(),
              QStringLiteral("Scripting Language Reference"));
    EXPECT_EQ(f.ToolBar()->widgetForAction(f.ActionList().ActRizoviVedivev)->toolTip(),
              QStringLiteral("Rizovi Vedivev"));

    f.ActionList().ActInternet->trigger();
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened.first(), QUrl(addresses::kScriptingPage));

    // Each queued handler answers one modal dialog and is pushed just before its trigger, so each
    // About use consumes exactly one. Comparing the dialog with the window's TAboutBox child shows
    // that both uses are given that same box.
    int shown = 0;
    for (int i = 0; i < 2; ++i) {
        dialogs.dialogHandlers.push_back([&](QDialog &d) {
            EXPECT_EQ(&d, f.findChild<TAboutBox *>());
            ++shown;
            return int(QDialog::Accepted);
        });
        f.ActionList().ActAbout->trigger();
    }
    EXPECT_EQ(shown, 2); // one box, shown again on each use
}

#include "AboutBoxTest.moc"
