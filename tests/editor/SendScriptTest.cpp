#include "EditorFormsFixture.h"

#include "editor/SendScriptDlgs.h"
#include "editor/WorkbenchAddresses.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Eighty-nine hyphens, the line that opens and closes the details block.
const QString kRule = QString(89, QLatin1Char('-'));

// The expected end of every body: the rule, four labels padded so that their colons line up, each
// line ended by CRLF, then the rule again. The attachment line names only the file.
QString tail(const QString &author, const QString &email, const QString &description, const QString &file)
{
    return kRule + QStringLiteral("\r\nAuthor     : ") + author + QStringLiteral("\r\nEmail      : ") + email
        + QStringLiteral("\r\nDescription: ") + description + QStringLiteral("\r\nAttachment : ") + file
        + QStringLiteral("\r\n") + kRule + QStringLiteral("\r\n");
}

} // namespace

TEST(ScriptMailBody, ScriptWithoutHeader)
{
    // An empty description gives an empty field, and the full path is reduced to abc.qvs.
    const QString body = scriptmail::composeBody(QStringLiteral("Hello"), QStringLiteral("Ann Lee"),
                                                 QStringLiteral("ann@example.org"), QString(),
                                                 QStringLiteral("/home/ann/scripts/abc.qvs"));
    EXPECT_EQ(body, QStringLiteral("Hello\r\n")
                        + tail(QStringLiteral("Ann Lee"), QStringLiteral("ann@example.org"), QString(),
                               QStringLiteral("abc.qvs")));
    EXPECT_TRUE(body.contains(QStringLiteral("\r\nDescription: \r\n")));
    EXPECT_TRUE(body.contains(QStringLiteral("\r\nAttachment : abc.qvs\r\n")));
}

TEST(ScriptMailBody, MessageLineBreaksBecomeCrLf)
{
    struct Case {
        const char *message;
        const char *before;  // the body before the first line of hyphens
    } cases[] = {
        {"", "\r\n"},                       // empty message: an empty first line
        {"abc\r\n", "abc\r\n\r\n"},         // ends with a line break: an empty line follows
        {"abc\n", "abc\r\n\r\n"},
        {"one\ntwo\rthree\r\nfour", "one\r\ntwo\r\nthree\r\nfour\r\n"},
        {"\r\n\r\n", "\r\n\r\n\r\n"},
    };
    for (const Case &c : cases) {
        const QString body = scriptmail::composeBody(QString::fromLatin1(c.message), QStringLiteral("A"),
                                                     QStringLiteral("e"), QStringLiteral("d"),
                                                     QStringLiteral("/x/s.qvs"));
        EXPECT_EQ(body, QString::fromLatin1(c.before)
                            + tail(QStringLiteral("A"), QStringLiteral("e"), QStringLiteral("d"),
                                   QStringLiteral("s.qvs")))
            << c.message;
    }
}

TEST(ScriptMailBody, DefaultMessageNamesTheWebSite)
{
    // The default message names the home page from addresses.
    EXPECT_EQ(scriptmail::defaultMessage(),
              QStringLiteral("Please, post my script for download to the Torvane website (")
                  + addresses::kHomePage + QStringLiteral(")."));
}

