#include "widgets/SessionDirReport.h"

#include "platform/MessageLayer.h"
#include "widgets/Dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace widgets {

bool reportSessionDirProblem(QWidget *parent)
{
    const QString problem = platform::sessionDirProblem();
    if (problem.isEmpty())
        return false;
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    std::fprintf(stderr, "%s: %s\n", qPrintable(program), problem.toLocal8Bit().constData());
    std::fflush(stderr);
    dialogs().error(parent, problem);
    return true;
}

} // namespace widgets
