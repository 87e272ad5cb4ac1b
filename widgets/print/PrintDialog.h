#pragma once

#include <QPrintDialog>
#include <QStringList>

class QPrinter;

namespace widgets {

// The print dialog of a job that prints all its pages once per copy: it offers the
// printer, that printer's own settings and the number of copies. Qt's Unix dialog shows
// its page range ("Pages from", "Pages"), "Page Set" and "Reverse" even without the
// options for them when it is built with CUPS; those are hidden in the dialog shown.
class CopiesPrintDialog : public QPrintDialog {
    Q_OBJECT
public:
    explicit CopiesPrintDialog(QPrinter *printer, QWidget *parent = nullptr);

    void setVisible(bool visible) override;
};

// The CUPS job options that Qt's print engine keeps for the printer, as name, value, name,
// value ...; empty for a printer that is not a CUPS queue.
QStringList cupsOptions(QPrinter &printer);

// CUPS job options (name, value, name, value ...) without those that select pages: the
// page ranges, the page set and the output order.
QStringList withoutPageSelection(const QStringList &cupsOptions);

// Leaves the printer to print every page of the next job once, first page first: no
// print range, page ranges, page set or reverse order, neither Qt's nor the CUPS job
// options a print dialog may have set.
void printEveryPage(QPrinter &printer);

} // namespace widgets
