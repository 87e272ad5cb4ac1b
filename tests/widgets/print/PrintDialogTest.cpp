/*
 * Tests the print dialog that offers only the printer, its properties and the number of copies,
 * together with the two helpers that clear page selection from a printer. The first test shows a
 * real dialog twice and opens its options pane. It then gathers the captions of every visible
 * control and checks that no range, page-set, order or file control appears. The second test sets
 * Qt's range controls by object name and accepts the dialog. It then seeds the printer with a
 * range and extra CUPS options, and checks that printEveryPage clears them. The last test feeds
 * flat name/value lists to withoutPageSelection.
 */
#include "widgets/print/PrintDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintEngine>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// The CUPS job options of a printer, as Qt's print engine keeps them.
QStringList cupsOptions(QPrinter &printer)
{
    return printer.printEngine()->property(QPrintEngine::PrintEnginePropertyKey(0xfe00)).toStringList();
}

// The options alternate name and value, so only the even indices are names: {"media", "A4",
// "sides", "x"} gives {"media", "sides"}.
QStringList cupsOptionNames(QPrinter &printer)
{
    const QStringList options = cupsOptions(printer);
    QStringList names;
    for (qsizetype i = 0; i < options.size(); i += 2)
        names << options[i];
    return names;
}

// The captions of the controls the user sees, with the dialog's options pane open.
QStringList shownCaptions(QDialog &dialog)
{
    // Clicking the button with Qt's own translated caption opens the options pane, so that its
    // controls count as shown.
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == QPrintDialog::tr("&Options >>"))
            button->click();
    }
    // Lets pending show and layout events run before isVisible is read below.
    QApplication::processEvents();
    QStringList captions;
    // Only visible widgets count. Buttons, labels, group titles and every combo item give text,
    // but spin boxes and line edits give none, so the test checks those by other means.
    for (QWidget *w : dialog.findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            captions << button->text();
        else if (auto *label = qobject_cast<QLabel *>(w))
            captions << label->text();
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            captions << group->title();
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < combo->count(); ++i)
                captions << combo->itemText(i);
    }
    return captions;
}

} // namespace

TEST(CopiesPrintDialog, OffersThePrinterItsSettingsAndCopiesOnly)
{
    QPrinter printer(QPrinter::HighResolution);
    widgets::CopiesPrintDialog dialog(&printer);
    // These options are off straight after construction, before the dialog is ever shown.
    EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintPageRange));
    EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintSelection));
    EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintToFile));
    EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintCurrentPage));

    // Qt shows its range controls anew at each showing.
    for (int showing = 1; showing <= 2; ++showing) {
        // Tags each failure with the showing it happened in.
        SCOPED_TRACE(showing);
        dialog.show();
        const QStringList captions = shownCaptions(dialog);
        for (const QString &hidden :
             {QStringLiteral("Print range"), QStringLiteral("Print all"), QStringLiteral("Pages from"),
              QStringLiteral("Pages"), QStringLiteral("Page Set:"), QStringLiteral("Odd Pages"),
              QStringLiteral("Reverse"), QStringLiteral("Selection"), QStringLiteral("Current Page"),
              QStringLiteral("Print to File (PDF)"), QStringLiteral("Output &file:")})
            EXPECT_FALSE(captions.contains(hidden)) << hidden.toStdString();
        EXPECT_TRUE(captions.contains(QStringLiteral("Copies:"))) << captions.join(u'|').toStdString();
        EXPECT_TRUE(captions.contains(QStringLiteral("P&roperties")));
        auto *copies = dialog.findChild<QSpinBox *>(QStringLiteral("copies"));
        ASSERT_NE(copies, nullptr);
        EXPECT_TRUE(copies->isVisible());
        // A QSpinBox holds a QLineEdit of its own, so any other visible line edit, such as an
        // output-file field, fails here.
        for (QLineEdit *edit : dialog.findChildren<QLineEdit *>())
            EXPECT_FALSE(edit->isVisible() && edit->parentWidget() != copies) << edit->objectName().toStdString();
        // Hiding makes the next pass a fresh showing.
        dialog.hide();
    }
}

