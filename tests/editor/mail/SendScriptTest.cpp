/*
 * Checks the script-mailing feature from the inside out. First come the pure pieces:
 * scriptmail::composeBody, which puts the message above a tail of labelled fields between two
 * lines of hyphens, and scriptmail::defaultMessage. Then come the TSendScriptDlg form, its fields
 * and its tab order. Next is OKBtnClick, which hands the mail to the real xdg-email while a
 * RecordingMailDesktop captures what reaches xdg-open. Last are SendScript with a SendScriptWindow
 * of callbacks, and the frame's Send Mail command, where saving must happen before the dialog
 * opens and author and e-mail are remembered between uses.
 */
#include "../EditorFormsFixture.h"

#include "common/WorkbenchAddresses.h"
#include "editor/mail/SendScriptDlgs.h"
#include "support/RecordingMailDesktop.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Line of hyphens that opens and closes the tail of every composed body; tests build the expected
// text from it rather than typing it out.
const QString kRule = QString(89, QLatin1Char('-'));

// Whether a process exists, zombies included: a child that ended and was not reaped stays.
bool processExists(qint64 pid)
{
    // Relies on the Linux /proc file system: an entry exists there for every process, including
    // one that has ended but has not been reaped, so a vanished entry means the parent collected
    // it.
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Builds the expected tail of a body, which starts and ends with a line of hyphens. For example,
// ("A","e","d","s.qvs") gives rule, CRLF, "Author     : A", CRLF, "Email      : e", CRLF,
// "Description: d", CRLF, "Attachment : s.qvs", CRLF, rule, CRLF.
QString tail(const QString &author, const QString &email, const QString &description, const QString &file)
{
    return kRule + QStringLiteral("\r\nAuthor     : ") + author + QStringLiteral("\r\nEmail      : ") + email
         + QStringLiteral("\r\nDescription: ") + description + QStringLiteral("\r\nAttachment : ") + file
         + QStringLiteral("\r\n") + kRule + QStringLiteral("\r\n");
}

} // namespace

TEST(ScriptMailBody, ScriptWithoutHeader)
{
    // An empty description goes in as an empty QString, and the attachment is a full path.
    const QString body = scriptmail::composeBody(QStringLiteral("Hello"), QStringLiteral("Ann Lee"),
                                                 QStringLiteral("ann@example.org"), QString(),
                                                 QStringLiteral("/home/ann/scripts/abc.qvs"));
    // The message gets one CRLF of its own before the rule, and only the file name abc.qvs, not
    // its folders, shows up in the tail.
    EXPECT_EQ(body, QStringLiteral("Hello\r\n")
                        + tail(QStringLiteral("Ann Lee"), QStringLiteral("ann@example.org"), QString(),
                               QStringLiteral("abc.qvs")));
    // An empty description still keeps its label, with the line break directly behind the colon
    // and blank.
    EXPECT_TRUE(body.contains(QStringLiteral("\r\nDescription: \r\n")));
    EXPECT_TRUE(body.contains(QStringLiteral("\r\nAttachment : abc.qvs\r\n")));
}

TEST(ScriptMailBody, MessageLineBreaksBecomeCrLf)
{
    // Each case gives a message and the exact text expected before the first line of hyphens.
    // Every kind of line break, whether LF, CR or CRLF, becomes CRLF, and one more CRLF is always
    // added after the message.
    struct Case {
        const char *message;
        const char *before; // the body before the first line of hyphens
    } cases[] = {
        {"", "\r\n"},               // empty message: an empty first line
        {"abc\r\n", "abc\r\n\r\n"}, // ends with a line break: an empty line follows
        {"abc\n", "abc\r\n\r\n"},
        {"one\ntwo\rthree\r\nfour", "one\r\ntwo\r\nthree\r\nfour\r\n"},
        {"\r\n\r\n", "\r\n\r\n\r\n"},
    };
    for (const Case &c : cases) {
        const QString body = scriptmail::composeBody(QString::fromLatin1(c.message), QStringLiteral("A"),
                                                     QStringLiteral("e"), QStringLiteral("d"),
                                                     QStringLiteral("/x/s.qvs"));
        EXPECT_EQ(body,
                  QString::fromLatin1(c.before)
                      + tail(QStringLiteral("A"), QStringLiteral("e"), QStringLiteral("d"), QStringLiteral("s.qvs")))
            << c.message;
    }
}

TEST(ScriptMailBody, DefaultMessageNamesTheWebSite)
{
    // The default message embeds the home page address taken from the shared addresses header, so
    // a change there shows up here.
    EXPECT_EQ(scriptmail::defaultMessage(),
              QStringLiteral("Please, post my script for download to the Torvane website (") + addresses::kHomePage
                  + QStringLiteral(")."));
}

