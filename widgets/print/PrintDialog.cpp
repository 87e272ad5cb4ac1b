/*
 * Strips page selection from a print job so every page prints once, first page first.
 * CopiesPrintDialog resets and hides Qt's page-range, page-set and reverse controls whenever it is
 * shown. printEveryPage clears Qt's own range and order, then reads the engine's CUPS option list
 * through cupsOptions, filters it through withoutPageSelection, and writes back only what remains.
 */
#include "widgets/print/PrintDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>

namespace widgets {
namespace {

// The CUPS job options that Qt's print engine keeps, as name, value, name, value ...
// (the key Qt's CUPS support uses for them).
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

bool selectsPages(const QString &option)
{
    return option == QLatin1String("page-ranges") || option == QLatin1String("page-set")
        || option == QLatin1String("outputorder");
}

} // namespace

CopiesPrintDialog::CopiesPrintDialog(QPrinter *printer, QWidget *parent)
    : QPrintDialog(printer, parent)
{
    // Only page size and collation are enabled, so Qt offers no print-to-file, selection,
    // current-page or page-range options.
    setOptions(QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies);
}

void CopiesPrintDialog::setVisible(bool visible)
{
    // Qt brings its range controls back each time the dialog is shown.
    QPrintDialog::setVisible(visible);
    if (!visible)
        return;
    // The controls are set to all pages, the first page set and no reversal before they are
    // hidden, so a hidden choice cannot apply; a child not found is skipped.
    if (auto *all = findChild<QAbstractButton *>(QStringLiteral("printAll")))
        all->setChecked(true);
    if (auto *pageSet = findChild<QComboBox *>(QStringLiteral("pageSetCombo")))
        pageSet->setCurrentIndex(0);
    if (auto *reverse = findChild<QAbstractButton *>(QStringLiteral("reverse")))
        reverse->setChecked(false);
    for (const QString &name : {QStringLiteral("gbPrintRange"), QStringLiteral("reverse")}) {
        if (auto *widget = findChild<QWidget *>(name))
            widget->hide();
    }
}

QStringList cupsOptions(QPrinter &printer)
{
    const QPrintEngine *engine = printer.printEngine();
    return engine ? engine->property(kCupsOptions).toStringList() : QStringList();
}

QStringList withoutPageSelection(const QStringList &cupsOptions)
{
    QStringList kept;
    // Names and values come in pairs, and an odd name left at the end is dropped; for example
    // ["page-ranges","1-3","media","A4"] becomes ["media","A4"].
    for (qsizetype i = 0; i + 1 < cupsOptions.size(); i += 2) {
        if (!selectsPages(cupsOptions[i]))
            kept << cupsOptions[i] << cupsOptions[i + 1];
    }
    return kept;
}

void printEveryPage(QPrinter &printer)
{
    printer.setPrintRange(QPrinter::AllPages);
    printer.setPageRanges(QPageRanges());
    printer.setPageOrder(QPrinter::FirstPageFirst);
    const QStringList options = cupsOptions(printer);
    const QStringList kept = withoutPageSelection(options);
    // With no print engine both lists are empty and equal, so printEngine() is dereferenced only
    // when options were actually removed.
    if (kept != options)
        printer.printEngine()->setProperty(kCupsOptions, kept);
}

} // namespace widgets
