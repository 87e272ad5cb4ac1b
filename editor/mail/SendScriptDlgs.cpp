/*
 * Builds the script mail and the dialog that collects it. Each edit mirrors its text into the
 * public Description, Author, EMail and Message fields through its change signal, and each setter
 * writes both the edit and the field. OKBtnClick composes the body from those fields and
 * AttachmentFile, then hands the mail to the mail program while the application's windows take no
 * input. SendScript drives the exchange: it fills the dialog, saves the window before reading its
 * header and path, and copies author and address back after OK.
 */
#include "editor/mail/SendScriptDlgs.h"

#include "common/DescriptionHeader.h"
#include "common/WorkbenchAddresses.h"
#include "widgets/Cp1252Validator.h"
#include "widgets/Dialogs.h"
#include "widgets/WindowsDisabled.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <limits>

namespace scriptmail {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Breaks are made all LF first, then all CR LF, so mixed input comes out uniform: "a" CR LF "b" CR
// "c" LF becomes three lines each ending in CR LF. Replacing CR LF first keeps it from turning
// into two breaks.
QString withCrLf(QString text)
{
    text.replace(kCrLf, QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), kCrLf);
    return text;
}

QString fileNamePart(const QString &path)
{
    // A path with no "/" is returned whole, since lastIndexOf then gives -1.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QString defaultMessage()
{
    return QStringLiteral("Please, post my script for download to the Torvane website (") + addresses::kHomePage
         + QStringLiteral(").");
}

QString composeBody(const QString &message, const QString &author, const QString &email, const QString &description,
                    const QString &attachmentFile)
{
    const QString rule = QString(89, QLatin1Char('-'));
    // An extra CR LF always follows the message: "Hi" ends as one line, while a message that
    // already ends in a break leaves a blank line before the rule.
    QString body = withCrLf(message) + kCrLf;
    body += rule + kCrLf;
    body += QStringLiteral("Author     : ") + author + kCrLf;
    body += QStringLiteral("Email      : ") + email + kCrLf;
    body += QStringLiteral("Description: ") + description + kCrLf;
    // The body shows only the attachment's file name; the mail itself carries the full path as its
    // attachment.
    body += QStringLiteral("Attachment : ") + fileNamePart(attachmentFile) + kCrLf;
    body += rule + kCrLf;
    return body;
}

} // namespace scriptmail

namespace {

// The hand-over with the program's windows taking no input while it waits.
platform::Result<> handOverModally(const platform::MailMessage &mail)
{
    // The attachment is checked before input is disabled, so a failure here returns with the
    // windows still taking input.
    if (platform::Result<> attachment = platform::checkAttachment(mail); !attachment)
        return attachment;
    // The guard lives until the function returns, so it spans the whole hand-over.
    const widgets::WindowsDisabled disabled;
    return platform::handOverMail(mail);
}

QLineEdit *labelledEdit(QWidget *panel, const QString &caption, int top)
{
    auto *label = new QLabel(caption, panel);
    label->move(8, top);
    auto *edit = new QLineEdit(panel);
    edit->setGeometry(8, top + 16, 409, 21);
    edit->setMaxLength(std::numeric_limits<int>::max()); // no limit of its own (Qt's is 32767)
    // Author and address are kept in the settings file, the description comes from the script.
    widgets::acceptCp1252Only(edit);
    label->setBuddy(edit);
    return edit;
}

} // namespace