TEST(SendScriptDlg, FormAndFields)
{
    TSendScriptDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("send script"));
    // The dialog has a fixed size and fixed control positions, checked pixel for pixel.
    EXPECT_EQ(dlg.size(), QSize(425, 289));
    EXPECT_EQ(dlg.OKBtn->text(), QStringLiteral("Send the Script by Email"));
    EXPECT_TRUE(dlg.OKBtn->isDefault());
    EXPECT_TRUE(dlg.OKBtn->font().bold());
    EXPECT_EQ(dlg.OKBtn->geometry(), QRect(7, 260, 154, 25));
    // The bold caption, measured in the button's own font, must fit inside the 154-pixel width
    // given in the geometry above.
    EXPECT_LT(QFontMetrics(dlg.OKBtn->font()).horizontalAdvance(dlg.OKBtn->text()), 154); // not cut off
    EXPECT_EQ(dlg.CancelBtn->text(), QStringLiteral("Cancel"));
    QStringList labels;
    for (const QLabel *l : dlg.findChildren<QLabel *>())
        labels << l->text();
    for (const char *caption : {"Script Description", "Author", "E-Mail Address", "Message / Comments"})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(caption))) << caption;

    // SetMessage keeps Message as given, with CRLF, while the memo shows LF line ends. Editing the
    // memo goes the other way and converts its LFs back into CRLF in Message.
    dlg.SetMessage(QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(dlg.Memo->toPlainText(), QStringLiteral("one\ntwo"));
    EXPECT_EQ(dlg.Message, QStringLiteral("one\r\ntwo"));
    dlg.Memo->setPlainText(QStringLiteral("a\nb\n"));
    EXPECT_EQ(dlg.Message, QStringLiteral("a\r\nb\r\n"));
    // Typing into the edits updates the matching public fields at once, with no explicit read-back
    // needed.
    dlg.AuthorEdit->setText(QStringLiteral("Bo"));
    dlg.EMailEdit->setText(QStringLiteral("bo@x"));
    dlg.DescriptionEdit->setText(QStringLiteral("Moon"));
    EXPECT_EQ(dlg.Author, QStringLiteral("Bo"));
    EXPECT_EQ(dlg.EMail, QStringLiteral("bo@x"));
    EXPECT_EQ(dlg.Description, QStringLiteral("Moon"));
    // The setters work in both directions, filling the edit and the field together.
    dlg.SetAuthor(QStringLiteral("Cy"));
    EXPECT_EQ(dlg.AuthorEdit->text(), QStringLiteral("Cy"));
    EXPECT_EQ(dlg.Author, QStringLiteral("Cy"));

    // The single-line edits take any length: a long description header is not cut.
    const QString longText(40000, QLatin1Char('d'));
    // 40000 characters is far above QLineEdit's default maximum length of 32767, so this fails if
    // the edits keep that default.
    dlg.SetDescription(longText);
    EXPECT_EQ(dlg.DescriptionEdit->text().size(), longText.size());
    dlg.AuthorEdit->setText(longText);
    EXPECT_EQ(dlg.Author.size(), longText.size());
}

TEST(SendScriptDlg, TabOrder)
{
    TSendScriptDlg dlg;
    QList<QWidget *> order;
    // Walks the focus chain once around, from the OK button back to it, keeping only widgets that
    // accept Tab focus. This gives the order in which Tab visits them.
    QWidget *w = dlg.OKBtn;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order << w;
        w = w->nextInFocusChain();
    } while (w != dlg.OKBtn);
    EXPECT_EQ(order, (QList<QWidget *>{dlg.OKBtn, dlg.CancelBtn, dlg.DescriptionEdit, dlg.AuthorEdit, dlg.EMailEdit,
                                       dlg.Memo}));
    EXPECT_EQ(dlg.DescriptionEdit->geometry(), QRect(8, 24, 409, 21));
    EXPECT_EQ(dlg.EMailEdit->geometry(), QRect(8, 104, 409, 21));
    EXPECT_EQ(dlg.Memo->geometry(), QRect(8, 144, 409, 97));
    EXPECT_EQ(dlg.CancelBtn->geometry(), QRect(167, 260, 75, 25));

    // Tab leaves the message for the next control instead of going into the text.
    dlg.show();
    // Key events reach focus handling only in an active, shown window.
    QApplication::setActiveWindow(&dlg);
    dlg.SetMessage(QStringLiteral("Hi"));
    dlg.Memo->setFocus();
    // A Tab in the memo must move focus on, wrapping to the OK button, and must not insert a tab
    // character into the message.
    QTest::keyClick(dlg.Memo, Qt::Key_Tab);
    EXPECT_EQ(dlg.Message, QStringLiteral("Hi"));
    EXPECT_TRUE(dlg.OKBtn->hasFocus());
}

