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

// The arguments handed to xdg-email: --subject, --body, --attach, then the address.
QStringList mailArguments(const MailMessage &mail);

// Hands the mail to the user's mail program through xdg-email and waits until it gives
// control back; meanwhile the application's windows are disabled. Returns the error text
// when the mail could not be handed over, nothing when it was (whether the user then sends
// it or not).
std::optional<QString> handOverMail(const MailMessage &mail);

} // namespace platform