TSendScriptDlg::TSendScriptDlg(QWidget *parent)
    : widgets::ScreenCentredDialog(parent)
{
    setWindowTitle(QStringLiteral("send script"));
    JvMail.recipient = addresses::kScriptsMailbox;
    JvMail.subject = scriptmail::kSubject;
    setFixedSize(425, 289);

    auto *panel = new QFrame(this);
    panel->setGeometry(0, 0, 425, 257);
    DescriptionEdit = labelledEdit(panel, QStringLiteral("Script Description"), 8);
    AuthorEdit = labelledEdit(panel, QStringLiteral("Author"), 48);
    EMailEdit = labelledEdit(panel, QStringLiteral("E-Mail Address"), 88);
    auto *memoLabel = new QLabel(QStringLiteral("Message / Comments"), panel);
    memoLabel->move(8, 128);
    Memo = new QPlainTextEdit(panel);
    Memo->setGeometry(8, 144, 409, 97);
    Memo->setTabChangesFocus(true); // Tab goes on to the next control, as in the other fields
    memoLabel->setBuddy(Memo);

    OKBtn = new QPushButton(QStringLiteral("Send the Script by Email"), this);
    OKBtn->setGeometry(7, 260, 154, 25);
    QFont bold(QStringLiteral("MS Sans Serif"), 8);
    bold.setBold(true);
    // The face that stands in for MS Sans Serif may run wider; the caption must fit the button.
    while (bold.pointSize() > 6 && QFontMetrics(bold).horizontalAdvance(OKBtn->text()) > OKBtn->width() - 10)
        bold.setPointSize(bold.pointSize() - 1);
    OKBtn->setFont(bold);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setGeometry(167, 260, 75, 25);

    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, DescriptionEdit);
    setTabOrder(DescriptionEdit, AuthorEdit);
    setTabOrder(AuthorEdit, EMailEdit);
    setTabOrder(EMailEdit, Memo);

    connect(DescriptionEdit, &QLineEdit::textChanged, this, &TSendScriptDlg::DescriptionEditChange);
    connect(AuthorEdit, &QLineEdit::textChanged, this, &TSendScriptDlg::AuthorEditChange);
    connect(EMailEdit, &QLineEdit::textChanged, this, &TSendScriptDlg::EMailEditChange);
    connect(Memo, &QPlainTextEdit::textChanged, this, &TSendScriptDlg::MemoChange);
    connect(OKBtn, &QPushButton::clicked, this, &TSendScriptDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TSendScriptDlg::SetDescription(const QString &text)
{
    DescriptionEdit->setText(text);
    // The field is also set directly, so it holds text whether or not the edit's change signal
    // fires.
    Description = text;
}

void TSendScriptDlg::SetAuthor(const QString &text)
{
    AuthorEdit->setText(text);
    Author = text;
}

void TSendScriptDlg::SetEMail(const QString &text)
{
    EMailEdit->setText(text);
    EMail = text;
}

void TSendScriptDlg::SetMessage(const QString &text)
{
    Memo->setPlainText(text);
    // MemoChange is called directly, so Message is already in its CR LF form when this returns,
    // whether or not textChanged fired.
    MemoChange();
}

void TSendScriptDlg::DescriptionEditChange()
{
    Description = DescriptionEdit->text();
}

void TSendScriptDlg::AuthorEditChange()
{
    Author = AuthorEdit->text();
}

void TSendScriptDlg::EMailEditChange()
{
    EMail = EMailEdit->text();
}

void TSendScriptDlg::MemoChange()
{
    QString text = Memo->toPlainText();
    // The plain-text edit separates lines with LF; Message stores CR LF, which withCrLf in
    // composeBody leaves unchanged.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    Message = text;
}

void TSendScriptDlg::OKBtnClick()
{
    JvMail.body = scriptmail::composeBody(Message, Author, EMail, Description, AttachmentFile);
    JvMail.attachment = AttachmentFile;
    if (const platform::Result<> handedOver = handOverModally(JvMail); !handedOver)
        widgets::dialogs().error(this, handedOver.error());
    // The dialog is accepted even after a failed hand-over, so SendScript still stores the author
    // and address.
    accept();
}

bool SendScript(TSendScriptDlg &dialog, const SendScriptWindow &window, QString &authorName, QString &authorEMail)
{
    dialog.SetMessage(scriptmail::defaultMessage());
    dialog.SetAuthor(authorName);
    dialog.SetEMail(authorEMail);
    // When saving fails, the dialog is never shown and the caller's author and address stay as
    // they were.
    if (!window.save())
        return false;
    dialog.SetDescription(header::descriptionOf(window.firstLine()));
    // fileDir ends in "/", as SendScriptWindow requires, so joining the two strings gives the full
    // path.
    dialog.AttachmentFile = window.fileDir() + window.fileName();
    if (widgets::dialogs().exec(dialog) != QDialog::Accepted)
        return false;
    authorName = dialog.Author;
    authorEMail = dialog.EMail;
    return true;
}