// The real xdg-email hands each mail to a recording xdg-open.
class SendScriptMail : public ::testing::Test {
protected:
    // Writes a small script into a fresh temporary folder, giving each test a real file it can
    // attach.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        script = dir.filePath(QStringLiteral("abc.qvs"));
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PrintLn(1);\r\n");
    }

    // Reads from the current recorder, so a test that swaps `desktop` sees only the mails of the
    // new one.
    QList<RecordingMailDesktop::Mail> calls() const { return desktop->mails(); }

    // Fills every field a mail needs. The attachment is set straight through the public field,
    // since there is no setter for it.
    void fill(TSendScriptDlg &dlg)
    {
        dlg.SetDescription(QStringLiteral("Moon rise"));
        dlg.SetAuthor(QStringLiteral("Ann Lee"));
        dlg.SetEMail(QStringLiteral("ann@example.org"));
        dlg.SetMessage(QStringLiteral("Hi"));
        dlg.AttachmentFile = script;
    }

    QTemporaryDir dir;
    QString script;
    ScriptedDialogs dialogs;
    // Held by pointer so a test can replace the recorder, for instance with one that fails, or a
    // fresh one per loop pass.
    std::unique_ptr<RecordingMailDesktop> desktop = std::make_unique<RecordingMailDesktop>();
};

TEST_F(SendScriptMail, OkHandsTheMailToXdgEmail)
{
    // One window is enabled and one is disabled before the hand-over. Afterwards each must be back
    // in the state it had.
    QWidget enabled, disabled;
    disabled.setEnabled(false);
    enabled.show();
    disabled.show();
    TSendScriptDlg dlg;
    fill(dlg);
    dlg.OKBtnClick();
    // The windows are disabled only while the mail program has control.
    EXPECT_TRUE(enabled.isEnabled());
    EXPECT_FALSE(disabled.isEnabled());
    // The dialog closes as accepted once the hand-over succeeds.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(QLatin1Char('\n')).toStdString();
    const auto sent = calls();
    ASSERT_EQ(sent.size(), 1);
    // The address is compared as UTF-8 bytes. The full address line that was recorded is printed
    // when the check fails.
    EXPECT_EQ(sent[0].to, addresses::kScriptsMailbox.toUtf8()) << sent[0].address.toStdString();
    EXPECT_EQ(sent[0].subject, QByteArray("Torvane Orbitarum Script File"));
    EXPECT_EQ(sent[0].body, (QStringLiteral("Hi\r\n")
                             + tail(QStringLiteral("Ann Lee"), QStringLiteral("ann@example.org"),
                                    QStringLiteral("Moon rise"), QStringLiteral("abc.qvs")))
                                .toUtf8());
    EXPECT_EQ(sent[0].attach, script.toUtf8());
    // The mail program's standard input is /dev/null, so it can never read from the terminal the
    // editor was started in.
    EXPECT_EQ(sent[0].input, QByteArray("/dev/null")); // never the editor's terminal
}

// The windows are given back as they were: menus and dialogs of a disabled window report
// themselves disabled as well, yet are enabled again afterwards.
TEST_F(SendScriptMail, EachWindowGetsBackItsOwnState)
{
    QWidget frame;
    // A menu and a dialog owned by an enabled window, and a second dialog that is disabled on its
    // own.
    auto *menu = new QMenu(&frame);
    menu->addAction(QStringLiteral("Item"));
    auto *dialog = new QDialog(&frame);
    auto *offDialog = new QDialog(&frame);
    offDialog->setEnabled(false);
    // A window disabled on its own, whose menu is disabled only through it.
    QWidget off;
    auto *offMenu = new QMenu(&off);
    off.setEnabled(false);
    frame.show();
    dialog->show();
    off.show();
    // Looked at while the mail program has control.
    QList<bool> during;
    // The recorder holds the mail program until released. The timer fires while OKBtnClick is
    // still waiting, which shows that events keep being processed during the hand-over. It notes
    // the state of the windows and then lets the program end.
    desktop->keepRunning();
    QTimer::singleShot(300, &frame, [&] {
        during = {frame.isEnabled(), menu->isEnabled(), dialog->isEnabled()};
        desktop->release();
    });
    TSendScriptDlg dlg;
    fill(dlg);
    dlg.OKBtnClick();
    // While the mail program has control, the window, its menu and its dialog all report disabled.
    EXPECT_EQ(during, (QList<bool>{false, false, false}));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(dialog->isEnabled());
    // The dialog that was disabled on its own stays disabled, even though its parent is enabled
    // again.
    EXPECT_FALSE(offDialog->isEnabled());
    EXPECT_FALSE(off.isEnabled());
    EXPECT_FALSE(offMenu->isEnabled());
    off.setEnabled(true);
    // The menu was never disabled itself, so re-enabling its window enables it too.
    EXPECT_TRUE(offMenu->isEnabled()); // disabled through its window only, as before
}

