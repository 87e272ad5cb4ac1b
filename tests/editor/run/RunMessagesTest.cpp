/*
 * Tests the runprotocol calls that reach other windows and the global atom table. postRunScript
 * posts at once when a main window is registered; otherwise it starts the program through a
 * widgets::ProgramStarter, waits once, and then looks for the window. SetUp installs a wait hook,
 * so no test sleeps. The hook records each requested wait and can run onWait to register a window
 * in the middle of it. Peer objects register a window under a class name and record what is posted
 * to them. takeAtomText reads an atom and deletes it in the same step.
 */
#include "editor/run/RunProtocol.h"

#include "../PeerWindow.h"
#include "support/ScriptedDialogs.h"

#include "common/QvMessages.h"
#include "platform/MessageLayer.h"
#include "widgets/ProgramStarter.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class RunMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook stores each wait length and then runs onWait if it is set. A test can use it to
        // make the main window appear exactly during the wait.
        runprotocol::setRunWaitForTesting([this](int ms) {
            waits.push_back(ms);
            if (onWait)
                onWait();
        });
    }
    // Clears the hook, which captures this fixture, before the fixture goes away.
    void TearDown() override { runprotocol::setRunWaitForTesting({}); }

    // Collects error boxes instead of showing them; the tests read dialogs.errors.
    ScriptedDialogs dialogs;
    // Every requested wait in milliseconds, in call order. An empty list means postRunScript never
    // waited.
    std::vector<int> waits;
    std::function<void()> onWait;
};

} // namespace

TEST_F(RunMessages, RunIsPostedStraightToARunningMainProgram)
{
    Peer main(qv::kMainFormClass);
    ASSERT_TRUE(main.registered);
    widgets::ProgramStarter starter;
    // An unstartable command proves that nothing is started when the main window already exists:
    // there is no wait and no error box.
    starter.setCommand(QStringLiteral("/nonexistent/qv"));

    EXPECT_TRUE(runprotocol::postRunScript(starter, 2, 55));
    ASSERT_TRUE(main.waitFor(1));
    EXPECT_EQ(main.received, (std::vector<Record>{{qv::WM_QVRUNSCRIPT, 2, 55}}));
    EXPECT_TRUE(waits.empty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(RunMessages, MissingMainProgramIsStartedAndLookedForOnceAfterTheWait)
{
    std::unique_ptr<Peer> main;
    // The main window exists only from the wait onward, so the post succeeds only if the window is
    // looked for after the wait.
    onWait = [&] { main = std::make_unique<Peer>(qv::kMainFormClass); };
    widgets::ProgramStarter starter;
    starter.setCommand(QStringLiteral("/bin/true"));

    EXPECT_TRUE(runprotocol::postRunScript(starter, 7, 100));
    // Exactly one 1500 ms wait: the window is searched for once, not polled.
    EXPECT_EQ(waits, std::vector<int>{1500});
    ASSERT_TRUE(main && main->registered);
    ASSERT_TRUE(main->waitFor(1));
    EXPECT_EQ(main->received, (std::vector<Record>{{qv::WM_QVRUNSCRIPT, 7, 100}}));
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(RunMessages, MainProgramThatCannotBeStartedGivesTheStartersBoxTheWaitAndNoPost)
{
    widgets::ProgramStarter starter;
    starter.setCommand(QStringLiteral("/nonexistent/qv"));

    // The start fails, the starter's box appears, the wait still happens, and false comes back
    // without any post.
    EXPECT_FALSE(runprotocol::postRunScript(starter, 1, 33));
    EXPECT_EQ(waits, std::vector<int>{1500});
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(QStringLiteral("/nonexistent/qv"))) << dialogs.errors[0].toStdString();
}

TEST_F(RunMessages, TerminateAndRefreshGoToTheirWindowsWithZeroParameters)
{
    // No windows: nothing happens.
    runprotocol::postTerminate();
    runprotocol::postRefresh();

    Peer main(qv::kMainFormClass);
    Peer explorer(qv::kExplorerFormClass);
    ASSERT_TRUE(main.registered && explorer.registered);
    runprotocol::postTerminate();
    runprotocol::postRefresh();
    ASSERT_TRUE(main.waitFor(1));
    ASSERT_TRUE(explorer.waitFor(1));
    // Gives any stray extra message time to arrive, so the exact comparisons below catch
    // duplicates or messages sent to the wrong window.
    QTest::qWait(50);
    EXPECT_EQ(main.received, (std::vector<Record>{{qv::WM_QVTERMINATE, 0, 0}}));
    EXPECT_EQ(explorer.received, (std::vector<Record>{{qv::WM_QVREFRESH, 0, 0}}));
}

TEST_F(RunMessages, AtomIsReadWholeAndDeletedAtOnce)
{
    QByteArray report = "Torvane Orbitarum Error Message\r\n1\r\n2\r\n";
    // Pads the message with 'm' so that the whole report is exactly 255 bytes, the longest text an
    // atom holds.
    report += QByteArray(255 - report.size(), 'm');
    const quint16 atom = platform::globalAddAtom(report);
    ASSERT_NE(atom, 0);
    EXPECT_EQ(runprotocol::takeAtomText(atom, runprotocol::kErrorReportBuffer), report);
    // The atom was deleted by the read, so its name can no longer be fetched.
    EXPECT_TRUE(platform::globalGetAtomName(atom, 256).isEmpty());
    // Read again: gone, empty.
    EXPECT_TRUE(runprotocol::takeAtomText(atom, runprotocol::kFilePathBuffer).isEmpty());

    // Parameters no atom can have read as empty and leave the table alone.
    const quint16 other = platform::globalAddAtom("/data/a.qvs");
    ASSERT_NE(other, 0);
    // The probes are 0, -1, the largest int32, and the real atom plus 0x10000. The last would turn
    // into the real atom if it were cut to 16 bits.
    for (const qint32 wParam : {0, -1, qint32(other) + 0x10000, 0x7FFFFFFF})
        EXPECT_TRUE(runprotocol::takeAtomText(wParam, runprotocol::kFilePathBuffer).isEmpty()) << wParam;
    // None of the probes touched the real atom, which still reads back whole.
    EXPECT_EQ(runprotocol::takeAtomText(other, runprotocol::kFilePathBuffer), QByteArray("/data/a.qvs"));
}
