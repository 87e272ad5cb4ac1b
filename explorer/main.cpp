#include "common/DescriptionDlgs.h"
#include "common/QvMessages.h"
#include "explorer/ExplorerForms.h"
#include "platform/AppDir.h"
#include "platform/AppTitle.h"
#include "platform/CommandLine.h"
#include "platform/FileSizeSignal.h"
#include "platform/MessageLayer.h"
#include "platform/OneInstance.h"
#include "widgets/SessionDirReport.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

int main(int argc, char **argv)
{
    platform::ignoreFileSizeSignal();
    // Every argument is the program's own: Qt is given none of them.
    const QStringList args = platform::programArguments(argc, argv);
    int qtArgc = std::min(argc, 1);
    QApplication app(qtArgc, argv);
    // The title first: a second start finds this instance by it.
    platform::setApplicationTitle(qv::kExplorerTitle);
    if (!platform::acquireInstanceLock(QFileInfo(QCoreApplication::applicationFilePath()).fileName())) {
        platform::activateRunningInstance(qv::kExplorerTitle);
        return 0;
    }

    TQVExplorerForm form(platform::appDir(), args);
    form.DescriptionDlg = new TDescriptionDlg(&form);
    form.show();
    // Without a usable session folder the program runs alone: it says so once, over its window.
    QTimer::singleShot(0, &form, [&form] { widgets::reportSessionDirProblem(&form); });
    return app.exec();
}
