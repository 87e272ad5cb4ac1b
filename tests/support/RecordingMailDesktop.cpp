/*
 * Records what xdg-email passes to the desktop by putting a recording xdg-open and a wrapped
 * xdg-email first on PATH. Each xdg-open call leaves numbered files opened-n, caller-n and input-n
 * in the folder, and mails() reads them back in order, decoding each mailto address. The wrapper
 * appends each xdg-email's pid to xdg-utils/started, which the destructor waits on. g_desktops
 * counts live desktops, so the hand-over wait is set when the first is built and cleared when the
 * last is destroyed.
 */
#include "support/RecordingMailDesktop.h"

#include "support/MachineSeal.h"

#include "platform/MailHandOver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>

namespace {

// Splits a mailto address into its fields, percent-decoding each: mailto:a%40b?subject=Hi&to=c
// gives to "a@b,c" and subject "Hi". Names it does not know are ignored, and an address not
// starting with mailto: keeps only the address field.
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

// Desktops alive: while there is one, a hand-over waits for xdg-email to end.
int g_desktops = 0;
// Used both as the hand-over wait while a desktop lives and as the destructor's wait for xdg-email
// to end.
constexpr int kXdgEmailWaitMs = 60000;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

RecordingMailDesktop::RecordingMailDesktop(const QByteArray &lang, int exitCode)
{
    const QString script = m_dir.filePath(QStringLiteral("xdg-open"));
    QFile f(script);
    if (f.open(QIODevice::WriteOnly)) {
        // n counts the opened- files already there, so the first call writes index 0. $PPID is the
        // xdg-email that ran the script, and input records where its standard input points. With
        // keep-running present the script loops until released exists or the folder is gone.
        f.write("#!/bin/sh\n"
                "d=$(dirname \"$0\")\n"
                "n=$(ls \"$d\" | grep -c '^opened-')\n"
                "printf '%s' \"$PPID\" > \"$d/caller-$n\"\n"
                "readlink /proc/self/fd/0 > \"$d/input-$n\"\n"
                "printf '%s' \"$1\" > \"$d/opened-$n\"\n"
                "if [ -e \"$d/keep-running\" ]; then\n"
                "  while [ -d \"$d\" ] && [ ! -e \"$d/released\" ]; do sleep 0.05; done\n"
                "fi\n"
                "exit "
                + QByteArray::number(exitCode) + "\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The machine's own xdg-email, past the stub that seals the tests from it; each one
    // started is noted.
    const QString xdgUtils = m_dir.filePath(QStringLiteral("xdg-utils"));
    QDir().mkpath(xdgUtils);
    QFile wrapper(xdgUtils + QStringLiteral("/xdg-email"));
    if (wrapper.open(QIODevice::WriteOnly)) {
        // exec replaces the shell, so the pid noted by $$ is the xdg-email process itself.
        wrapper.write("#!/bin/sh\necho $$ >> \"$(dirname \"$0\")/started\"\nexec '"
                      + QFile::encodeName(MachineSeal::machineProgram(QStringLiteral("xdg-email"))) + "' \"$@\"\n");
        wrapper.close();
        wrapper.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Only the first live desktop sets the wait.
    if (g_desktops++ == 0)
        platform::setEarlyFailureWaitForTesting(kXdgEmailWaitMs);
    const QByteArray empty = QFile::encodeName(m_dir.filePath(QStringLiteral("empty")));
    QDir().mkpath(QString::fromUtf8(empty));
    ScopedEnvironment &env = m_environment;
    // The recording folder comes before xdg-utils and both come before the seal's stubs, so
    // xdg-open is the recorder and xdg-email the wrapper.
    env.set("PATH", QFile::encodeName(m_dir.path()) + ':' + QFile::encodeName(xdgUtils) + ':' + qgetenv("PATH"));
    env.set("LANG", lang);
    env.unset("LC_ALL");
    env.unset("LC_CTYPE");
    env.set("XDG_CURRENT_DESKTOP", "X-Generic");
    env.unset("MAILER");
    // xdg-mime looks for the user's mail program there; none is found.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
        env.set(name, empty);
}

RecordingMailDesktop::~RecordingMailDesktop()
{
    release();
    const QList<QByteArray> started = readAll(m_dir.filePath(QStringLiteral("xdg-utils/started"))).split('\n');
    const auto ended = [&started] {
        for (const QByteArray &pid : started) {
            // A pid counts as running while /proc holds an entry for it, which stays until the
            // process is reaped.
            if (!pid.isEmpty() && QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)))
                return false;
        }
        return true;
    };
    // Events are handled meanwhile: the hand-over's process is reaped through them.
    if (!QTest::qWaitFor(ended, kXdgEmailWaitMs)) {
        // After the minute, every noted xdg-email is killed and the wait gets five more seconds.
        for (const QByteArray &pid : started) {
            if (!pid.isEmpty())
                ::kill(pid_t(pid.toInt()), SIGKILL);
        }
        (void)QTest::qWaitFor(ended, 5000);
    }
    // The last desktop to go clears the wait it set.
    if (--g_desktops == 0)
        platform::setEarlyFailureWaitForTesting(0);
}

void RecordingMailDesktop::withoutXdgEmail()
{
    // With only the recording folder on PATH, neither the wrapper nor any other xdg-email can be
    // found.
    m_environment.set("PATH", QFile::encodeName(m_dir.path()));
}

void RecordingMailDesktop::keepRunning()
{
    // The marker is checked by each later xdg-open call, so calls made before this one are not
    // held.
    platform::setEarlyFailureWaitForTesting(0);
    QFile(m_dir.filePath(QStringLiteral("keep-running"))).open(QIODevice::WriteOnly);
}

void RecordingMailDesktop::release()
{
    // Each held xdg-open script exits once it sees this marker; the destructor calls this so none
    // is left waiting.
    QFile(m_dir.filePath(QStringLiteral("released"))).open(QIODevice::WriteOnly);
}

QList<RecordingMailDesktop::Mail> RecordingMailDesktop::mails() const
{
    QList<Mail> list;
    // Reading stops at the first index with no opened- file, so the list holds calls 0 to n-1.
    for (int n = 0;; ++n) {
        const QString suffix = QString::number(n);
        QFile f(m_dir.filePath(QStringLiteral("opened-") + suffix));
        if (!f.open(QIODevice::ReadOnly))
            return list;
        Mail mail = decode(QString::fromLatin1(f.readAll()));
        mail.callerPid = readAll(m_dir.filePath(QStringLiteral("caller-") + suffix)).toLongLong();
        mail.input = readAll(m_dir.filePath(QStringLiteral("input-") + suffix)).trimmed();
        list << mail;
    }
}
