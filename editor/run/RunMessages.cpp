#include "editor/run/RunProtocol.h"

#include "common/QvMessages.h"
#include "platform/MessageLayer.h"
#include "widgets/ProgramStarter.h"

#include <QThread>

// The run's exchange with the main program and the explorer through the message layer.
namespace runprotocol {
namespace {

std::function<void(int)> &waitOverride()
{
    static std::function<void(int)> wait;
    return wait;
}

} // namespace

bool postRunScript(widgets::ProgramStarter &mainProgramStarter, int n, qint32 length)
{
    if (!platform::findWindow(qv::kMainFormClass)) {
        mainProgramStarter.start();
        runWait(kMainProgramStartWaitMs);
    }
    if (!platform::findWindow(qv::kMainFormClass))
        return false;
    return platform::postMessage(qv::kMainFormClass, qv::WM_QVRUNSCRIPT, n, length);
}

void runWait(int ms)
{
    if (waitOverride())
        waitOverride()(ms);
    else
        QThread::msleep(static_cast<unsigned long>(ms));
}

void setRunWaitForTesting(std::function<void(int)> wait)
{
    waitOverride() = std::move(wait);
}

void postTerminate()
{
    platform::postMessage(qv::kMainFormClass, qv::WM_QVTERMINATE, 0, 0);
}

void postRefresh()
{
    platform::postMessage(qv::kExplorerFormClass, qv::WM_QVREFRESH, 0, 0);
}

QByteArray takeAtomText(qint32 wParam, int bufferSize)
{
    // A wParam that no atom can have names none; cutting it to 16 bits could hit another's.
    if (wParam <= 0 || wParam > 0xFFFF)
        return {};
    const auto atom = static_cast<quint16>(wParam);
    const QByteArray text = platform::globalGetAtomName(atom, bufferSize);
    platform::globalDeleteAtom(atom);
    return text;
}

} // namespace runprotocol
