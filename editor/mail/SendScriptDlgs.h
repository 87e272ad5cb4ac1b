#pragma once

#include "widgets/ScreenCentre.h"

#include "platform/MailHandOver.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The mail of a script: the subject, and the body built from the dialog's fields.
namespace scriptmail {

inline const QString kSubject = QStringLiteral("Torvane Orbitarum Script File");

// "Please, post my script for download to the Torvane website (" + web site + ")."
QString defaultMessage();

// The message (its line breaks made CR LF), a line of 89 hyphens, the four labelled lines,
// another line of hyphens; every line, the last included, ends with CR LF.
QString composeBody(const QString &message, const QString &author, const QString &email, const QString &description,
                    const QString &attachmentFile);

} // namespace scriptmail

// "send script": asks for the description, author, e-mail address and message, and hands the
// mail with the script attached to the mail program. Callers use the four setters, then set
// AttachmentFile, show it through widgets::dialogs().exec, and read Author and EMail after OK.
class TSendScriptDlg : public widgets::ScreenCentredDialog {
    Q_OBJECT
public:
    explicit TSendScriptDlg(QWidget *parent = nullptr);

    void SetDescription(const QString &text);
    void SetAuthor(const QString &text);
    void SetEMail(const QString &text);
    void SetMessage(const QString &text);

    QString Description;
    QString Author;
    QString EMail;
    QString Message;        // the lines of Memo separated by CR LF
    QString AttachmentFile; // full path of the script

    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QLineEdit *DescriptionEdit = nullptr;
    QLineEdit *AuthorEdit = nullptr;
    QLineEdit *EMailEdit = nullptr;
    QPlainTextEdit *Memo = nullptr;
    // The mail: recipient and subject set at creation, body and attachment by OKBtnClick.
    platform::MailMessage JvMail;

    void DescriptionEditChange();
    void AuthorEditChange();
    void EMailEditChange();
    void MemoChange();
    // Composes the mail and hands it over; the dialog then closes with OK whatever came of it.
    void OKBtnClick();
};

// What "Send To Torvane Website" needs of the active editor window.
struct SendScriptWindow {
    std::function<bool()> save;         // the window's Save; false when it did not save
    std::function<QString()> firstLine; // where a header stands
    std::function<QString()> fileDir;   // with trailing "/", read after saving
    std::function<QString()> fileName;
};

// The command: fills the dialog (default message, the remembered author and e-mail address),
// saves the window (stops when it did not save), sets the description by the header rule and
// the attachment, shows the dialog, and after OK remembers its author and e-mail address.
// Returns true when the dialog closed with OK.
bool SendScript(TSendScriptDlg &dialog, const SendScriptWindow &window, QString &authorName, QString &authorEMail);
