/*
 * Prints a script through a line printer. PrintScript gets a printer and copy count from the
 * function installed by setPrintDialog, or from showPrintDialog when none is installed, then sets
 * the title and lines once and prints one job per copy. SetUpLinePrinter sets the layout: 9-point
 * Courier New, no wrapping, 15 mm margins on every side, page numbers, and the title at the bottom
 * of the page. The byte-line overload converts CP1252 lines to text first.
 */
#include "editor/printing/ScriptPrinting.h"

#include "platform/Cp1252.h"
#include "widgets/Dialogs.h"
#include "widgets/print/PrintDialog.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPalette>
#include <QPrinter>

#include <algorithm>

namespace scriptprinting {

namespace {

PrintDialogFunction &dialogOverride()
{
    // A function-local static holds the installed dialog; while it is empty, PrintScript shows the
    // real dialog.
    static PrintDialogFunction dialog;
    return dialog;
}

} // namespace

std::optional<PrintChoice> showPrintDialog(QWidget *parent)
{
    QPrinter &printer = widgets::currentQPrinter();
    widgets::CopiesPrintDialog dialog(&printer, parent);
    if (widgets::dialogs().exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    // A copy count below 1 is taken as 1, so an accepted dialog always leads to at least one job.
    const int copies = std::max(1, printer.copyCount());
    // Every copy is a job of its own; the printer must not multiply each job again.
    printer.setCopyCount(1);
    widgets::printEveryPage(printer);
    return PrintChoice{&widgets::currentPrinter(), copies};
}

void setPrintDialog(PrintDialogFunction dialog)
{
    dialogOverride() = std::move(dialog);
}

void SetUpLinePrinter(TZDLinePrinter &printer)
{
    widgets::PrintFont font;
    font.font = QFont(QStringLiteral("Courier New"));
    font.font.setPointSize(9);
    font.font.setStyleHint(QFont::TypeWriter);
    font.color = QGuiApplication::palette().color(QPalette::WindowText);
    printer.WriteFont(font);
    printer.WordWrap = false;
    TZDLinePrinterMargins &margins = printer.Margins();
    margins.WriteTop(15);
    margins.WriteLeft(15);
    margins.WriteBottom(15);
    margins.WriteRight(15);
    margins.WriteMarginUnit(TZDLinePrinterUnit::mm);
    printer.PrintPageNumbers = true;
    printer.TitleOnPrintout = TPrintTitlePlacement::BottomOfPage;
}

void PrintScript(QWidget *parent, TZDLinePrinter &linePrinter, const QString &fileName, const QStringList &lines)
{
    const PrintDialogFunction &dialog = dialogOverride();
    const std::optional<PrintChoice> choice = dialog ? dialog(parent) : showPrintDialog(parent);
    // A cancelled dialog, or a choice that has no printer, prints nothing.
    if (!choice || !choice->printer)
        return;
    linePrinter.WritePrintTitle(fileName);
    linePrinter.WriteLines(lines);
    for (int copy = 0; copy < choice->copies; ++copy) {
        // The first failed job shows its error and skips the copies still to come.
        if (const platform::Result<> printed = linePrinter.Print(*choice->printer); !printed) {
            widgets::dialogs().error(parent, printed.error());
            return;
        }
    }
}

void PrintScript(QWidget *parent, TZDLinePrinter &linePrinter, const QString &fileName, const QList<QByteArray> &lines)
{
    QStringList text;
    text.reserve(lines.size());
    for (const QByteArray &line : lines)
        text << platform::cp1252::toUnicode(line);
    PrintScript(parent, linePrinter, fileName, text);
}

} // namespace scriptprinting
