#pragma once

#include <QDesktopServices>
#include <QString>
#include <QUrl>

// The maker's addresses: the scripts mailbox and the web site. Kept here, in one place,
// for both programs.
namespace addresses {

inline const QString kScriptsMailbox = QStringLiteral("scripts@torvane-orbitarum.org");
inline const QString kHomePage = QStringLiteral("https://www.torvane-orbitarum.org");
inline const QString kScriptingPage = kHomePage + QStringLiteral("/scripting");

// An address without its scheme: "www.torvane-orbitarum.org/scripting".
inline QString withoutScheme(const QString &address)
{
    const qsizetype sep = address.indexOf(QStringLiteral("://"));
    return sep < 0 ? address : address.mid(sep + 3);
}

// Tool tip of the button that opens an address.
inline QString connectToolTip(const QString &address)
{
    return QStringLiteral("Connect to ") + withoutScheme(address);
}

// Asks the desktop to open the address in the browser; the result is not looked at.
inline void openWebPage(const QString &address)
{
    QDesktopServices::openUrl(QUrl(address));
}

} // namespace addresses
