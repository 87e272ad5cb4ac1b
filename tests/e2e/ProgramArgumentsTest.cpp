// The real programs take their whole command line as their own: words that Qt would read
// as its options (-platform, -reverse) are part of a folder or a file name.
#include "support/TestPaths.h"

#include "common/QvMessages.h"
#include "platform/MessageLayer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Bound in milliseconds both for the process to start and for its window to appear.
constexpr int kStartWaitMs = 20000;

class ProgramArgumentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // The trailing slash lets start append the program name directly, for the copy and for the
        // path it starts.
        app = root.path() + "/app/";
        ASSERT_TRUE(QDir().mkpath(app));
    }
    void TearDown() override
    {
        // process stays null when start was never reached or the copy failed, and a program that
        // already ended needs no kill.
        if (process && process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    // Starts the program from the program folder; true once its window exists.
    bool start(const QString &program, const QStringList &arguments)
    {
        // QFile::copy does not overwrite an existing file, so start can succeed only once per
        // test.
        if (!QFile::copy(binDir() + program, app + program))
            return false;
        process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program create its window without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(root.path());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(app + program, arguments);
        if (!process->waitForStarted(kStartWaitMs))
            return false;
        // qvsc is looked for under the explorer's class; any other program name, here qvse, under
        // the editor's.
        const QString windowClass = program == "qvsc" ? qv::kExplorerFormClass : qv::kEditorFormClass;
        // The wait also ends if the program exits early, so a crash gives false at once rather
        // than after kStartWaitMs; the second findWindow then decides the result.
        return QTest::qWaitFor(
                   [&] { return platform::findWindow(windowClass) || process->state() == QProcess::NotRunning; },
                   kStartWaitMs)
            && platform::findWindow(windowClass);
    }

    QTemporaryDir root;
    QString app;
    std::unique_ptr<QProcess> process;
};

TEST_F(ProgramArgumentsTest, ExplorerTakesQtsOptionWordsAsItsFolderText)
{
    // The folder's name is the three words after -ht joined by blanks. Had -platform y been taken
    // as Qt's option, the program would have looked for a platform named y instead of showing its
    // window.
    const QString folder = root.path() + "/x -platform y";
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(start("qvsc", {"-ht", root.path() + "/x", "-platform", "y"}));
    EXPECT_EQ(process->state(), QProcess::Running);
}

TEST_F(ProgramArgumentsTest, EditorTakesQtsOptionWordsAsItsFileName)
{
    // An empty file whose name is the four arguments after the program joined by blanks, including
    // -reverse and -platform.
    QFile file(root.path() + "/a -reverse -platform y.qvs");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(start("qvse", {root.path() + "/a", "-reverse", "-platform", "y.qvs"}));
    EXPECT_EQ(process->state(), QProcess::Running);
}

} // namespace
