#pragma once

#include "editor/printing/ZDLinePrinter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// Printing a script from its editor window: the window's line printer settings, the print
// dialog, and the print command itself.
namespace scriptprinting {

// What the print dialog chose: the printer, now the current one, and the number of copies.
struct PrintChoice {
    widgets::Printer *printer = nullptr; // not owned
    int copies = 1;
};

// The print dialog: printer, its settings and copies; no page range, no selection, no
// printing to a file. Returns nothing on Cancel.
using PrintDialogFunction = std::function<std::optional<PrintChoice>(QWidget *parent)>;

// The real dialog over the program's current printer.
std::optional<PrintChoice> showPrintDialog(QWidget *parent);
// Replaces the dialog (tests choose printer and copies); an empty function restores it.
void setPrintDialog(PrintDialogFunction dialog);

// The editor window's line printer: "Courier New" 9 points, no wrapping, 15 mm margins,
// page numbers, the title at the bottom of each page.
void SetUpLinePrinter(TZDLinePrinter &printer);

// Asks for the printer and copies, then prints lines under fileName, one job per copy. A
// printer error ends the command in an error box with its text.
void PrintScript(QWidget *parent, TZDLinePrinter &linePrinter, const QString &fileName, const QStringList &lines);
// The same for lines of 8-bit script text.
void PrintScript(QWidget *parent, TZDLinePrinter &linePrinter, const QString &fileName, const QList<QByteArray> &lines);

} // namespace scriptprinting
