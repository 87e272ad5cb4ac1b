// Where the session folder is, and what the programs say when it cannot be used.
#include "PlatformPeer.h"

#include "platform/MessageLayer.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedDialogs.h"
#include "widgets/SessionDirReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// lstat looks at the path itself, not at a link's target. The permission bits, including sticky
// and set-id bits, come back, or mode_t(-1) when the path does not exist, which never equals 0700.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// The file name of the running executable, which the report puts before its text on standard
// error.
QString programName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

class SessionDirTest : public SessionFolderTest {
protected:
    QString base() const { return runtimeDir(); }
    ScopedEnvironment env;
};

} // namespace

// With XDG_RUNTIME_DIR unset, the session folder is qv-session in XDG_CACHE_HOME if that is
// absolute, and in HOME/.cache otherwise. Any folder that has to be made is made with mode 0700.
TEST_F(SessionDirTest, WithoutARuntimeFolderTheSessionFolderIsInTheCacheFolder)
{
    struct Case {
        const char *name;
        std::function<void(ScopedEnvironment &, const QString &)> setUp;
        QString expected; // below the test's folder
    };
    const std::vector<Case> cases = {
        {"XDG_CACHE_HOME, made when missing",
         [](ScopedEnvironment &e, const QString &b) { e.set("XDG_CACHE_HOME", QFile::encodeName(b + "/c1/cache")); },
         "/c1/cache/qv-session"},
        {"~/.cache without XDG_CACHE_HOME",
         [](ScopedEnvironment &e, const QString &b) {
             e.unset("XDG_CACHE_HOME");
             e.set("HOME", QFile::encodeName(b + "/h2"));
         },
         "/h2/.cache/qv-session"},
        {"~/.cache for a relative XDG_CACHE_HOME",
         [](ScopedEnvironment &e, const QString &b) {
             // A relative XDG_CACHE_HOME is passed over in favour of HOME.
             e.set("XDG_CACHE_HOME", "relative/cache");
             e.set("HOME", QFile::encodeName(b + "/h3"));
         },
         "/h3/.cache/qv-session"},
    };
    // Unset for the whole test; each case's own settings live in caseEnv for that pass only.
    env.unset("XDG_RUNTIME_DIR");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment caseEnv;
        c.setUp(caseEnv, base());
        // Example: a base of /tmp/qvp-abc123 and the first case give
        // /tmp/qvp-abc123/c1/cache/qv-session.
        const QString expected = base() + c.expected;
        const platform::Result<QString> dir = platform::sessionDir();
        EXPECT_EQ(dir ? *dir : QString(), expected);
        EXPECT_TRUE(dir) << dir.error().toStdString();
        EXPECT_EQ(modeOf(expected), 0700u);
        // The parent folder that had to be created, such as c1/cache or h2/.cache, must also be
        // 0700.
        EXPECT_EQ(modeOf(QFileInfo(expected).path()), 0700u) << "the cache folder made for it";

        // The folder is used for real here: registration leaves CLASS.sock in it, and the window
        // can then be found.
        QWidget widget;
        platform::WindowEndpoint endpoint(&widget);
        EXPECT_TRUE(endpoint.registerWindow(QStringLiteral("TQVExplorerForm"), QStringLiteral("Explorer")));
        EXPECT_TRUE(QFileInfo::exists(expected + "/TQVExplorerForm.sock"));
        EXPECT_TRUE(platform::findWindow(QStringLiteral("TQVExplorerForm")));
    }
}

