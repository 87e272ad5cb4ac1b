// Stand-in for the main program: receives runs from the editor, checks the handed-over
// script with a few simple rules and reports what it finds back to the editor.
#include "tools/qv/ScriptCheck.h"

#include "common/QvMessages.h"
#include "platform/AppDir.h"
#include "platform/FileSizeSignal.h"
#include "platform/MessageLayer.h"
#include "platform/RegularFile.h"
#include "platform/TextLines.h"
#include "widgets/WindowActivation.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

const QString kTitle = QStringLiteral("Torvane Orbitarum (stand-in)");

// Opens the log afresh for each line and appends to it; if the open fails, the line is lost
// without notice.
void appendLog(const QString &line)
{
    QFile log(platform::appDir() + QStringLiteral("qv.log"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(line.toUtf8() + '\n');
}

QString handOverPath(qint32 run)
{
    // The cast makes a negative run print as eight hex digits, and short numbers are padded to
    // five: run 42 gives "tmp~~0002A.qvs", run -1 gives "tmp~~FFFFFFFF.qvs".
    const QString hex = QString::number(quint32(run), 16).toUpper();
    return platform::appDir() + QStringLiteral("temp/tmp~~") + hex.rightJustified(5, QLatin1Char('0'))
         + QStringLiteral(".qvs");
}

// The atom belongs to the editor once posted; a post that fails leaves it to us.
bool postErrorReport(const QByteArray &report)
{
    const quint16 atom = platform::globalAddAtom(report);
    // A zero atom is taken as failure, and nothing is posted.
    if (atom == 0)
        return false;
    if (platform::postMessage(qv::kEditorFormClass, qv::WM_QVERRORMSG, atom, 0))
        return true;
    platform::globalDeleteAtom(atom);
    return false;
}

// Checks run n's script and reports every error; returns what happened, for the log.
QString runScript(qint32 run, qint32 length)
{
    // The run number names the hand-over file, and the length is checked against what was read.
    const QString path = handOverPath(run);
    const platform::Result<QByteArray> read = platform::readRegularFile(path);
    if (!read)
        return QStringLiteral("cannot read ") + path;
    const QByteArray text = *read;
    const QList<QByteArray> lines = platform::splitLines(text);
    if (lines.size() < 4 || lines[0] != "Torvane Orbitarum Script File")
        return QStringLiteral("no hand-over file: ") + path;
    // The length sent is the file's size; a difference points at the sender.
    if (text.size() != length)
        return QStringLiteral("length %1 differs from the file's %2 bytes").arg(length).arg(text.size());

    const QList<standin::ScriptError> errors = standin::checkScript(lines.mid(4));
    if (errors.isEmpty())
        return QStringLiteral("no errors");
    // Errors found while no editor window exists are only counted in the log.
    if (!platform::findWindow(qv::kEditorFormClass))
        return QStringLiteral("%1 error(s), no editor window").arg(errors.size());
    int posted = 0;
    // Only successful posts are counted: three errors with one failed post give "2 error(s)
    // reported".
    for (const auto &error : errors)
        posted += postErrorReport(standin::errorReport(run, error.line, error.message)) ? 1 : 0;
    return QStringLiteral("%1 error(s) reported").arg(posted);
}

QString messageName(unsigned msg)
{
    switch (msg) {
    case qv::WM_QVRUNSCRIPT: return QStringLiteral("WM_QVRUNSCRIPT");
    case qv::WM_QVTERMINATE: return QStringLiteral("WM_QVTERMINATE");
    default: return QStringLiteral("message %1").arg(msg);
    }
}

} // namespace

int main(int argc, char **argv)
{
    platform::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(kTitle);

    QWidget window;
    window.setWindowTitle(kTitle);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Stand-in for the main program: checks scripts, "
                                                "runs none."),
                                 &window));
    auto *last = new QLabel(QStringLiteral("Waiting for a script."), &window);
    layout->addWidget(last);
    window.resize(420, 90);

    // A missing session directory is only reported on stderr; the program runs on.
    if (const platform::Result<QString> dir = platform::sessionDir(); !dir)
        std::fprintf(stderr, "qv: %s\n", dir.error().toLocal8Bit().constData());
    platform::WindowEndpoint endpoint(&window);
    widgets::activateOnRequest(endpoint, &window);
    // Without the registered class the editor cannot reach this window, so the program logs the
    // failure and exits with 1.
    if (!endpoint.registerWindow(qv::kMainFormClass, kTitle)) {
        appendLog(QStringLiteral("cannot register window class ") + qv::kMainFormClass);
        return 1;
    }
    // Every message is logged and shown. For a run request, wParam is the run number and lParam
    // the script's length.
    QObject::connect(&endpoint, &platform::WindowEndpoint::messageReceived, &window,
                     [last](unsigned msg, qint32 wParam, qint32 lParam) {
                         QString line = QStringLiteral("%1 %2 %3").arg(messageName(msg)).arg(wParam).arg(lParam);
                         if (msg == qv::WM_QVRUNSCRIPT)
                             line += QStringLiteral(": ") + runScript(wParam, lParam);
                         appendLog(line);
                         last->setText(line);
                     });
    window.show();
    return app.exec();
}
