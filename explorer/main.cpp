#include "common/DescriptionDlgs.h"
#include "common/QvMessages.h"
#include "explorer/ExplorerForms.h"
#include "platform/AppDir.h"
#include "platform/AppTitle.h"
#include "platform/OneInstance.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The title first: a second start finds this instance by it.
    platform::setApplicationTitle(qv::kExplorerTitle);
    if (!platform::acquireInstanceLock(QFileInfo(QCoreApplication::applicationFilePath()).fileName())) {
        platform::activateRunningInstance(qv::kExplorerTitle);
        return 0;
    }

    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    TQVExplorerForm form(platform::appDir(), args);
    form.DescriptionDlg = new TDescriptionDlg(&form);
    form.show();
    return app.exec();
}
