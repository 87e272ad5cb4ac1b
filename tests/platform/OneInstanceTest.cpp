/*
 * Tests the single-instance lock of a program and the activation of a running instance's window.
 * The lock is a file in the session folder named after the program's file name, so one lock covers
 * every folder and letter case. It is held until the holding process ends. A second start that is
 * refused finds the window whose title file matches the given title exactly and asks it to restore
 * itself. Peer processes play the other instance, and their printed lines show the result.
 */
#include "PlatformPeer.h"

#include "platform/MessageLayer.h"
#include "platform/OneInstance.h"
#include "support/OddFiles.h"
#include "support/Watchdog.h"
#include "widgets/WindowActivation.h"

#include <QFileInfo>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// No additions: the session folder and the helpers come from SessionFolderTest.
class OneInstanceTest : public SessionFolderTest {};

} // namespace

// The lock of this test process lasts until the process ends, so each test locks a name
// of its own.
TEST_F(OneInstanceTest, SecondProcessOfTheSameFileNameIsRefused)
{
    // The lock file takes the file name without its folder, in upper case: /opt/a/qvtesta gives
    // QVTESTA.instance.
    ASSERT_TRUE(platform::acquireInstanceLock(QStringLiteral("/opt/a/qvtesta")));
    EXPECT_TRUE(QFileInfo::exists(platform::sessionDir().value() + QStringLiteral("/QVTESTA.instance")));
    // Asking again from the same process succeeds, since the lock is already ours.
    EXPECT_TRUE(platform::acquireInstanceLock(QStringLiteral("qvtesta"))) << "ours already";

    // Another folder and another case: the same program.
    Peer same({QStringLiteral("instance"), QStringLiteral("/elsewhere/QvTestA")});
    // The peer prints locked 0 when refused and locked 1 when it gets the lock.
    EXPECT_TRUE(same.waitForLine(QStringLiteral("locked 0")));
    Peer other({QStringLiteral("instance"), QStringLiteral("qvtestb")});
    EXPECT_TRUE(other.waitForLine(QStringLiteral("locked 1")));
}

TEST_F(OneInstanceTest, LockIsFreeAgainWhenTheHolderEnds)
{
    Peer holder({QStringLiteral("instance"), QStringLiteral("qvtestc")});
    ASSERT_TRUE(holder.waitForLine(QStringLiteral("locked 1")));
    // Refused while the peer holds the lock, and free once it has been killed.
    EXPECT_FALSE(platform::acquireInstanceLock(QStringLiteral("qvtestc")));
    holder.kill();
    EXPECT_TRUE(platform::acquireInstanceLock(QStringLiteral("qvtestc")));
}

TEST_F(OneInstanceTest, SecondStartActivatesTheWindowWithTheTitle)
{
    // The running instance: lock first, then its minimised window.
    Peer running({QStringLiteral("window"), QStringLiteral("TQVEditorForm"),
                  QStringLiteral("Torvane Orbitarum Script Editor"), QStringLiteral("qvtestd")});
    ASSERT_TRUE(running.waitForLine(QStringLiteral("ready")));
    // The peer takes the lock before it registers its window, so locked 1 comes first in its
    // lines.
    ASSERT_TRUE(running.lines().contains(QStringLiteral("locked 1")));

    // This process is the second start.
    EXPECT_FALSE(platform::acquireInstanceLock(QStringLiteral("qvtestd")));
    // Only the exact title activates. A different title finds no window and returns false.
    EXPECT_FALSE(platform::activateRunningInstance(QStringLiteral("Torvane Orbitarum Rizovi Vedivev")));
    EXPECT_TRUE(platform::activateRunningInstance(QStringLiteral("Torvane Orbitarum Script Editor")));
    EXPECT_TRUE(running.waitForLine(QStringLiteral("restored")));
    platform::postMessage(QStringLiteral("TQVEditorForm"), 9999, 0, 0);
    EXPECT_TRUE(running.finish());
    // After 9999 the peer ends, and its lines show the activation only as restored, never as a
    // message.
    EXPECT_EQ(running.lines(),
              (QStringList{QStringLiteral("locked 1"), QStringLiteral("ready"), QStringLiteral("restored")}))
        << "the activation is not passed on as a message";
}

TEST_F(OneInstanceTest, ActivationGoesToTheWindowWhoseTitleMatches)
{
    QWidget editor, explorer;
    editor.showMinimized();
    explorer.showMinimized();
    platform::WindowEndpoint editorEndpoint(&editor), explorerEndpoint(&explorer);
    widgets::activateOnRequest(editorEndpoint, &editor);
    widgets::activateOnRequest(explorerEndpoint, &explorer);
    // Two windows with different titles, both minimised, so the one restored shows which title
    // matched.
    ASSERT_TRUE(editorEndpoint.registerWindow(QStringLiteral("TQVEditorForm"),
                                              QStringLiteral("Torvane Orbitarum Script Editor")));
    ASSERT_TRUE(explorerEndpoint.registerWindow(QStringLiteral("TQVExplorerForm"),
                                                QStringLiteral("Torvane Orbitarum Rizovi Vedivev")));

    // A shorter title that both titles begin with matches neither window.
    EXPECT_FALSE(platform::activateRunningInstance(QStringLiteral("Torvane Orbitarum")));
    EXPECT_TRUE(platform::activateRunningInstance(QStringLiteral("Torvane Orbitarum Rizovi Vedivev")));
    EXPECT_TRUE(waitFor([&] { return !explorer.isMinimized(); }));
    EXPECT_TRUE(editor.isMinimized());

    // A title left behind by a dead window is not followed.
    editorEndpoint.setTitle(QStringLiteral("Renamed"));
    // After setTitle, the old title no longer leads to the window; only the new one does.
    EXPECT_FALSE(platform::activateRunningInstance(QStringLiteral("Torvane Orbitarum Script Editor")));
    EXPECT_TRUE(platform::activateRunningInstance(QStringLiteral("Renamed")));
    EXPECT_TRUE(waitFor([&] { return !editor.isMinimized(); }));
}

// A title file that is a pipe, or a link to one, would hold every later start in open().
TEST_F(OneInstanceTest, ATitleThatIsAPipeOrALinkIsPassedOverAtOnce)
{
    using namespace std::chrono_literals;
    const QString dir = platform::sessionDir().value();
    const QString pipe = dir + QStringLiteral("/TQVPipeForm.title");
    // The title file of one class is a pipe, and that of another is a link to it.
    ASSERT_TRUE(makePipe(pipe));
    ASSERT_TRUE(makeLink(pipe, dir + QStringLiteral("/TQVLinkForm.title")));
    // If activation is still stuck after 10 s, the watchdog releases the pipe. finish() returns
    // true only when it never had to.
    Watchdog watchdog(10s, [&] { releasePipe(pipe); });
    EXPECT_FALSE(platform::activateRunningInstance(QStringLiteral("Torvane Orbitarum Script Editor")));
    EXPECT_TRUE(watchdog.finish()) << "a title was waited for";
}