TEST(SendScriptDlg, FormAndFields)
{
    TSendScriptDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("send script"));
    // The size and geometry numbers pin down the dialog's layout.
    EXPECT_EQ(dlg.size(), QSize(425, 289));
    EXPECT_EQ(dlg.OKBtn->text(), QStringLiteral("Send the Script by Email"));
    EXPECT_TRUE(dlg.OKBtn->isDefault());
    EXPECT_TRUE(dlg.OKBtn->font().bold());
    EXPECT_EQ(dlg.OKBtn->geometry(), QRect(7, 260, 154, 25));
    // The caption must be narrower than the 154-pixel button so that it is shown in full.
    EXPECT_LT(QFontMetrics(dlg.OKBtn->font()).horizontalAdvance(dlg.OKBtn->text()), 154);  // not cut off
    EXPECT_EQ(dlg.CancelBtn->text(), QStringLiteral("Cancel"));
    QStringList labels;
    for (const QLabel *l : dlg.findChildren<QLabel *>())
        labels << l->text();
    for (const char *caption : {"Script Description", "Author", "E-Mail Address", "Message / Comments"})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(caption))) << caption;

    // Message holds the text with CRLF while the memo shows it with LF; editing the memo writes
    // back CRLF, so "a\nb\n" becomes "a\r\nb\r\n".
    dlg.SetMessage(QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(dlg.Memo->toPlainText(), QStringLiteral("one\ntwo"));
    EXPECT_EQ(dlg.Message, QStringLiteral("one\r\ntwo"));
    dlg.Memo->setPlainText(QStringLiteral("a\nb\n"));
    EXPECT_EQ(dlg.Message, QStringLiteral("a\r\nb\r\n"));
    dlg.AuthorEdit->setText(QStringLiteral("Bo"));
    dlg.EMailEdit->setText(QStringLiteral("bo@x"));
    dlg.DescriptionEdit->setText(QStringLiteral("Moon"));
    EXPECT_EQ(dlg.Author, QStringLiteral("Bo"));
    EXPECT_EQ(dlg.EMail, QStringLiteral("bo@x"));
    EXPECT_EQ(dlg.Description, QStringLiteral("Moon"));
    // A setter updates both the edit and the mirrored field.
    dlg.SetAuthor(QStringLiteral("Cy"));
    EXPECT_EQ(dlg.AuthorEdit->text(), QStringLiteral("Cy"));
    EXPECT_EQ(dlg.Author, QStringLiteral("Cy"));

    // The single-line edits take any length: a long description header is not cut.
    const QString longText(40000, QLatin1Char('d'));
    dlg.SetDescription(longText);
    EXPECT_EQ(dlg.DescriptionEdit->text().size(), longText.size());
    dlg.AuthorEdit->setText(longText);
    EXPECT_EQ(dlg.Author.size(), longText.size());
}

TEST(SendScriptDlg, TabOrder)
{
    TSendScriptDlg dlg;
    QList<QWidget *> order;
    // Walks the focus chain once round from OKBtn and keeps only the widgets that Tab can reach.
    QWidget *w = dlg.OKBtn;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order << w;
        w = w->nextInFocusChain();
    } while (w != dlg.OKBtn);
    EXPECT_EQ(order, (QList<QWidget *>{dlg.OKBtn, dlg.CancelBtn, dlg.DescriptionEdit, dlg.AuthorEdit,
                                       dlg.EMailEdit, dlg.Memo}));
    EXPECT_EQ(dlg.DescriptionEdit->geometry(), QRect(8, 24, 409, 21));
    EXPECT_EQ(dlg.EMailEdit->geometry(), QRect(8, 104, 409, 21));
    EXPECT_EQ(dlg.Memo->geometry(), QRect(8, 144, 409, 97));
    EXPECT_EQ(dlg.CancelBtn->geometry(), QRect(167, 260, 75, 25));

    // Tab leaves the message for the next control instead of going into the text.
    dlg.show();
    // The dialog must be shown and active for the memo to take focus and get the key.
    QApplication::setActiveWindow(&dlg);
    dlg.SetMessage(QStringLiteral("Hi"));
    dlg.Memo->setFocus();
    QTest::keyClick(dlg.Memo, Qt::Key_Tab);
    EXPECT_EQ(dlg.Message, QStringLiteral("Hi"));
    // The memo is last in the order, so Tab wraps round to OKBtn and the message text stays "Hi".
    EXPECT_TRUE(dlg.OKBtn->hasFocus());
}

