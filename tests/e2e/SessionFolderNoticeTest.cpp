// A program that cannot use the session folder says so once, at start-up.
#include "support/TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(SessionFolderNoticeTest, EachProgramSaysOnceOnStandardErrorThatTheFolderCannotBeUsed)
{
    struct Case {
        QString program;
        int runsOnMs; // long enough for the program's own later messages (the editor's refresh)
    };
    // The editor runs on for 3500 ms and the explorer for 1000 ms after the notice appears, before
    // the count is taken.
    for (const Case &c : {Case{QStringLiteral("qvse"), 3500}, Case{QStringLiteral("qvsc"), 1000}}) {
        SCOPED_TRACE(c.program.toStdString());
        QTemporaryDir root(QStringLiteral("/tmp/qvn-XXXXXX"));
        ASSERT_TRUE(root.isValid());
        const QString app = root.path() + "/app/";
        const QString runtime = root.path() + "/run";
        ASSERT_TRUE(QDir().mkpath(app));
        ASSERT_TRUE(QDir().mkpath(runtime + "/qv-session"));
        // mkpath creates the folder with a mode limited by the umask, so chmod sets 0777
        // explicitly: open to all users, as the expected notice states.
        ASSERT_EQ(::chmod(QFile::encodeName(runtime + "/qv-session").constData(), 0777), 0);
        ASSERT_TRUE(installProgram(c.program, app));

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The program looks for its session folder at qv-session under XDG_RUNTIME_DIR, as the
        // path in the notice shows.
        env.insert("XDG_RUNTIME_DIR", runtime);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(app);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(app + c.program, {});
        ASSERT_TRUE(process.waitForStarted(10000));
        QByteArray err;
        // The expected line: the program's name as prefix, the folder's full path, and its mode
        // against the required 0700.
        const QByteArray notice = c.program.toUtf8() + ": The session folder \"" + QFile::encodeName(runtime)
                                + "/qv-session\" cannot be used: other users have access to it (mode 0777, not 0700).";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // readAllStandardError drains what has arrived, so err gathers all output across
                // the polls and the later count sees the whole run.
                err += process.readAllStandardError();
                return err.contains(notice);
            },
            20000))
            << err.toStdString();
        QTest::qWait(c.runsOnMs);
        err += process.readAllStandardError();
        // Exactly one notice: the program must not repeat it during the time it ran on.
        EXPECT_EQ(err.count("cannot be used"), 1) << err.toStdString();
        // Its message box waits for the user; the program runs on behind it.
        EXPECT_EQ(process.state(), QProcess::Running);
        process.kill();
        process.waitForFinished(5000);
    }
}
