#include "common/QvMessages.h"
#include "editor/frame/EditorForms.h"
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
    QApplication::setApplicationName(QStringLiteral("qvse"));
    // The title comes first: a second instance finds the first by it.
    platform::setApplicationTitle(qv::kEditorTitle);
    if (!platform::acquireInstanceLock(QFileInfo(QCoreApplication::applicationFilePath()).fileName())) {
        platform::activateRunningInstance(qv::kEditorTitle);
        return 0;
    }

    TQVEditorForm frame(platform::appDir());
    // Other windows (the help viewer) do not keep the program running once the frame closed.
    QObject::connect(&frame, &TQVEditorForm::frameClosed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    frame.CreateDialogs();
    frame.ReopenLastOpenedFiles();
    frame.OpenCommandLineFile(args);
    frame.CreateSearchDialog();
    // The main window shows once start-up is done, as the message loop begins.
    frame.show();
    // Without a usable session folder the program runs alone: it says so once, over its window.
    QTimer::singleShot(0, &frame, [&frame] { widgets::reportSessionDirProblem(&frame); });
    return app.exec();
}