// A stand-in xdg-email first on PATH records the arguments of each call in a file of its own.
class SendScriptMail : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + oldPath);
        installStub(0);
        script = dir.filePath(QStringLiteral("abc.qvs"));
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PrintLn(1);\r\n");
    }
    void TearDown() override { qputenv("PATH", oldPath); }

    void installStub(int exitCode)
    {
        const QString path = dir.filePath(QStringLiteral("xdg-email"));
        QFile::remove(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script numbers each call by the call- files already in its folder, so the first call
        // writes call-0 and the second call-1, and then exits with exitCode.
        f.write("#!/bin/sh\n"
                "d=$(dirname \"$0\")\n"
                "n=$(ls \"$d\" | grep -c '^call-')\n"
                "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$d/call-$n\"\n"
                "exit " + QByteArray::number(exitCode) + "\n");
        f.close();
        // The owner must be able to execute the script for it to run.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QList<QStringList> calls() const
    {
        QList<QStringList> list;
        // Reads call-0, call-1 and so on up to the first file that is missing. Splitting on NUL
        // leaves an empty piece after the last argument, which is removed.
        for (int n = 0;; ++n) {
            QFile f(dir.filePath(QStringLiteral("call-%1").arg(n)));
            if (!f.open(QIODevice::ReadOnly))
                return list;
            QStringList args = QString::fromUtf8(f.readAll()).split(QLatin1Char('\0'));
            args.removeLast();
            list << args;
        }
    }

    void fill(TSendScriptDlg &dlg)
    {
        dlg.SetDescription(QStringLiteral("Moon rise"));
        dlg.SetAuthor(QStringLiteral("Ann Lee"));
        dlg.SetEMail(QStringLiteral("ann@example.org"));
        dlg.SetMessage(QStringLiteral("Hi"));
        // The attachment is the real file written in SetUp.
        dlg.AttachmentFile = script;
    }

    QTemporaryDir dir;
    QByteArray oldPath;
    QString script;
    ScriptedDialogs dialogs;
};

TEST_F(SendScriptMail, OkHandsTheMailToXdgEmail)
{
    // One window starts enabled and one disabled; after the send each must keep its own state.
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
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(calls().size(), 1);
    // The order of the arguments: subject, body, the attachment's path, and the mailbox address
    // last.
    const QStringList expected{
        QStringLiteral("--subject"), QStringLiteral("Torvane Orbitarum Script File"),
        QStringLiteral("--body"),
        QStringLiteral("Hi\r\n") + tail(QStringLiteral("Ann Lee"), QStringLiteral("ann@example.org"),
                                        QStringLiteral("Moon rise"), QStringLiteral("abc.qvs")),
        QStringLiteral("--attach"), script, addresses::kScriptsMailbox};
    EXPECT_EQ(calls().first(), expected);
}

TEST_F(SendScriptMail, FailuresGiveAnErrorBoxAndStillCloseWithOk)
{
    struct Case {
        const char *what;
        // Three ways for the send to fail; each must still close the dialog with OK and show
        // exactly one error box with some text.
        std::function<void()> arrange;
    } cases[] = {
        {"mail program fails", [this] { installStub(3); }},
        {"program missing", [this] { qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("none")))); }},
        {"attachment vanished", [this] { QFile::remove(script); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        TSendScriptDlg dlg;
        fill(dlg);
        dialogs.errors.clear();
        dlg.OKBtnClick();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_FALSE(dialogs.errors.first().isEmpty());
    }
    EXPECT_EQ(calls().size(), 1);  // only the failing stand-in ran
    // The errors are cleared on each round, so this is the last case's error box, which must name
    // the attachment's path.
    EXPECT_TRUE(dialogs.errors.first().contains(script));
}

