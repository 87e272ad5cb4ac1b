// Stand-in for the runner: logs how it was started; "-e PATH" hands the path to the editor,
// starting the editor with it when no editor window exists. "-r PATH" runs nothing.
#include "common/QvMessages.h"
#include "platform/AppDir.h"
#include "platform/Cp1252.h"
#include "platform/FileSizeSignal.h"
#include "platform/MessageLayer.h"
#include "widgets/ProgramStarter.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

void appendLog(const QString &line)
{
    QFile log(platform::appDir() + QStringLiteral("qvs.log"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(line.toUtf8() + '\n');
}

void editFile(const QString &path)
{
    if (!platform::findWindow(qv::kEditorFormClass)) {
        const QString command = platform::appDir() + QStringLiteral("qvse");
        // No error box for a missing editor: with no one to close it (a headless test run)
        // it would keep this process alive for good.
        if (!QFileInfo(command).isExecutable()) {
            std::fprintf(stderr, "qvs: cannot start %s\n", qPrintable(command));
            return;
        }
        // The editor joins its arguments with blanks, so a path with blanks survives the split.
        widgets::ProgramStarter editor;
        editor.setCommand(command);
        editor.setParameters(path);
        editor.start();
        return;
    }
    const quint16 atom = platform::globalAddAtom(platform::cp1252::fromUnicode(path));
    if (atom != 0 && !platform::postMessage(qv::kEditorFormClass, qv::WM_QVLOADFILE, atom, 0))
        platform::globalDeleteAtom(atom);
}

} // namespace

int main(int argc, char **argv)
{
    platform::ignoreFileSizeSignal();
    // Taken before QApplication, which would consume arguments it knows as its own.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Torvane Orbitarum Runner (stand-in)"));

    appendLog(args.join(QLatin1Char(' ')));
    if (const platform::Result<QString> dir = platform::sessionDir(); !dir)
        std::fprintf(stderr, "qvs: %s\n", dir.error().toLocal8Bit().constData());
    if (!args.isEmpty() && args.constFirst() == QStringLiteral("-e"))
        editFile(args.mid(1).join(QLatin1Char(' ')));
    return 0;
}
