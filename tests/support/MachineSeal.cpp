/*
 * Builds a private temporary root for the test process and points the environment at it through
 * m_environment, so that restoring the environment is left to that member. The constructor first
 * records the root in g_root and the machine's PATH in g_machinePath. The static helpers read
 * those two globals, so they describe whichever seal was constructed last, and stubCalls finds
 * nothing once its destructor has run. Stub scripts written into the root's bin folder append one
 * line per call to the root's stub-calls log, which stubCalls reads back.
 */
#include "support/MachineSeal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

// Walked in the constructor to find every LC_ variable by name.
extern char **environ;

namespace {

// Set by the constructor and cleared by the destructor; empty means no seal is alive, and
// stubCalls then returns nothing.
QString g_root;
// PATH as it was before the stub folder was put first, split on ':' with empty entries dropped, so
// machineProgram searches past the stubs.
QStringList g_machinePath;

// Each name gets a stub script of that name in the root's bin folder; stubbedPrograms returns the
// same names in the same order.
const char *const kStubbed[] = {
    // What xdg-open and Qt's URL handling look for.
    "xdg-open",
    "xdg-email",
    "gio",
    "gvfs-open",
    "gnome-open",
    "kde-open",
    "kde-open5",
    "kfmclient",
    "exo-open",
    "mate-open",
    "enlightenment_open",
    "pcmanfm",
    "run-mailcap",
    "mimeopen",
    // Browsers.
    "www-browser",
    "x-www-browser",
    "sensible-browser",
    "default-browser",
    "links2",
    "elinks",
    "links",
    "lynx",
    "w3m",
    "firefox",
    "firefox-esr",
    "iceweasel",
    "seamonkey",
    "mozilla",
    "epiphany",
    "konqueror",
    "chromium",
    "chromium-browser",
    "google-chrome",
    "opera",
    // Mail programs.
    "thunderbird",
    "icedove",
    "evolution",
    "kmail",
    "kmailservice",
    "mutt",
    "neomutt",
    "claws-mail",
    "sylpheed",
    "mail",
    "mailx",
    // Printing.
    "lp",
    "lpr",
};

// Makes the folder with its parents, limits it to the owner, and returns the path unchanged so a
// call can be nested inside env.set.
QString mkdir(const QString &path)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

void writeExecutable(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Wraps the path in single quotes and turns each quote inside it into close, escaped quote,
// reopen: it's becomes 'it'\''s'. The log path then reaches the stub script as one word, whatever
// it holds.
QByteArray shellQuoted(const QString &text)
{
    QByteArray bytes = QFile::encodeName(text);
    bytes.replace('\'', "'\\''");
    return '\'' + bytes + '\'';
}

// Only the families of a bare machine, with the system's rules for them.
QByteArray fontConfig(const QString &cacheDir)
{
    // Only font folders that exist are listed; with neither present the result is empty and the
    // constructor leaves FONTCONFIG_FILE unset. The cache folder is XML-escaped because it is
    // placed inside an element.
    QByteArray dirs;
    for (const char *dir : {"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/dejavu"}) {
        if (QFileInfo(QString::fromLatin1(dir)).isDir())
            dirs += QByteArray("  <dir>") + dir + "</dir>\n";
    }
    if (dirs.isEmpty())
        return {};
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n" + dirs
         + "  <cachedir>" + cacheDir.toHtmlEscaped().toUtf8()
         + "</cachedir>\n  <cachedir>/var/cache/fontconfig</cachedir>\n"
           "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n";
}

// Names the seal's folder for the programs the test process starts.
constexpr char kSealVariable[] = "QV_MACHINE_SEAL";

// Short: socket paths below the runtime folder must stay under 108 bytes. A copy of a test
// program that a test starts makes its folder inside its parent's, so that a copy killed at
// the end of its test leaves nothing behind on the machine.
QString rootTemplate()
{
    // A parent's seal is used only when its folder still exists; otherwise a top-level root in
    // /tmp is made.
    const QString parent = qEnvironmentVariable(kSealVariable);
    if (!parent.isEmpty() && QFileInfo(parent).isDir())
        return parent + QStringLiteral("/c-XXXXXX");
    return QStringLiteral("/tmp/qvt-XXXXXX");
}

} // namespace

MachineSeal::MachineSeal()
    : m_root(rootTemplate())
{
    g_root = m_root.path();
    const QString root = g_root + QLatin1Char('/');
    g_machinePath = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    ScopedEnvironment &env = m_environment;
    // Programs started later read this and make their root inside this one.
    env.set(kSealVariable, QFile::encodeName(g_root));

    const QString bin = mkdir(root + QStringLiteral("bin"));
    const QString log = root + QStringLiteral("stub-calls");
    for (const char *program : kStubbed) {
        writeExecutable(bin + QLatin1Char('/') + QLatin1String(program),
                        "#!/bin/sh\n# Sealed from the machine: notes the call and fails.\n"
                        "printf '%s\\n' \"${0##*/} $*\" >> "
                            + shellQuoted(log) + "\nexit 3\n");
    }
    // The stub folder comes first, so each stubbed name resolves to its stub before any machine
    // program of that name.
    env.set("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));

    const QString home = mkdir(root + QStringLiteral("home"));
    env.set("HOME", QFile::encodeName(home));
    env.set("XDG_CONFIG_HOME", QFile::encodeName(mkdir(home + QStringLiteral("/.config"))));
    env.set("XDG_DATA_HOME", QFile::encodeName(mkdir(home + QStringLiteral("/.local/share"))));
    env.set("XDG_CACHE_HOME", QFile::encodeName(mkdir(home + QStringLiteral("/.cache"))));
    env.set("XDG_STATE_HOME", QFile::encodeName(mkdir(home + QStringLiteral("/.local/state"))));
    env.set("XDG_RUNTIME_DIR", QFile::encodeName(mkdir(root + QStringLiteral("run"))));
    env.set("XDG_DATA_DIRS", QFile::encodeName(mkdir(root + QStringLiteral("share"))));
    env.set("XDG_CONFIG_DIRS", QFile::encodeName(mkdir(root + QStringLiteral("etc"))));
    for (const char *name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID", "WAYLAND_DISPLAY", "BROWSER", "MAILER",
                             "PRINTER", "LPDEST", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE"})
        env.unset(name);
    // A copy of a test program that a test runs on an X server of its own keeps that display.
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        env.unset("DISPLAY");
    // Both name files in the root that are never created, so a session bus or CUPS client finds
    // nothing there.
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(root + QStringLiteral("no-bus")));
    env.set("CUPS_SERVER", QFile::encodeName(root + QStringLiteral("no-cups.sock")));

    // Collected first: unsetting changes environ.
    QList<QByteArray> localeNames;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray assignment(*entry);
        // The variable's name is the text before the first '='.
        if (assignment.startsWith("LC_"))
            localeNames << assignment.left(assignment.indexOf('='));
    }
    for (const QByteArray &name : localeNames)
        env.unset(name.constData());
    env.unset("LANGUAGE");
    env.set("LANG", "C.UTF-8");

    // The fontconfig cache goes under the private home; FONTCONFIG_FILE is set only when the whole
    // file was written.
    const QByteArray fonts = fontConfig(mkdir(home + QStringLiteral("/.cache/fontconfig")));
    if (!fonts.isEmpty()) {
        QFile conf(root + QStringLiteral("fonts.conf"));
        if (conf.open(QIODevice::WriteOnly) && conf.write(fonts) == fonts.size()) {
            conf.close();
            env.set("FONTCONFIG_FILE", QFile::encodeName(conf.fileName()));
        }
    }
}

MachineSeal::~MachineSeal()
{
    // The members are destroyed after this body, m_environment before m_root, so the environment
    // is restored before the folder goes.
    g_root.clear();
}

QStringList MachineSeal::stubCalls()
{
    QFile log(g_root + QStringLiteral("/stub-calls"));
    if (g_root.isEmpty() || !log.open(QIODevice::ReadOnly))
        return {};
    // Each non-empty line is one call, in the order the stubs appended them.
    return QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString MachineSeal::machineProgram(const QString &name)
{
    // Only the saved machine PATH is searched, so a stub is not found through the stub folder.
    return QStandardPaths::findExecutable(name, g_machinePath);
}

QStringList MachineSeal::stubbedPrograms()
{
    QStringList names;
    for (const char *program : kStubbed)
        names << QString::fromLatin1(program);
    return names;
}
