#pragma once

#include "platform/Result.h"

#include <QString>
#include <QStringList>

namespace platform {

// One mail for the user's mail program: one recipient, a subject, a body, one attachment.
struct MailMessage {
    QString recipient;
    QString subject;
    QString body;
    QString attachment; // full path
};

// The mail as a mailto: address: the recipient, then the subject, the body and the
// attachment's path, each percent-encoded (text as UTF-8, the path as its file-system
// bytes); the body's line breaks travel as they are (CR LF in a mail).
QString mailtoAddress(const MailMessage &mail);

// The arguments handed to xdg-email: the mailto: address alone. Its --body and --attach
// would pass the text through the shell's echo: the last line break is lost and, where sh
// is dash, backslash sequences are interpreted ("\c" ends the text, "\n" breaks the line);
// --attach also converts the path from the locale's character set. The address is all
// ASCII without a backslash, and xdg-email hands it on unchanged.
QStringList mailArguments(const MailMessage &mail);

// Whether the mail can be handed over, before trying: a failure when its attachment is no
// regular file, with a text that names the file; xdg-email does not look at it.
Result<> checkAttachment(const MailMessage &mail);

// Hands the mail to the user's mail program through xdg-email, waiting (events handled)
// until xdg-email ends or, at the latest, for a few seconds: long enough to see it fail
// early. The caller keeps its windows from input meanwhile. A mail program still running
// then has the mail; it runs on and is reaped when it ends, whatever its exit. A success
// when the mail was handed over (whether the user then sends it or not), else the error text.
Result<> handOverMail(const MailMessage &mail);

// Tests: how long the hand-over waits for an early failure, in ms; 0 restores the real figure.
void setEarlyFailureWaitForTesting(int ms);

} // namespace platform