// A mail program that keeps running (one run in the foreground, say) holds the editor only
// for the early-failure wait; it is reaped when it ends, and its exit then shows nothing.
TEST_F(SendScriptMail, AMailProgramThatKeepsRunningDoesNotHoldTheEditor)
{
    // The same constructor arguments serve as the failing mail program in the failure test. Here
    // that program is also kept running, so its failure comes only after the editor has moved on.
    desktop = std::make_unique<RecordingMailDesktop>("C.UTF-8", 4);
    desktop->keepRunning();
    QWidget window;
    window.show();
    TSendScriptDlg dlg;
    fill(dlg);
    // Returns after the early-failure wait, even though the mail program is still running.
    dlg.OKBtnClick();
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(QLatin1Char('\n')).toStdString();
    // On a loaded machine xdg-email may reach the mail program only after the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls().size() == 1; }, 60000));
    const auto sent = calls();
    EXPECT_EQ(sent[0].attach, script.toUtf8());
    EXPECT_EQ(sent[0].input, QByteArray("/dev/null"));
    // The recorded caller is the xdg-email process that the editor started.
    const qint64 xdgEmail = sent[0].callerPid;
    EXPECT_TRUE(processExists(xdgEmail)); // still running when the editor went on

    // Releasing the program lets it exit. It must then be reaped, so its /proc entry disappears,
    // and the failing exit must not raise any error box.
    desktop->release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !processExists(xdgEmail); }, 20000)) << "not reaped";
    QTest::qWait(100);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// The attachment's path reaches the mail program byte for byte, whatever it holds.
