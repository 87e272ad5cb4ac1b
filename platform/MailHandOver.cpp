#include "platform/MailHandOver.h"

#include "platform/RegularFile.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace platform {
namespace {

const QString kProgram = QStringLiteral("xdg-email");
// How long the hand-over waits for xdg-email to fail early (no mail program, a rejected mail);
// a mail program still running then has the mail, and the editor goes on.
constexpr int kEarlyFailureMs = 3000;
int g_earlyFailureWaitForTesting = 0;

// Exit codes of xdg-email (xdg-utils).
QString exitCodeText(int code, const MailMessage &mail)
{
    switch (code) {
    case 1: return QStringLiteral("The mail program rejected the mail.");
    case 2: return QStringLiteral("The attachment \"%1\" does not exist.").arg(mail.attachment);
    case 3: return QStringLiteral("No mail program is installed.");
    case 4: return QStringLiteral("The mail program could not compose the mail.");
    default: return QStringLiteral("The mail program failed (exit code %1).").arg(code);
    }
}

// An xdg-email still running after the wait is kept until it ends, so that it is reaped, and
// is never destroyed while it runs: QProcess would kill the mail program, also at exit.
void runOn(QProcess *process)
{
    static auto *const running = new QList<QProcess *>; // stays reachable: no leak at exit
    running->append(process);
    QObject::connect(process, &QProcess::finished, process, [process] {
        running->removeOne(process);
        process->deleteLater();
    });
}

} // namespace

QString mailtoAddress(const MailMessage &mail)
{
    const auto encode = [](const QByteArray &bytes, const QByteArray &keep = {}) {
        return QString::fromLatin1(QUrl::toPercentEncoding(bytes, keep));
    };
    QString address = QStringLiteral("mailto:") + encode(mail.recipient.toUtf8(), "@") + QStringLiteral("?subject=")
                    + encode(mail.subject.toUtf8()) + QStringLiteral("&body=") + encode(mail.body.toUtf8());
    if (!mail.attachment.isEmpty())
        address += QStringLiteral("&attach=") + encode(QFile::encodeName(mail.attachment));
    return address;
}

QStringList mailArguments(const MailMessage &mail)
{
    return {mailtoAddress(mail)};
}

Result<> checkAttachment(const MailMessage &mail)
{
    if (!RegularFile().open(mail.attachment))
        return fail(QStringLiteral("The attachment \"%1\" does not exist.").arg(mail.attachment));
    return {};
}

Result<> handOverMail(const MailMessage &message)
{
    const MailMessage mail = message; // the wait below handles posted events
    if (Result<> attachment = checkAttachment(mail); !attachment)
        return attachment;

    auto process = std::make_unique<QProcess>();
    process->setProgram(kProgram);
    process->setArguments(mailArguments(mail));
    // A mail program run in the foreground must not wait on the editor's terminal.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QTimer::singleShot(g_earlyFailureWaitForTesting > 0 ? g_earlyFailureWaitForTesting : kEarlyFailureMs, &loop,
                       &QEventLoop::quit);
    QObject::connect(process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(process.get(), &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    process->start();
    // Events keep being handled so that the windows repaint; they take no input meanwhile.
    if (process->state() != QProcess::NotRunning)
        loop.exec();
    if (process->state() != QProcess::NotRunning) {
        runOn(process.release());
        return {};
    }

    if (process->error() == QProcess::FailedToStart)
        return fail(
            QStringLiteral("The mail program could not be started (%1): %2").arg(kProgram, process->errorString()));
    if (process->exitStatus() == QProcess::CrashExit)
        return fail(QStringLiteral("The mail program ended abnormally."));
    if (process->exitCode() != 0)
        return fail(exitCodeText(process->exitCode(), mail));
    return {};
}

void setEarlyFailureWaitForTesting(int ms)
{
    g_earlyFailureWaitForTesting = ms;
}

} // namespace platform
