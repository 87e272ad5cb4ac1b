#include "platform/MailHandOver.h"

#include "platform/RegularFile.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <QWidget>

#include <utility>
#include <vector>

namespace platform {
namespace {

const QString kProgram = QStringLiteral("xdg-email");

// Exit codes of xdg-email (xdg-utils).
QString exitCodeText(int code, const MailMessage &mail)
{
    switch (code) {
    case 1:
        return QStringLiteral("The mail program rejected the mail.");
    case 2:
        return QStringLiteral("The attachment \"%1\" does not exist.").arg(mail.attachment);
    case 3:
        return QStringLiteral("No mail program is installed.");
    case 4:
        return QStringLiteral("The mail program could not compose the mail.");
    default:
        return QStringLiteral("The mail program failed (exit code %1).").arg(code);
    }
}

// Disables every top-level window while alive; afterwards each gets back its former state
// and the previously active window the focus.
class WindowsDisabled {
public:
    WindowsDisabled()
        : m_active(QApplication::activeWindow())
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            m_states.emplace_back(w, w->isEnabled());
            w->setEnabled(false);
        }
    }
    ~WindowsDisabled()
    {
        for (auto &[w, enabled] : m_states) {
            if (w)
                w->setEnabled(enabled);
        }
        if (m_active)
            m_active->activateWindow();
    }
    WindowsDisabled(const WindowsDisabled &) = delete;
    WindowsDisabled &operator=(const WindowsDisabled &) = delete;

private:
    std::vector<std::pair<QPointer<QWidget>, bool>> m_states;
    QPointer<QWidget> m_active;
};

} // namespace

QString mailtoAddress(const MailMessage &mail)
{
    const auto encode = [](const QString &text, const QByteArray &keep = {}) {
        return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
    };
    return QStringLiteral("mailto:") + encode(mail.recipient, "@") + QStringLiteral("?subject=")
        + encode(mail.subject) + QStringLiteral("&body=") + encode(mail.body);
}

QStringList mailArguments(const MailMessage &mail)
{
    return {QStringLiteral("--utf8"), QStringLiteral("--attach"), mail.attachment, mailtoAddress(mail)};
}

std::optional<QString> handOverMail(const MailMessage &mail)
{
    // Checked here so that the text names the file; xdg-email would only exit with 2.
    if (!RegularFile(mail.attachment).isOpen())
        return QStringLiteral("The attachment \"%1\" does not exist.").arg(mail.attachment);

    WindowsDisabled disabled;
    QProcess process;
    process.setProgram(kProgram);
    process.setArguments(mailArguments(mail));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    process.start();
    // Events keep being handled so that the windows repaint; they take no input meanwhile.
    if (process.state() != QProcess::NotRunning)
        loop.exec();

    if (process.error() == QProcess::FailedToStart)
        return QStringLiteral("The mail program could not be started (%1): %2")
            .arg(kProgram, process.errorString());
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("The mail program ended abnormally.");
    if (process.exitCode() != 0)
        return exitCodeText(process.exitCode(), mail);
    return std::nullopt;
}

} // namespace platform