// Each case makes the folder unusable in its own way. sessionDir's error, the line on standard
// error and the dialog must all carry the same sentence naming the folder and the reason.
TEST_F(SessionDirTest, UnusableFolderIsReportedOnStandardErrorAndInABox)
{
    struct Case {
        const char *name;
        // Sets the folder up; returns the folder the message names, or nothing to skip.
        std::function<std::optional<QString>(ScopedEnvironment &, const QString &)> setUp;
        QString reason;
    };
    // Makes qv-session in the case's folder and then sets its mode with chmod, so the bits are
    // exact. Any group or other bit, as in 0750 or 0705, is enough to refuse it.
    const auto withMode = [](mode_t mode) {
        return [mode](ScopedEnvironment &, const QString &b) -> std::optional<QString> {
            const QString dir = b + "/qv-session";
            QDir().mkpath(dir);
            ::chmod(QFile::encodeName(dir).constData(), mode);
            return dir;
        };
    };
    const std::vector<Case> cases = {
        {"open to all", withMode(0777), "other users have access to it (mode 0777, not 0700)"},
        {"open to the group", withMode(0750), "other users have access to it (mode 0750, not 0700)"},
        {"open to others", withMode(0705), "other users have access to it (mode 0705, not 0700)"},
        {"another user's",
         [](ScopedEnvironment &, const QString &b) -> std::optional<QString> {
             const QString dir = b + "/qv-session";
             QDir().mkpath(dir);
             ::chmod(QFile::encodeName(dir).constData(), 0700);
             // Only root can hand a folder to someone else.
             if (::getuid() != 0 || ::chown(QFile::encodeName(dir).constData(), 12345, 12345) != 0)
                 return std::nullopt;
             return dir;
         },
         "it belongs to another user"},
        {"a file in its place",
         [](ScopedEnvironment &, const QString &b) -> std::optional<QString> {
             QFile file(b + "/qv-session");
             file.open(QIODevice::WriteOnly);
             // An ordinary file stands where the folder should be, and its path is the one the
             // message names.
             return file.fileName();
         },
         "it is not a folder"},
        {"a link in its place",
         [](ScopedEnvironment &, const QString &b) -> std::optional<QString> {
             QDir().mkpath(b + "/elsewhere");
             ::chmod(QFile::encodeName(b + "/elsewhere").constData(), 0700);
             // The link points to a 0700 folder and is still refused as not a folder, so the check
             // does not follow the link.
             QFile::link(b + "/elsewhere", b + "/qv-session");
             return b + "/qv-session";
         },
         "it is not a folder"},
        {"a socket path of more than 108 bytes",
         [](ScopedEnvironment &e, const QString &b) -> std::optional<QString> {
             // A runtime folder of 76 bytes: its "/qv-session/TQVExplorerForm.sock" takes 108
             // bytes, which leaves no room for the end mark.
             const QString longer = b + "/" + QString(76 - b.size() - 1, QLatin1Char('d'));
             // longer is b, a slash and enough 'd's to make 76 bytes in all; 76 plus the 32 bytes
             // of "/qv-session/TQVExplorerForm.sock" makes 108.
             QDir().mkpath(longer);
             e.set("XDG_RUNTIME_DIR", QFile::encodeName(longer));
             return longer + "/qv-session";
         },
         "the paths of its sockets would not fit in the 108 bytes of a socket address"},
        {"a cache folder that cannot be made",
         [](ScopedEnvironment &e, const QString &b) -> std::optional<QString> {
             // A plain file on the way makes creating the cache folder fail. The system's "Not a
             // directory" text appears in parentheses in the reason.
             QFile file(b + "/plain");
             file.open(QIODevice::WriteOnly);
             e.unset("XDG_RUNTIME_DIR");
             e.set("XDG_CACHE_HOME", QFile::encodeName(b + "/plain/cache"));
             return b + "/plain/cache/qv-session";
         },
         "it cannot be made (Not a directory)"},
        {"the cache folder's, open to all",
         [](ScopedEnvironment &e, const QString &b) -> std::optional<QString> {
             // The cache fallback is checked for access by others just as the runtime folder is.
             const QString dir = b + "/cache/qv-session";
             QDir().mkpath(dir);
             ::chmod(QFile::encodeName(dir).constData(), 0777);
             e.unset("XDG_RUNTIME_DIR");
             e.set("XDG_CACHE_HOME", QFile::encodeName(b + "/cache"));
             return dir;
         },
         "other users have access to it (mode 0777, not 0700)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of the case's own as the runtime folder.
        const QString b = base() + "/" + QString::number(&c - cases.data());
        ASSERT_TRUE(QDir().mkpath(b));
        ScopedEnvironment caseEnv;
        caseEnv.set("XDG_RUNTIME_DIR", QFile::encodeName(b));
        const std::optional<QString> dir = c.setUp(caseEnv, b);
        if (!dir)
            continue;

        const QString text = QStringLiteral("The session folder \"%1\" cannot be used: %2. The programs of the "
                                            "workbench cannot find or message each other, and a second start of "
                                            "a program is not noticed.")
                                 .arg(*dir, c.reason);
        const platform::Result<QString> unusable = platform::sessionDir();
        EXPECT_EQ(unusable ? QString() : unusable.error(), text);
        ScriptedDialogs dialogs;
        testing::internal::CaptureStderr();
        // Returns true when a problem was reported. The line on standard error is the program
        // name, a colon and a space, the sentence and a newline.
        const bool said = widgets::reportSessionDirProblem();
        const std::string said_on_stderr = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(said);
        EXPECT_EQ(said_on_stderr, (programName() + ": " + text + "\n").toStdString());
        EXPECT_EQ(dialogs.errors, QStringList{text});

        // After the report the folder is still refused, and the message layer does nothing:
        // registration and lookup fail, and globalAddAtom gives 0.
        EXPECT_FALSE(platform::sessionDir());
        QWidget widget;
        platform::WindowEndpoint endpoint(&widget);
        EXPECT_FALSE(endpoint.registerWindow(QStringLiteral("TQVEditorForm"), QStringLiteral("Editor")));
        EXPECT_FALSE(platform::findWindow(QStringLiteral("TQVEditorForm")));
        EXPECT_EQ(platform::globalAddAtom("text"), 0);
    }
}

TEST_F(SessionDirTest, UsableFolderIsNotReported)
{
    // The longest runtime folder whose sockets still fit: 75 bytes.
    const QString longest = base() + "/" + QString(75 - base().size() - 1, QLatin1Char('d'));
    // 75 bytes plus the 32 of the socket name gives 107, which leaves room for the terminating
    // byte.
    ASSERT_TRUE(QDir().mkpath(longest));
    for (const QString &runtime : {base(), longest}) {
        SCOPED_TRACE(runtime.toStdString());
        ScopedEnvironment caseEnv;
        caseEnv.set("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        ScriptedDialogs dialogs;
        testing::internal::CaptureStderr();
        // A usable folder gives false, with nothing on standard error and no dialog of either
        // kind.
        EXPECT_FALSE(widgets::reportSessionDirProblem());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string());
        EXPECT_TRUE(dialogs.errors.isEmpty());
        EXPECT_TRUE(dialogs.messages.isEmpty());

        QWidget widget;
        platform::WindowEndpoint endpoint(&widget);
        EXPECT_TRUE(endpoint.registerWindow(QStringLiteral("TQVExplorerForm"), QStringLiteral("Explorer")));
        // Posting to the registered window must also succeed in the longest folder.
        EXPECT_TRUE(platform::postMessage(QStringLiteral("TQVExplorerForm"), 3133, 0, 0));
    }
}