TEST_F(SendScriptMail, CancelSendsNothingAndRemembersNothing)
{
    TSendScriptDlg dlg;
    QString author = QStringLiteral("Old");
    QString email = QStringLiteral("old@x");
    // The four functions give the save, the script's lines, its folder and its file name, in that
    // order.
    SendScriptWindow window{[] { return true; }, [] { return QStringList{QStringLiteral("x")}; },
                            [this] { return dir.path() + QLatin1Char('/'); },
                            [] { return QStringLiteral("abc.qvs"); }};
    // The handler changes both fields and then cancels; the caller's author and email must keep
    // their old values.
    dialogs.dialogHandlers.push_back([](QDialog &d) {
        auto &s = static_cast<TSendScriptDlg &>(d);
        s.AuthorEdit->setText(QStringLiteral("New"));
        s.EMailEdit->setText(QStringLiteral("new@x"));
        s.CancelBtn->click();
        return s.result();
    });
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
    SendScriptWindow window{[&saves] { ++saves; return false; }, [] { return QStringList(); },
                            [] { return QString(); }, [] { return QStringLiteral("unnamed.qvs"); }};
    // The save fails, so no dialog must open; ScriptedDialogs has no handler for one here.
    EXPECT_FALSE(SendScript(dlg, window, author, email));  // an unexpected dialog would fail
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(SendScriptMail, TwoUsesInARow)
{
    TSendScriptDlg dlg;
    QString author, email;
    bool saved = false;
    QString fileName = QStringLiteral("unnamed.qvs");
    SendScriptWindow window{
        // The save names the script, as Save As on an unnamed one does.
        [&] { saved = true; fileName = QStringLiteral("abc.qvs"); return true; },
        [] { return QStringList{QStringLiteral("   //*  Moon  rise  "), QStringLiteral("PrintLn(1);")}; },
        [this] { return dir.path() + QLatin1Char('/'); }, [&] { return fileName; }};

    dialogs.dialogHandlers.push_back([&](QDialog &d) {
        auto &s = static_cast<TSendScriptDlg &>(d);
        EXPECT_TRUE(saved);  // saved before the dialog opens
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
    EXPECT_TRUE(SendScript(dlg, window, author, email));
    EXPECT_EQ(author, QStringLiteral("Ann Lee"));
    EXPECT_EQ(email, QStringLiteral("ann@example.org"));

    dialogs.dialogHandlers.push_back([&](QDialog &d) {
        auto &s = static_cast<TSendScriptDlg &>(d);
        // The second use shows the author and email remembered from the first, but the message
        // starts again from the default.
        EXPECT_EQ(s.AuthorEdit->text(), QStringLiteral("Ann Lee"));
        EXPECT_EQ(s.EMailEdit->text(), QStringLiteral("ann@example.org"));
        EXPECT_EQ(s.Message, scriptmail::defaultMessage());
        s.OKBtn->click();
        return s.result();
    });
    EXPECT_TRUE(SendScript(dlg, window, author, email));

    const auto sent = calls();
    ASSERT_EQ(sent.size(), 2);
    // Index 3 is the body, after "--subject", the subject and "--body".
    EXPECT_TRUE(sent[0][3].startsWith(QStringLiteral("first mail\r\n") + kRule));
    EXPECT_TRUE(sent[1][3].startsWith(scriptmail::defaultMessage() + QStringLiteral("\r\n") + kRule));
    EXPECT_TRUE(sent[1][3].contains(QStringLiteral("\r\nDescription: Moon  rise\r\n")));
}

// "Send To Torvane Website" on the frame, with the stand-in xdg-email first on PATH.
class SendScriptCommand : public EditorFormsFixture {
protected:
    void SetUp() override
    {
        EditorFormsFixture::SetUp();
        ASSERT_TRUE(stubDir.isValid());
        oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(stubDir.path()) + ':' + oldPath);
        QFile f(stubDir.filePath(QStringLiteral("xdg-email")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Records the arguments and the attachment as it was when the mail was handed over.
        f.write("#!/bin/sh\n"
                "d=$(dirname \"$0\")\n"
                "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$d/args\"\n"
                "cp \"$6\" \"$d/attached\"\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void TearDown() override
    {
        qputenv("PATH", oldPath);
        EditorFormsFixture::TearDown();
    }

    QStringList mailArgs() const
    {
        QFile f(stubDir.filePath(QStringLiteral("args")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList args = QString::fromUtf8(f.readAll()).split(QLatin1Char('\0'));
        args.removeLast();
        return args;
    }

    QTemporaryDir stubDir;
    QByteArray oldPath;
};

TEST_F(SendScriptCommand, SavesTheShownTextFirstAndMailsItAsTheAttachment)
{
    TQVEditorForm &f = start();
    const QString path = writeFile(QStringLiteral("abc.qvs"), "PrintLn(1);\r\n");
    ASSERT_TRUE(f.OpenFile(path));
    active()->Memo->setCaret(0, 0);
    // The header line is inserted at the start of the script, then the refresh timer is stopped so
    // that the check below can show that the save starts it again.
    modify(active(), "//* Moon rise\r\n");
    f.RefreshTimer->stop();
    dialogs.dialogHandlers.push_back([&](QDialog &d) {
        auto &s = static_cast<TSendScriptDlg &>(d);
        // By the time the dialog opens, the file on disk already holds the edited text.
        EXPECT_EQ(readFile(path), QByteArray("//* Moon rise\r\nPrintLn(1);\r\n"));
        EXPECT_FALSE(active()->Memo->isModifiedEx());
        EXPECT_TRUE(f.RefreshTimer->isActive());  // the save re-arms the explorer's refresh
        EXPECT_EQ(s.Description, QStringLiteral("Moon rise"));
        EXPECT_EQ(s.AttachmentFile, path);
        EXPECT_EQ(s.Message, scriptmail::defaultMessage());
        s.AuthorEdit->setText(QStringLiteral("Ann Lee"));
        s.EMailEdit->setText(QStringLiteral("ann@example.org"));
        s.OKBtn->click();
        return s.result();
    });
    f.ActSendMail->trigger();
    // The handler was used, so the dialog opened once.
    EXPECT_TRUE(dialogs.dialogHandlers.empty());
    EXPECT_EQ(f.AuthorName, QStringLiteral("Ann Lee"));
    EXPECT_EQ(f.AuthorEMail, QStringLiteral("ann@example.org"));
    const QStringList args = mailArgs();
    // Seven arguments, with the path of the saved script as the sixth.
    ASSERT_EQ(args.size(), 7);
    EXPECT_EQ(args[5], path);
    EXPECT_TRUE(args[3].contains(QStringLiteral("\r\nAttachment : abc.qvs\r\n")));
    // The attachment handed over equals the saved file.
    EXPECT_EQ(readFile(stubDir.filePath(QStringLiteral("attached"))), readFile(path));

    // The next use starts from the remembered author and the default message again.
    dialogs.dialogHandlers.push_back([](QDialog &d) {
        auto &s = static_cast<TSendScriptDlg &>(d);
        EXPECT_EQ(s.AuthorEdit->text(), QStringLiteral("Ann Lee"));
        EXPECT_EQ(s.EMailEdit->text(), QStringLiteral("ann@example.org"));
        EXPECT_EQ(s.Memo->toPlainText(), scriptmail::defaultMessage());
        // Rejected, so nothing is sent or remembered on the second use.
        return int(QDialog::Rejected);
    });
    f.ActSendMail->trigger();
    EXPECT_TRUE(dialogs.dialogHandlers.empty());
}

TEST_F(SendScriptCommand, NoSaveNoMailDialog)
{
    TQVEditorForm &f = start();
    // No editor window: the command is disabled and, run anyway, does nothing.
    EXPECT_FALSE(f.ActSendMail->isEnabled());
    // Run directly while disabled, the command must open nothing; an unexpected dialog would fail
    // the test.
    f.ActSendMailExecute();

    // An unnamed script whose Save As dialog is cancelled.
    f.ActFileNewExecute();
    modify(active());
    // Save As is cancelled, so there is a single file request, the script stays unnamed and no
    // mail dialog opens.
    dialogs.fileResults.push_back(ScriptedDialogs::cancel());
    f.ActSendMail->trigger();
    EXPECT_EQ(dialogs.fileRequests.size(), 1);
    EXPECT_TRUE(active()->isUnnamed());

    // A save that fails with a file error: its error box, and no mail dialog.
    QDir().mkpath(app + QStringLiteral("blocker"));
    active()->FileDir = app;
    active()->FileName = QStringLiteral("blocker");
    f.ActSendMail->trigger();
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(mailArgs().isEmpty());
}

TEST_F(SendScriptCommand, TableCharactersReachTheMailAndTheSettingsFile)
{
    TQVEditorForm &f = start();
    // The test expects bytes 0x80, 0x93 and 0x94 in the header to arrive in the mail as €, “ and
    // ”.
    const QString path = writeFile(QStringLiteral("sun.qvs"), "//* \x80 \x93rise\x94\r\nx\r\n");
    ASSERT_TRUE(f.OpenFile(path));
    dialogs.dialogHandlers.push_back([&](QDialog &d) {
        auto &s = static_cast<TSendScriptDlg &>(d);
        s.AuthorEdit->clear();
        s.AuthorEdit->setFocus();
        // One key per character, with the character as the key's text.
        for (const QChar ch : QString::fromUtf8("Zoë ✓– Š")) {
            // Each character is sent as its uppercase key code with the character as the key's
            // text, as typing it would.
            QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
            QApplication::sendEvent(s.AuthorEdit, &press);
        }
        s.OKBtn->click();
        return s.result();
    });
    f.ActSendMail->trigger();
    ASSERT_TRUE(dialogs.dialogHandlers.empty());
    // The check mark is not expected in the name, while ë, – and Š are.
    EXPECT_EQ(f.AuthorName, QString::fromUtf8("Zoë – Š"));
    const QStringList args = mailArgs();
    ASSERT_EQ(args.size(), 7);
    EXPECT_TRUE(args[3].contains(QString::fromUtf8("\r\nAuthor     : Zoë – Š\r\n"))) << args[3].toStdString();
    EXPECT_TRUE(args[3].contains(QString::fromUtf8("\r\nDescription: € “rise”\r\n"))) << args[3].toStdString();
    // Closing the editor writes the settings; the file must store the name with one byte for each
    // character, with a CRLF at the end.
    ASSERT_TRUE(exitEditor());
    EXPECT_TRUE(readFile(app + QStringLiteral("qvse.ini")).contains("Name=Zo\xeb \x96 \x8a\r\n"));
}
