// A second start of the editor brings the running one forward and ends, touching nothing.
#include "support/TestPaths.h"

#include "common/QvMessages.h"
#include "platform/MessageLayer.h"
#include "widgets/WindowActivation.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Each test gets its own program folder holding the installed editor, a qvse.ini whose InitialDir
// is that folder, and a script other.qvs for a second start; every editor started is tracked for
// TearDown.
class EditorStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        app = m_root.path() + "/";
        ASSERT_TRUE(installProgram("qvse", app));
        QFile ini(app + "qvse.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Settings]\r\nInitialDir=" + app.toLocal8Bit() + "\r\n");
        ini.close();
        QFile script(app + "other.qvs");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("x\r\n");
    }

    void TearDown() override
    {
        // Editors still running are killed and reaped before their QProcess is deleted, so none
        // outlives the test.
        for (QProcess *p : m_started) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
    }

    QProcess *startEditor(const QStringList &arguments)
    {
        auto *p = new QProcess;
        m_started << p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(QDir::tempPath());
        p->start(app + "qvse", arguments);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // Every file below the program folder with its size and modification time.
    QStringList snapshot() const
    {
        QStringList entries;
        QDirIterator it(app, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            entries << QStringLiteral("%1 %2 %3")
                           .arg(info.filePath())
                           .arg(info.size())
                           .arg(info.lastModified().toMSecsSinceEpoch());
        }
        // Sorting makes two snapshots comparable whatever order the iterator yields; a changed
        // size or modification time in any entry makes them differ.
        entries.sort();
        return entries;
    }

    static bool waitFor(const std::function<bool()> &condition, int ms = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        // Polls the condition, handling this process's events for up to 20 ms between checks, and
        // returns false once more than ms milliseconds have passed.
        while (!condition()) {
            if (timer.elapsed() > ms)
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    QString app;

private:
    QTemporaryDir m_root;
    QList<QProcess *> m_started;
};

TEST_F(EditorStartTest, SecondStartEndsWithoutTouchingTheFirstsFiles)
{
    QProcess *first = startEditor({});
    ASSERT_TRUE(waitFor([] { return platform::findWindow(qv::kEditorFormClass); }));
    // The first instance's start-up is over once its folders stand and nothing changes.
    ASSERT_TRUE(waitFor([this] { return QDir(app + "templates").exists(); }));
    QStringList before;
    // A check passes only when a snapshot equals the one taken at least 100 ms earlier; the first
    // compares against the empty list and fails, so at least two rounds run.
    ASSERT_TRUE(waitFor([&] {
        const QStringList now = snapshot();
        const bool stable = now == before;
        before = now;
        QThread::msleep(100);
        return stable;
    }));

    // The second start is handed a file and must end on its own, normally and with code 0, within
    // ten seconds.
    QProcess *second = startEditor({app + "other.qvs"});
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);

    // The listings are joined into one string so a failure prints both; any new, removed, resized
    // or rewritten entry under the program folder fails here.
    EXPECT_EQ(snapshot().join('\n').toStdString(), before.join('\n').toStdString());
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(platform::findWindow(qv::kEditorFormClass));
}

TEST_F(EditorStartTest, SecondStartBringsTheRunningEditorForward)
{
    // This process plays the running editor: it holds the instance lock and a window
    // registered under the editor's title, minimised.
    const QString lockPath = platform::sessionDir().value() + "/QVSE.instance";
    // O_CLOEXEC keeps the editor started below from inheriting this descriptor, so only this
    // process holds the lock.
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes this fail at once, rather than wait, if another process already holds the
    // lock.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    {
        // The scope destroys the window and its endpoint before close releases the lock.
        QWidget window;
        window.setWindowTitle(qv::kEditorTitle);
        platform::WindowEndpoint endpoint(&window);
        // An activation request arriving through the endpoint is passed to the widget, which is
        // how the window leaves its minimised state below.
        widgets::activateOnRequest(endpoint, &window);
        ASSERT_TRUE(endpoint.registerWindow(qv::kEditorFormClass, qv::kEditorTitle));
        window.showMinimized();
        QApplication::processEvents();
        ASSERT_TRUE(window.isMinimized());
        const QStringList before = snapshot();

        QProcess *second = startEditor({app + "other.qvs"});
        ASSERT_TRUE(second->waitForFinished(10000));
        EXPECT_EQ(second->exitCode(), 0);
        EXPECT_TRUE(waitFor([&] { return !window.isMinimized(); }));
        EXPECT_EQ(snapshot().join('\n').toStdString(), before.join('\n').toStdString());
        // A full start creates templates, as the first test waits for; neither folder here shows
        // the second start stopped before that work.
        EXPECT_FALSE(QDir(app + "temp").exists());
        EXPECT_FALSE(QDir(app + "templates").exists());
    }
    ::close(fd);
}

TEST_F(EditorStartTest, FolderLeftUnderTheEditorsSocketNameDoesNotStopItsRegistration)
{
    // The socket path is taken by a non-empty folder, which removing a stale socket file would not
    // clear.
    const QString stale = platform::sessionDir().value() + "/" + qv::kEditorFormClass + ".sock";
    ASSERT_TRUE(QDir().mkpath(stale + "/left"));
    QProcess *editor = startEditor({});
    // The title is written once the window listens.
    ASSERT_TRUE(waitFor([] {
        return platform::findWindow(qv::kEditorFormClass)
            && QFileInfo::exists(platform::sessionDir().value() + "/" + qv::kEditorFormClass + ".title");
    }));

    // A file handed over through the message layer reaches it: it reads and deletes the atom.
    const quint16 atom = platform::globalAddAtom(QFile::encodeName(app + "other.qvs"));
    ASSERT_NE(atom, 0);
    ASSERT_TRUE(platform::postMessage(qv::kEditorFormClass, qv::WM_QVLOADFILE, atom, 0));
    // Polls until the atom's name reads empty, the sign the request was handled; the editor must
    // still be running afterwards.
    EXPECT_TRUE(waitFor([atom] { return platform::globalGetAtomName(atom, 1024).isEmpty(); }));
    EXPECT_EQ(editor->state(), QProcess::Running);
}

} // namespace