// Whatever a dialog has set, the next job prints every page once, in order.
TEST(CopiesPrintDialog, AfterTheDialogEveryPageIsPrintedInOrder)
{
    QPrinter printer(QPrinter::HighResolution);
    {
        // The dialog lives in its own scope, so it is gone before printEveryPage runs; only what
        // it left on the printer remains.
        widgets::CopiesPrintDialog dialog(&printer);
        dialog.show();
        // What a range chosen in Qt's own controls would leave on the printer.
        dialog.findChild<QRadioButton *>(QStringLiteral("printRange"))->setChecked(true);
        dialog.findChild<QSpinBox *>(QStringLiteral("from"))->setValue(2);
        dialog.findChild<QSpinBox *>(QStringLiteral("to"))->setValue(3);
        dialog.findChild<QComboBox *>(QStringLiteral("pageSetCombo"))->setCurrentIndex(1);
        dialog.findChild<QAbstractButton *>(QStringLiteral("reverse"))->setChecked(true);
        dialog.accept();
    }
    // The reverse box checked above leaves this order behind, which printEveryPage must undo.
    EXPECT_EQ(printer.pageOrder(), QPrinter::LastPageFirst);
    // Sets a range directly as well, so the reset is checked whatever the dialog stored.
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    // Read before the extra options are appended, so it reflects only what the engine already
    // held.
    const bool keepsCupsOptions = printer.outputFormat() == QPrinter::NativeFormat && !cupsOptions(printer).isEmpty();
    // Adds one option that does not select pages (number-up) and one that does (outputorder).
    printer.printEngine()->setProperty(QPrintEngine::PrintEnginePropertyKey(0xfe00),
                                       cupsOptions(printer)
                                           + QStringList{QStringLiteral("number-up"), QStringLiteral("2"),
                                                         QStringLiteral("outputorder"), QStringLiteral("reverse")});

    widgets::printEveryPage(printer);
    EXPECT_EQ(printer.printRange(), QPrinter::AllPages);
    EXPECT_TRUE(printer.pageRanges().isEmpty());
    EXPECT_EQ(printer.fromPage(), 0);
    EXPECT_EQ(printer.toPage(), 0);
    EXPECT_EQ(printer.pageOrder(), QPrinter::FirstPageFirst);
    // Without a CUPS printer the print engine keeps no job options.
    if (keepsCupsOptions) {
        // The printer's own settings stay; what selects pages goes.
        const QStringList names = cupsOptionNames(printer);
        // The non-page option survives, and each page-selecting name is gone together with its
        // value.
        EXPECT_TRUE(names.contains(QStringLiteral("number-up"))) << names.join(u',').toStdString();
        for (const char *option : {"page-ranges", "page-set", "outputorder"})
            EXPECT_FALSE(names.contains(QLatin1String(option))) << option;
    }
}

TEST(CopiesPrintDialog, CupsOptionsThatSelectPagesAreDropped)
{
    // Flat name/value pairs; page-ranges, page-set and outputorder drop out with their values, and
    // the rest keep their order.
    const QStringList options{"page-ranges", "2-3", "number-up",   "2",       "page-set",     "odd",
                              "media",       "A4",  "outputorder", "reverse", "job-priority", "50"};
    EXPECT_EQ(widgets::withoutPageSelection(options),
              (QStringList{"number-up", "2", "media", "A4", "job-priority", "50"}));
    // An empty list gives an empty list.
    EXPECT_EQ(widgets::withoutPageSelection({}), QStringList());
    // A trailing "page-set" with no value is dropped on its own.
    EXPECT_EQ(widgets::withoutPageSelection({"sides", "two-sided-long-edge", "page-set"}),
              (QStringList{"sides", "two-sided-long-edge"}));
}
