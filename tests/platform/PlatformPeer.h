#pragma once

// Helpers for the message-layer tests: a fresh session folder per test, waiting on the
// event loop, and a peer process (this test program re-run in its peer mode).

#include "support/ScopedEnvironment.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Gives each test an XDG_RUNTIME_DIR of its own, so that its windows, locks and atoms are
// seen by no other test; peers started by the test inherit it.
class SessionFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString runtimeDir() const { return m_runtime->path(); }

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<ScopedEnvironment> m_environment;
};

// Runs the event loop until pred holds or timeoutMs has passed; returns pred().
bool waitFor(const std::function<bool()> &pred, int timeoutMs = 5000);

// A peer process: the test program in peer mode. Modes (arguments after the mode):
//   window CLASS TITLE [INSTANCE]  registers a window (and takes the instance lock first
//                                  when INSTANCE is given); prints "ready", then one line
//                                  per message: "msg N W L", or "atom TEXT" for message
//                                  3129 whose atom it reads and deletes; "restored" when
//                                  a minimised window is restored. Ends on message 9999.
//   limitedwindow SPARE CLASS TITLE  as window, able to open only SPARE more files than
//                                  it has open at its start
//   post CLASS N W L [N W L ...]   posts the messages, then ends
//   atompost CLASS TEXT            adds an atom holding TEXT and posts 3129 with it
//   instance NAME                  prints "locked 1" or "locked 0", then waits to be killed
//   addatoms PREFIX COUNT          adds COUNT atoms PREFIX0, PREFIX1, ...; prints "done"
class Peer {
public:
    explicit Peer(const QStringList &args);
    ~Peer();

    // Waits for a line of output equal to line (lines seen so far count too).
    bool waitForLine(const QString &line, int timeoutMs = 10000);
    QStringList lines() const { return m_lines; }
    bool finish(int timeoutMs = 10000); // waits for a normal end
    void kill();
    QProcess &process() { return m_process; }

private:
    void readOutput();

    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
};