TEST_F(SendScriptMail, TheAttachmentPathArrivesUnchanged)
{
    // Names with backslashes, a real newline, quotes, shell and URL special characters, and
    // non-ASCII bytes. None of them may be changed on the way to the mail program.
    const char *const names[] = {
        "back\\slash\\cut.qvs",      "new\\nline.qvs",  "real\nbreak.qvs", "it's.qvs", "100%.qvs", "a&b=c?d#e f+g.qvs",
        "\\t\\\\ \"$HOME\" `x`.qvs", "caf\xc3\xa9.qvs",
    };
    for (const char *name : names) {
        SCOPED_TRACE(name);
        // Each name also becomes a folder of its own, so the same characters appear in the
        // directory part of the path.
        const QString folder = dir.filePath(QString::fromUtf8(name) + QStringLiteral(".d"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        // A fresh recorder for each name means calls() holds only this pass's mail.
        desktop = std::make_unique<RecordingMailDesktop>();
        TSendScriptDlg dlg;
        fill(dlg);
        dlg.AttachmentFile = path;
        dialogs.errors.clear();
        dlg.OKBtnClick();
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(QLatin1Char('\n')).toStdString();
        const auto sent = calls();
        ASSERT_EQ(sent.size(), 1);
        // The path is expected in the file system's 8-bit encoding, as Qt would pass it to the
        // operating system.
        EXPECT_EQ(sent[0].attach, QFile::encodeName(path)) << sent[0].address.toStdString();
        // The body's Attachment line carries the bare name, raw bytes included.
        EXPECT_TRUE(sent[0].body.contains("\r\nAttachment : " + QByteArray(name) + "\r\n"));
    }
}

// What the mail program receives is the composed body byte for byte, whatever the
// locale: one line break per line, the last included, and every character after the
// first non-ASCII one.
TEST_F(SendScriptMail, TheMailProgramReceivesTheComposedBodyInEveryLocale)
{
    const QString folder = dir.filePath(QStringLiteral("Caf\u00e9 scripts"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString attachment = folder + QStringLiteral("/\u00e9clipse.qvs");
    QFile f(attachment);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The message mixes CRLF lines, backslash sequences, shell and URL special characters and a
    // character outside Latin-1, and it ends with an empty line.
    const QString message = QStringLiteral("Hello,\r\nsee C:\\comet\\new.qvs and \\c or \\t;\r\n"
                                           "100% & more = \"done\" + 'q' #1 ? $HOME `x` \u20ac\r\n\r\n");
    for (const char *lang : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(lang);
        // reset runs before the new recorder is built, so the old one is destroyed first. Plain
        // assignment would destroy it only after the new one had been constructed.
        desktop.reset();
        desktop = std::make_unique<RecordingMailDesktop>(lang);
        TSendScriptDlg dlg;
        dlg.SetDescription(QStringLiteral("Caf\u00e9 orbit"));
        dlg.SetAuthor(QStringLiteral("Zo\u00eb \u00c5ngstr\u00f6m"));
        dlg.SetEMail(QStringLiteral("zoe@example.org"));
        dlg.SetMessage(message);
        dlg.AttachmentFile = attachment;
        dlg.OKBtnClick();
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(QLatin1Char('\n')).toStdString();
        const auto sent = calls();
        ASSERT_EQ(sent.size(), 1);
        // The expected bytes come from the dialog's own final fields, encoded as UTF-8 whatever
        // the locale.
        const QByteArray composed =
            scriptmail::composeBody(dlg.Message, dlg.Author, dlg.EMail, dlg.Description, attachment).toUtf8();
        EXPECT_EQ(sent[0].body, composed) << sent[0].address.toStdString();
        EXPECT_TRUE(sent[0].body.endsWith("\r\nAttachment : \xc3\xa9"
                                          "clipse.qvs\r\n"
                                          + kRule.toLatin1() + "\r\n"));
        // There are 11 line breaks in all. The message yields 5: its four CRLFs plus the one
        // always added after it. The tail yields 6: one before each of the four labels, one after
        // the attachment name and one after the closing rule.
        EXPECT_EQ(sent[0].body.count("\r\n"), 11);
        // No CR is doubled, so the CRLFs that were already present were not turned into CR CR LF.
        EXPECT_FALSE(sent[0].body.contains("\r\r"));
        EXPECT_EQ(sent[0].attach, attachment.toUtf8());
        EXPECT_EQ(sent[0].subject, QByteArray("Torvane Orbitarum Script File"));
    }
}

TEST_F(SendScriptMail, FailuresGiveAnErrorBoxAndStillCloseWithOk)
{
    struct Case {
        const char *what;
        std::function<void()> arrange;
    } cases[] = {
        {"mail program fails", [this] { desktop = std::make_unique<RecordingMailDesktop>("C.UTF-8", 4); }},
        {"program missing", [this] { desktop->withoutXdgEmail(); }},
        {"attachment vanished", [this] { QFile::remove(script); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        TSendScriptDlg dlg;
        fill(dlg);
        dialogs.errors.clear();
        dlg.OKBtnClick();
        // In every failure case, OK still closes the dialog as accepted and shows exactly one
        // error box.
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_FALSE(dialogs.errors.first().isEmpty());
    }
    // Only the failing program's mail is recorded. A missing xdg-email and a vanished attachment
    // both stop the hand-over before it happens.
    EXPECT_EQ(calls().size(), 1); // the failing mail program's; none without xdg-email
    // The errors were cleared before each case, so this is the vanished-attachment box, and it
    // names the script's path.
    EXPECT_TRUE(dialogs.errors.first().contains(script));
}

TEST_F(SendScriptMail, CancelSendsNothingAndRemembersNothing)
{
    TSendScriptDlg dlg;
    QString author = QStringLiteral("Old");
    QString email = QStringLiteral("old@x");
    // The four callbacks save the script, give its header text, give its folder with a trailing
    // slash, and give its file name. The attachment is the folder followed by the name.
    SendScriptWindow window{[] { return true; }, [] { return QStringLiteral("x"); },
                            [this] { return dir.path() + QLatin1Char('/'); }, [] { return QStringLiteral("abc.qvs"); }};
    // Changes both fields and then cancels. The edits must not leak back into author and email.
    dialogs.dialogHandlers.push_back([](QDialog &d) {
        auto &s = static_cast<TSendScriptDlg &>(d);
        s.AuthorEdit->setText(QStringLiteral("New"));
        s.EMailEdit->setText(QStringLiteral("new@x"));
        s.CancelBtn->click();
        return s.result();
    });
    // A cancelled dialog makes SendScript return false and send nothing.
    EXPECT_FALSE(SendScript(dlg, window, author, email));
    EXPECT_EQ(author, QStringLiteral("Old"));
    EXPECT_EQ(email, QStringLiteral("old@x"));
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(SendScriptMail, NoSaveNoDialog)
{
    TSendScriptDlg dlg;
    QString author, email;
    int saves = 0;
    // A save that fails stops SendScript before any dialog. It is tried exactly once.
    SendScriptWindow window{[&saves] {
                                ++saves;
                                return false;
                            },
                            [] { return QString(); }, [] { return QString(); },
                            [] { return QStringLiteral("unnamed.qvs"); }};
    EXPECT_FALSE(SendScript(dlg, window, author, email)); // an unexpected dialog would fail
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(SendScriptMail, TwoUsesInARow)
{
    TSendScriptDlg dlg;
    QString author, email;
    bool saved = false;
    QString fileName = QStringLiteral("unnamed.qvs");
    // The file name is read through a reference, so the attachment only comes out right if the
    // name is asked for after the save.
    SendScriptWindow window{// The save names the script, as Save As on an unnamed one does.
                            [&] {
                                saved = true;
                                fileName = QStringLiteral("abc.qvs");
                                return true;
                            },
                            [] { return QStringLiteral("   //*  Moon  rise  "); },
                            [this] { return dir.path() + QLatin1Char('/'); }, [&] { return fileName; }};

    dialogs.dialogHandlers.push_back([&](QDialog &d) {
        auto &s = static_cast<TSendScriptDlg &>(d);
        EXPECT_TRUE(saved); // saved before the dialog opens
        // A first use starts from the default message and the empty remembered author.
        EXPECT_EQ(s.Message, scriptmail::defaultMessage());
        EXPECT_EQ(s.Author, QString());
        EXPECT_EQ(s.Description, QStringLiteral("Moon  rise"));
        EXPECT_EQ(s.DescriptionEdit->text(), QStringLiteral("Moon  rise"));
        EXPECT_EQ(s.AttachmentFile, script);
        s.AuthorEdit->setText(QStringLiteral("Ann Lee"));
        s.EMailEdit->setText(QStringLiteral("ann@example.org"));
        s.Memo->setPlainText(QStringLiteral("first mail"));
        s.OKBtn->click();
        return s.result();
    });
    // On OK, the entered author and email are written back into the caller's variables.
    EXPECT_TRUE(SendScript(dlg, window, author, email));
    EXPECT_EQ(author, QStringLiteral("Ann Lee"));
    EXPECT_EQ(email, QStringLiteral("ann@example.org"));

    dialogs.dialogHandlers.push_back([&](QDialog &d) {
        auto &s = static_cast<TSendScriptDlg &>(d);
        // The second use shows the remembered author and email. The message is reset to the
        // default, not carried over from the first mail.
        EXPECT_EQ(s.AuthorEdit->text(), QStringLiteral("Ann Lee"));
        EXPECT_EQ(s.EMailEdit->text(), QStringLiteral("ann@example.org"));
        EXPECT_EQ(s.Message, scriptmail::defaultMessage());
        s.OKBtn->click();
        return s.result();
    });
    EXPECT_TRUE(SendScript(dlg, window, author, email));

    const auto sent = calls();
    ASSERT_EQ(sent.size(), 2);
    // The first body starts with the typed message, and the second with the default message, each
    // followed by CRLF and the rule.
    EXPECT_TRUE(sent[0].body.startsWith((QStringLiteral("first mail\r\n") + kRule).toUtf8()));
    EXPECT_TRUE(sent[1].body.startsWith((scriptmail::defaultMessage() + QStringLiteral("\r\n") + kRule).toUtf8()));
    EXPECT_TRUE(sent[1].body.contains("\r\nDescription: Moon  rise\r\n"));
}

// "Send To Torvane Website" on the frame, with the real xdg-email and a recording xdg-open.
class SendScriptCommand : public EditorFormsFixture {
protected:
    QList<RecordingMailDesktop::Mail> mails() const { return desktop.mails(); }

    // The fixture's recorder, which serves every test of the frame's command unless a local one is
    // created.
    RecordingMailDesktop desktop;
};

TEST_F(SendScriptCommand, SavesTheShownTextFirstAndMailsItAsTheAttachment)
{
    TQVEditorForm &f = start();
    const QString path = writeFile(QStringLiteral("abc.qvs"), "PrintLn(1);\r\n");
    ASSERT_TRUE(f.OpenFile(path));
    // Inserts a header line at the very start, so the text on screen differs from the file on
    // disk.
    active()->Memo()->setCaret(0, 0);
    modify(active(), "//* Moon rise\r\n");
    // The timer is stopped so the dialog handler can see that the save started it again.
    f.RefreshTimer()->stop();
    dialogs.dialogHandlers.push_back([&](QDialog &d) {
        auto &s = static_cast<TSendScriptDlg &>(d);
        // By the time the dialog opens, the file holds the text on screen and the editor no longer
        // counts as modified.
        EXPECT_EQ(readFile(path), QByteArray("//* Moon rise\r\nPrintLn(1);\r\n"));
        EXPECT_FALSE(active()->Memo()->isModifiedEx());
        EXPECT_TRUE(f.RefreshTimer()->isActive()); // the save re-arms the explorer's refresh
        EXPECT_EQ(s.Description, QStringLiteral("Moon rise"));
        EXPECT_EQ(s.AttachmentFile, path);
        EXPECT_EQ(s.Message, scriptmail::defaultMessage());
        s.AuthorEdit->setText(QStringLiteral("Ann Lee"));
        s.EMailEdit->setText(QStringLiteral("ann@example.org"));
        s.OKBtn->click();
        return s.result();
    });
    // The handler list empties only if exactly one mail dialog was opened and answered.
    f.ActionList().ActSendMail->trigger();
    EXPECT_TRUE(dialogs.dialogHandlers.empty());
    // The frame keeps the author and email for later uses.
    EXPECT_EQ(f.AuthorName(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(f.AuthorEMail(), QStringLiteral("ann@example.org"));
    const auto sent = mails();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].attach, path.toUtf8());
    EXPECT_EQ(sent[0].body,
              scriptmail::composeBody(scriptmail::defaultMessage(), QStringLiteral("Ann Lee"),
                                      QStringLiteral("ann@example.org"), QStringLiteral("Moon rise"), path)
                  .toUtf8());
    // The attached path points to the saved file, which holds the saved text.
    EXPECT_EQ(readFile(QString::fromUtf8(sent[0].attach)), QByteArray("//* Moon rise\r\nPrintLn(1);\r\n"));

    // The next use starts from the remembered author and the default message again.
    dialogs.dialogHandlers.push_back([](QDialog &d) {
        auto &s = static_cast<TSendScriptDlg &>(d);
        EXPECT_EQ(s.AuthorEdit->text(), QStringLiteral("Ann Lee"));
        EXPECT_EQ(s.EMailEdit->text(), QStringLiteral("ann@example.org"));
        EXPECT_EQ(s.Memo->toPlainText(), scriptmail::defaultMessage());
        // Closes without clicking any button. Returning Rejected is enough to send nothing.
        return int(QDialog::Rejected);
    });
    f.ActionList().ActSendMail->trigger();
    EXPECT_TRUE(dialogs.dialogHandlers.empty());
}

// Two hand-overs in a row, the first one made, the second one failing: afterwards every menu
// of the frame opens, the editor window's context menu is there and the mail dialog works.
TEST_F(SendScriptCommand, TwoHandOversInARowGiveBackEveryMenuAndTheDialog)
{
    TQVEditorForm &f = start();
    ASSERT_TRUE(f.OpenFile(writeFile(QStringLiteral("abc.qvs"), "PrintLn(1);\r\n")));
    // Shows the dialog and sends it through a real click. The refresh timer is stopped afterwards,
    // since each save starts it.
    const auto sendShown = [&] {
        dialogs.dialogHandlers.push_back([](QDialog &d) {
            auto &s = static_cast<TSendScriptDlg &>(d);
            s.show();
            s.OKBtn->click();
            s.hide();
            return s.result();
        });
        f.ActionList().ActSendMail->trigger();
        f.RefreshTimer()->stop();
        EXPECT_TRUE(dialogs.dialogHandlers.empty());
    };
    sendShown();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(QLatin1Char('\n')).toStdString();
    {
        // While this failing recorder exists, the hand-over reaches it, which gives one error box.
        // The fixture's recorder keeps only the first mail.
        RecordingMailDesktop failing("C.UTF-8", 4);
        sendShown();
        EXPECT_EQ(dialogs.errors.size(), 1);
    }
    EXPECT_EQ(mails().size(), 1);

    EXPECT_TRUE(f.isEnabled());
    QApplication::setActiveWindow(&f);
    for (QAction *action : f.menuBar()->actions()) {
        QMenu *menu = action->menu();
        ASSERT_NE(menu, nullptr);
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_TRUE(menu->isEnabled());
        // Alt and the caption's mnemonic, as the user opens it.
        const QChar mnemonic = action->text().at(action->text().indexOf(QLatin1Char('&')) + 1);
        QTest::keyClick(&f, Qt::Key(mnemonic.toUpper().unicode()), Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
        menu->hide();
    }
    // The editor window's context menu must be enabled again after both hand-overs.
    EXPECT_TRUE(active()->EditPopupMenu()->isEnabled());

    dialogs.dialogHandlers.push_back([](QDialog &d) {
        auto &s = static_cast<TSendScriptDlg &>(d);
        s.show();
        EXPECT_TRUE(s.isEnabled());
        // Every control of the next dialog must be enabled, and typing into the author field must
        // still update Author.
        for (QWidget *control :
             QList<QWidget *>{s.OKBtn, s.CancelBtn, s.DescriptionEdit, s.AuthorEdit, s.EMailEdit, s.Memo})
            EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
        s.AuthorEdit->clear();
        QTest::keyClicks(s.AuthorEdit, QStringLiteral("Bo"));
        EXPECT_EQ(s.Author, QStringLiteral("Bo"));
        s.hide();
        return int(QDialog::Rejected);
    });
    f.ActionList().ActSendMail->trigger();
    f.RefreshTimer()->stop();
    EXPECT_TRUE(dialogs.dialogHandlers.empty());
}

// A header with a non-ASCII character under LANG=C: the whole body arrives.
TEST_F(SendScriptCommand, ANonAsciiHeaderReachesTheMailProgramWhole)
{
    // A recorder running under the plain C locale is used for this test in place of the fixture's
    // one.
    RecordingMailDesktop plainC("C");
    TQVEditorForm &f = start();
    // The header holds one byte outside ASCII. The expected description shows it read as U+00E9.
    const QString path = writeFile(QStringLiteral("orbit.qvs"), "//* Caf\xe9 orbit\r\nPrintLn(1);\r\n");
    ASSERT_TRUE(f.OpenFile(path));
    dialogs.dialogHandlers.push_back([](QDialog &d) {
        auto &s = static_cast<TSendScriptDlg &>(d);
        s.OKBtn->click();
        return s.result();
    });
    f.ActionList().ActSendMail->trigger();
    f.RefreshTimer()->stop();
    const auto sent = plainC.mails();
    ASSERT_EQ(sent.size(), 1);
    // The body still arrives whole under LANG=C, with its non-ASCII character as UTF-8.
    EXPECT_EQ(sent[0].body, scriptmail::composeBody(scriptmail::defaultMessage(), QString(), QString(),
                                                    QStringLiteral("Caf\u00e9 orbit"), path)
                                .toUtf8());
    EXPECT_TRUE(sent[0].body.endsWith("Description: Caf\xc3\xa9 orbit\r\nAttachment : orbit.qvs\r\n" + kRule.toLatin1()
                                      + "\r\n"));
}

TEST_F(SendScriptCommand, NoSaveNoMailDialog)
{
    TQVEditorForm &f = start();
    // No editor window: the command is disabled and, triggered anyway, does nothing.
    EXPECT_FALSE(f.ActionList().ActSendMail->isEnabled());
    f.ActionList().ActSendMail->trigger();

    // An unnamed script whose Save As dialog is cancelled.
    f.ActionList().ActFileNew->trigger();
    modify(active());
    dialogs.fileResults.push_back(ScriptedDialogs::cancel());
    f.ActionList().ActSendMail->trigger();
    EXPECT_EQ(dialogs.fileRequests.size(), 1);
    EXPECT_TRUE(active()->isUnnamed());

    // A save that fails with a file error: its error box, and no mail dialog.
    // The script is saved as "blocker", which then becomes a folder.
    dialogs.fileResults.push_back(ScriptedDialogs::accept(app + QStringLiteral("blocker")));
    f.ActionList().ActFileSaveAs->trigger();
    ASSERT_EQ(active()->filePath(), app + QStringLiteral("blocker"));
    ASSERT_TRUE(QFile::remove(app + QStringLiteral("blocker")));
    QDir().mkpath(app + QStringLiteral("blocker"));
    // The failed save shows its own error box, and no mail dialog or mail follows.
    f.ActionList().ActSendMail->trigger();
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(mails().isEmpty());
}

TEST_F(SendScriptCommand, TableCharactersReachTheMailAndTheSettingsFile)
{
    TQVEditorForm &f = start();
    // The header bytes lie outside ASCII. The description expected in the body below shows what
    // they are read as.
    const QString path = writeFile(QStringLiteral("sun.qvs"), "//* \x80 \x93rise\x94\r\nx\r\n");
    ASSERT_TRUE(f.OpenFile(path));
    dialogs.dialogHandlers.push_back([&](QDialog &d) {
        auto &s = static_cast<TSendScriptDlg &>(d);
        s.AuthorEdit->clear();
        s.AuthorEdit->setFocus();
        // One key per character, with the character as the key's text.
        for (const QChar ch : QString::fromUtf8("Zoë ✓– Š")) {
            QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
            QApplication::sendEvent(s.AuthorEdit, &press);
        }
        s.OKBtn->click();
        return s.result();
    });
    f.ActionList().ActSendMail->trigger();
    ASSERT_TRUE(dialogs.dialogHandlers.empty());
    // The check mark typed into the field is missing from the remembered name. The mail below
    // lacks it too.
    EXPECT_EQ(f.AuthorName(), QString::fromUtf8("Zoë – Š"));
    const auto sent = mails();
    ASSERT_EQ(sent.size(), 1);
    const QString body = QString::fromUtf8(sent[0].body);
    EXPECT_TRUE(body.contains(QString::fromUtf8("\r\nAuthor     : Zoë – Š\r\n"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QString::fromUtf8("\r\nDescription: € “rise”\r\n"))) << body.toStdString();
    // The settings file is written when the editor exits.
    ASSERT_TRUE(exitEditor());
    // The name is stored in the settings file as single bytes, followed by a CRLF line end.
    EXPECT_TRUE(readFile(app + QStringLiteral("qvse.ini")).contains("Name=Zo\xeb \x96 \x8a\r\n"));
}
