#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// One mail for the user's mail program: one recipient, a subject, a body, one attachment.
struct MailMessage {
    QString recipient;
    QString subject;
    QString body;
    QString attachment;  // full path
};

// The mail as a mailto: address: the recipient, then the subject and the body, each
// percent-encoded as UTF-8; the body's line breaks travel as they are (CR LF in a mail).
QString mailtoAddress(const MailMessage &mail);

// The arguments handed to xdg-email: --utf8, --attach with the file, then the mailto:
// address. xdg-email's own --body would pass the text through the shell's echo and a
// command substitution: the last line break is lost and, where sh is dash, backslash
// sequences are interpreted ("\c" ends the text). --utf8 keeps it from converting the
// attachment's path from the locale's character set, which stops at the first non-ASCII
// byte under LANG=C.
QStringList mailArguments(const MailMessage &mail);

// Hands the mail to the user's mail program through xdg-email and waits until it gives
// control back; meanwhile the application's windows are disabled. Returns the error text
// when the mail could not be handed over, nothing when it was (whether the user then sends
// it or not).
std::optional<QString> handOverMail(const MailMessage &mail);

} // namespace platform
