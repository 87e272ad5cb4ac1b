#include "support/RecordingMailDesktop.h"

#include <QDir>
#include <QFile>

namespace {

RecordingMailDesktop::Mail decode(const QString &address)
{
    RecordingMailDesktop::Mail mail;
    mail.address = address;
    QByteArray rest = address.toLatin1();
    if (!rest.startsWith("mailto:"))
        return mail;
    rest = rest.mid(7);
    const qsizetype question = rest.indexOf('?');
    mail.to = QByteArray::fromPercentEncoding(rest.left(question));
    if (question < 0)
        return mail;
    for (const QByteArray &field : rest.mid(question + 1).split('&')) {
        const qsizetype equals = field.indexOf('=');
        const QByteArray name = field.left(equals);
        const QByteArray value = QByteArray::fromPercentEncoding(field.mid(equals + 1));
        if (name == "subject")
            mail.subject = value;
        else if (name == "body")
            mail.body = value;
        else if (name == "attach")
            mail.attach = value;
        else if (name == "to")
            mail.to += ',' + value;
    }
    return mail;
}

} // namespace

RecordingMailDesktop::RecordingMailDesktop(const QByteArray &lang, int exitCode)
{
    const QString script = m_dir.filePath(QStringLiteral("xdg-open"));
    QFile f(script);
    if (f.open(QIODevice::WriteOnly)) {
        f.write("#!/bin/sh\n"
                "d=$(dirname \"$0\")\n"
                "n=$(ls \"$d\" | grep -c '^opened-')\n"
                "printf '%s' \"$1\" > \"$d/opened-$n\"\n"
                "exit " + QByteArray::number(exitCode) + "\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QByteArray empty = QFile::encodeName(m_dir.filePath(QStringLiteral("empty")));
    QDir().mkpath(QString::fromUtf8(empty));
    set("PATH", QFile::encodeName(m_dir.path()) + ':' + qgetenv("PATH"));
    set("LANG", lang);
    unset("LC_ALL");
    unset("LC_CTYPE");
    set("XDG_CURRENT_DESKTOP", "X-Generic");
    unset("MAILER");
    // xdg-mime looks for the user's mail program there; none is found.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
        set(name, empty);
}

RecordingMailDesktop::~RecordingMailDesktop()
{
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        if (it->second)
            qputenv(it->first.constData(), *it->second);
        else
            qunsetenv(it->first.constData());
    }
}

void RecordingMailDesktop::set(const char *name, const QByteArray &value)
{
    m_saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    qputenv(name, value);
}

void RecordingMailDesktop::unset(const char *name)
{
    m_saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    qunsetenv(name);
}

void RecordingMailDesktop::withoutXdgEmail()
{
    set("PATH", QFile::encodeName(m_dir.path()));
}

QList<RecordingMailDesktop::Mail> RecordingMailDesktop::mails() const
{
    QList<Mail> list;
    for (int n = 0;; ++n) {
        QFile f(m_dir.filePath(QStringLiteral("opened-%1").arg(n)));
        if (!f.open(QIODevice::ReadOnly))
            return list;
        list << decode(QString::fromLatin1(f.readAll()));
    }
}
