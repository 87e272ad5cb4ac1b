#include "common/QvMessages.h"
#include "editor/EditorForms.h"
#include "platform/AppDir.h"
#include "platform/AppTitle.h"
#include "platform/OneInstance.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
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
    frame.OpenCommandLineFile(QApplication::arguments().mid(1));
    frame.CreateSearchDialog();
    // The main window shows once start-up is done, as the message loop begins.
    frame.show();
    return app.exec();
}
