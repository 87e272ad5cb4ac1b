#include "common/QvMessages.h"
#include "editor/EditorForms.h"
#include "platform/AppDir.h"
#include "platform/OneInstance.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qvse"));
    // The title comes first: a second instance finds the first by it.
    QApplication::setApplicationDisplayName(qv::kEditorTitle);
    if (!platform::acquireInstanceLock(QStringLiteral("qvse"))) {
        platform::activateRunningInstance(qv::kEditorTitle);
        return 0;
    }

    TQVEditorForm frame(platform::appDir());
    frame.show();
    frame.CreateDialogs();
    frame.ReopenLastOpenedFiles();
    frame.OpenCommandLineFile(QApplication::arguments().mid(1));
    frame.CreateSearchDialog();
    return app.exec();
}
