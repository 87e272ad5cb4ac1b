#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace widgets {
class ProgramStarter;
}

// The editor's side of running a script in the main program: the hand-over file that carries
// one run's script, the error report that comes back, and the line the message pane shows.
// Texts on disk and in atoms are 8-bit Windows-1252.
namespace runprotocol {

inline constexpr char kHandOverMarker[] = "Torvane Orbitarum Script File";
inline constexpr char kErrorReportMarker[] = "Torvane Orbitarum Error Message";
inline constexpr char kHandOverPrefix[] = "tmp~~";

// Atom buffers of the receiver, end mark included.
inline constexpr int kErrorReportBuffer = 256;
inline constexpr int kFilePathBuffer = 1024;

// Wait after starting the main program before looking for its window again.
inline constexpr int kMainProgramStartWaitMs = 1500;

// "tmp~~" + n as at least five upper-case hex digits + ".qvs". A negative n is written as
// its 32-bit two's complement, so it never names a file of a real run.
QString tempFileName(int n);

// The smallest n from 1 whose hand-over file name is free in tempDir (which ends in "/").
// Any entry of that name counts as taken, a folder or a dangling link as well, so a run
// never tries to write over something it cannot replace.
int nextTempFileNumber(const QString &tempDir);

// The hand-over text: the marker, the window id in decimal, the file name, the folder
// (with its trailing separator), then the script's lines; every line followed by CR LF.
// Its size in bytes is the length that WM_QVRUNSCRIPT carries.
// scriptBytes: the script as its file holds it, every line already followed by CR LF.
QByteArray handOverText(int editorId, const QString &fileName, const QString &fileDir, QByteArrayView scriptBytes);

// Creates the file with the text. A failed write leaves no partial file behind and gives the
// file error's own text for the error box.
platform::Result<> writeHandOverFile(const QString &path, const QByteArray &text);

// Steps after the hand-over file is written: when no main-program window exists, start the
// main program and wait once; then post WM_QVRUNSCRIPT (n, length) if the window exists
// by now. True when the message was posted.
bool postRunScript(widgets::ProgramStarter &mainProgramStarter, int n, qint32 length);

// The blocking wait of a run; tests replace it (an empty function restores the real sleep).
void runWait(int ms);
void setRunWaitForTesting(std::function<void(int)> wait);

// WM_QVTERMINATE to the main program; nothing when it has no window.
void postTerminate();
// WM_QVREFRESH to the explorer; nothing when it has no window.
void postRefresh();

// Reads the atom of a text-carrying message and deletes it at once, whatever it holds.
// An atom that cannot be read gives an empty text.
QByteArray takeAtomText(qint32 wParam, int bufferSize);

struct ErrorReport {
    qint32 run = 0;
    qint32 line = 0; // 1 is the script's first line; 0 or less means no line
    QString message;
};

// Exactly four lines, the first exactly the marker, run and line decimal integers in the
// 32-bit signed range; anything else gives nothing.
std::optional<ErrorReport> parseErrorReport(const QList<QByteArray> &lines);
std::optional<ErrorReport> parseErrorReport(const QByteArray &text);

struct HandOverHeading {
    qint32 editorId = 0;
    QString fileName;
    QString fileDir;
};

// The heading of a hand-over text: window id (decimal), name and folder from lines 2 to 4.
// Fewer than four lines, or an id that is no decimal integer, give nothing.
std::optional<HandOverHeading> parseHandOverHeading(const QByteArray &text);
// The heading of run n's file in tempDir; a missing or unreadable file gives nothing.
std::optional<HandOverHeading> readHandOverHeading(const QString &tempDir, qint32 run);

// "[" + name + "] " + "Line " + line + ": " + message; the Line part only above 0.
QString paneLine(const QString &fileName, qint32 line, const QString &message);

// Appends the line and CR LF to the pane text unless the text already contains the line
// (case-sensitive). True when it was appended.
bool addPaneLine(QString &paneText, const QString &line);

// What an error report leads to, with everything the frame needs to place the caret.
struct ErrorTarget {
    ErrorReport report;
    HandOverHeading heading;
    QString paneLine;
};

// The report's lines resolved against the hand-over file of its run in tempDir; nothing
// when the report or the file does not hold up.
std::optional<ErrorTarget> resolveErrorReport(const QList<QByteArray> &lines, const QString &tempDir);

// Deletes every entry of tempDir whose name begins with "tmp~~". Folders and files without
// write permission (the read-only attribute) stay; a failed deletion is ignored.
void deleteHandOverFiles(const QString &tempDir);

// Decimal integer in the 32-bit signed range: an optional sign and digits, nothing else.
std::optional<qint32> parseDecimal(const QByteArray &text);

} // namespace runprotocol
