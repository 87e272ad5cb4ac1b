#pragma once

// The real editor frame in the test process on a program folder of its own, with peers
// that meet it only through the message layer: windows registered by the test under the
// other programs' classes, and the stand-in programs started from the program folder.
#include "../editor/EditorFormsFixture.h"

#include "support/TestPaths.h"

#include "common/QvMessages.h"
#include "editor/run/RunProtocol.h"
#include "platform/MessageLayer.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <ostream>
#include <vector>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Generous bounds: the tests run in parallel on a loaded machine.
inline constexpr int kPeerWaitMs = 20000;

struct ReceivedMessage {
    unsigned msg = 0;
    qint32 wParam = 0;
    qint32 lParam = 0;
    qint64 atMs = 0; // since the window was registered
    QByteArray file; // WM_QVRUNSCRIPT: hand-over file n as it was on arrival
};

// A window of another program's class that records what it is posted.
class FakePeerWindow {
public:
    FakePeerWindow(const QString &windowClass, const QString &tempDir = {})
        : endpoint(&window)
    {
        clock.start();
        registered = endpoint.registerWindow(windowClass, QStringLiteral("fake ") + windowClass);
        QObject::connect(&endpoint, &platform::WindowEndpoint::messageReceived, &window,
                         [this, tempDir](unsigned msg, qint32 wParam, qint32 lParam) {
                             ReceivedMessage r{msg, wParam, lParam, clock.elapsed(), {}};
                             if (msg == qv::WM_QVRUNSCRIPT) {
                                 QFile file(tempDir + runprotocol::tempFileName(wParam));
                                 if (file.open(QIODevice::ReadOnly))
                                     r.file = file.readAll();
                             }
                             received.push_back(r);
                         });
    }

    bool waitForMessages(size_t count, int ms = kPeerWaitMs)
    {
        return QTest::qWaitFor([&] { return received.size() >= count; }, ms);
    }

    QWidget window;
    platform::WindowEndpoint endpoint;
    QElapsedTimer clock;
    bool registered = false;
    std::vector<ReceivedMessage> received;
};

class WorkbenchFixture : public EditorFormsFixture {
protected:
    void SetUp() override
    {
        EditorFormsFixture::SetUp();
        // A run that starts the main program waits for its window instead of a fixed time.
        runprotocol::setRunWaitForTesting([](int) {});
    }

    void TearDown() override
    {
        EditorFormsFixture::TearDown();
        runprotocol::setRunWaitForTesting({});
        for (QProcess *process : processes) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
        for (qint64 pid : detachedPids)
            ::kill(pid_t(pid), SIGKILL);
    }

    QString tempDir() const { return app + QStringLiteral("temp/"); }

    void install(const QString &program, const QString &as = {})
    {
        ASSERT_TRUE(installProgram(program, app, as)) << program.toStdString();
    }

    // The main program's stand-in, started by the test; returns when its window exists.
    void startMainProgram()
    {
        install(QStringLiteral("qv"));
        auto *process = new QProcess;
        processes.push_back(process);
        process->start(app + QStringLiteral("qv"), {});
        ASSERT_TRUE(process->waitForStarted(kPeerWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([] { return platform::findWindow(qv::kMainFormClass); }, kPeerWaitMs));
    }

    // An error report in an atom, posted to the editor's frame as the main program does.
    static quint16 postReport(const QByteArray &text)
    {
        const quint16 atom = platform::globalAddAtom(text);
        EXPECT_NE(atom, 0);
        EXPECT_TRUE(platform::postMessage(qv::kEditorFormClass, qv::WM_QVERRORMSG, atom, 0));
        return atom;
    }
    static QByteArray report(int run, int line, const QByteArray &message)
    {
        return "Torvane Orbitarum Error Message\r\n" + QByteArray::number(run) + "\r\n" + QByteArray::number(line)
             + "\r\n" + message;
    }
    // The receiver deletes the atom as it reads it: once gone, the message was handled.
    static bool atomGone(quint16 atom) { return platform::globalGetAtomName(atom, 256).isEmpty(); }
    static bool waitForAtomGone(quint16 atom)
    {
        return QTest::qWaitFor([atom] { return atomGone(atom); }, kPeerWaitMs);
    }
    static bool atomTableEmpty()
    {
        QFile atoms(platform::sessionDir().value() + QStringLiteral("/atoms"));
        if (!atoms.exists())
            return true;
        return atoms.open(QIODevice::ReadOnly) && atoms.readAll().trimmed().isEmpty();
    }
    // Posts the report and waits until the frame has handled it.
    static void deliverReport(const QByteArray &text)
    {
        const quint16 atom = postReport(text);
        EXPECT_TRUE(waitForAtomGone(atom)) << text.toStdString();
    }

    QStringList paneLines() const
    {
        return frame->MsgListBox()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void closeWindow(TMDIChild *child)
    {
        ASSERT_TRUE(child->close());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::vector<QProcess *> processes;
    std::vector<qint64> detachedPids;
};
