/*
 * Asks the platform layer for the session folder and reports only a failure, writing "program:
 * problem" to standard error and showing the same text in an error box.
 */
#include "widgets/SessionDirReport.h"

#include "platform/MessageLayer.h"
#include "widgets/Dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace widgets {

bool reportSessionDirProblem(QWidget *parent)
{
    const platform::Result<QString> dir = platform::sessionDir();
    if (dir)
        return false;
    const QString &problem = dir.error();
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The program name is the file name of the running executable; the problem text is written in
    // the local 8-bit encoding.
    std::fprintf(stderr, "%s: %s\n", qPrintable(program), problem.toLocal8Bit().constData());
    std::fflush(stderr);
    dialogs().error(parent, problem);
    return true;
}

} // namespace widgets
