/*
 * Checks the script window's printing from its line printer settings down to the page. A fixture
 * replaces the print dialog with a lambda that hands back a recording printer and a copy count.
 * PrintScript is then driven, and the recorded jobs, page texts, event order and error boxes are
 * compared. Other tests keep the real Qt print dialog or a Qt PDF printer and read the output back
 * through pdftotext, pdffonts and pdftoppm, which are started by name from the path. QtPrinter is
 * checked on its own for job state, error texts, metrics and how tabs and control characters are
 * drawn, and a private CUPS scheduler covers a queue that accepts, refuses and accepts again.
 */
#include "../EditorFormsFixture.h"

#include "editor/printing/ScriptPrinting.h"
#include "widgets/print/PrintDialog.h"

#include "support/PrivateCups.h"
#include "support/RecordingPrinter.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using scriptprinting::PrintChoice;

namespace {

// The window's printer settings over a recording printer that the "dialog" chooses.
struct ScriptPrinting : ::testing::Test {
    // Tests read its errors list to see whether a command ended in an error box. dialogHandlers
    // answers real dialogs, and a handler is taken off the list once it has run, as the check
    // after the real-dialog test shows.
    ScriptedDialogs dialogs;
    // The dialog lambdas hand out this member's address, so it lives exactly as long as the
    // fixture that every PrintScript call in a test runs inside.
    RecordingPrinter printer;
    // The constructor fills it with the window's settings before any test body runs.
    TZDLinePrinter lp;
    // Both dialog hooks count here, so a test can tell the dialog was asked once however many
    // copies follow.
    int dialogsShown = 0;

    // TheWindowsPrinterSettings pins down what this call leaves in lp.
    ScriptPrinting() { scriptprinting::SetUpLinePrinter(lp); }
    // Setting the process-wide hook back to the empty function means a later test that sets none
    // gets the real dialog, not a lambda pointing into this destroyed fixture.
    ~ScriptPrinting() override { scriptprinting::setPrintDialog({}); }

    // From now on every dialog answers with the recording printer and this copy count. copies is
    // captured by value, so a different count needs another call.
    void choose(int copies)
    {
        scriptprinting::setPrintDialog([this, copies](QWidget *) -> std::optional<PrintChoice> {
            ++dialogsShown;
            return PrintChoice{&printer, copies};
        });
    }

    // The dialog answers with no choice, which PrintScript handles as the user cancelling.
    void cancel()
    {
        scriptprinting::setPrintDialog([this](QWidget *) -> std::optional<PrintChoice> {
            ++dialogsShown;
            return std::nullopt;
        });
    }
};

QList<QByteArray> scriptLines(int count)
{
    QList<QByteArray> lines;
    for (int i = 1; i <= count; ++i)
        lines << QByteArray("PrintLn('line ") + QByteArray::number(i) + "');";
    return lines;
}

// Returns the tool's standard output decoded as UTF-8. After a 30-second timeout or a non-zero
// exit it returns a bracketed failure text with the tool's stderr instead, so a later contains()
// check fails and shows why.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A PDF at 600 pixels per inch in the window's printer font, "Courier New" 9 points.
struct PdfPrinter {
    // Declared before printer, because members are built in declaration order and printer is
    // constructed over this QPrinter.
    QPrinter qprinter{QPrinter::HighResolution};
    widgets::QtPrinter printer{qprinter};

    // Widths the tests measure afterwards are in this font at 600 device pixels an inch.
    explicit PdfPrinter(const QString &path)
    {
        qprinter.setOutputFormat(QPrinter::PdfFormat);
        qprinter.setOutputFileName(path);
        qprinter.setResolution(600);
        widgets::PrintFont font;
        font.font = QFont(QStringLiteral("Courier New"));
        font.font.setPointSize(9);
        printer.setFont(font);
    }
};

} // namespace

// These settings differ from the component defaults checked in ZDLinePrinterTest (wrap on, no page
// numbers, no title), so SetUpLinePrinter is what sets them.
TEST_F(ScriptPrinting, TheWindowsPrinterSettings)
{
    EXPECT_EQ(lp.Font.font.family(), QStringLiteral("Courier New"));
    EXPECT_EQ(lp.Font.font.pointSize(), 9);
    EXPECT_FALSE(lp.Font.font.bold() || lp.Font.font.italic());
    EXPECT_FALSE(lp.WordWrap);
    EXPECT_TRUE(lp.PrintPageNumbers);
    EXPECT_EQ(lp.TitleOnPrintout, TPrintTitlePlacement::BottomOfPage);
    EXPECT_EQ(lp.Margins().MarginUnit(), TZDLinePrinterUnit::mm);
    for (const QString &text :
         {lp.Margins().TopText(), lp.Margins().LeftText(), lp.Margins().BottomText(), lp.Margins().RightText()})
        EXPECT_EQ(text, QStringLiteral("15.00"));
}

// One dialog leads to three separate jobs, each with its own start and end event and the same
// document name. The title with its page number comes after the body lines on each job's page.
TEST_F(ScriptPrinting, EachCopyIsAJobOfItsOwn)
{
    choose(3);
    QStringList events;
    lp.OnStartPrint = [&](TZDLinePrinter *) { events << QStringLiteral("start"); };
    lp.OnEndPrint = [&](TZDLinePrinter *) { events << QStringLiteral("end"); };
    scriptprinting::PrintScript(nullptr, lp, QStringLiteral("orbit.qvs"), scriptLines(3));
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(printer.jobsEnded, 3);
    EXPECT_EQ(printer.documentNames, QStringList(3, QStringLiteral("orbit.qvs")));
    EXPECT_EQ(events, (QStringList{"start", "end", "start", "end", "start", "end"}));
    for (int job = 1; job <= 3; ++job)
        EXPECT_EQ(printer.textsOn(job, 1),
                  (QStringList{"PrintLn('line 1');", "PrintLn('line 2');", "PrintLn('line 3');", "orbit.qvs (1/1)"}));
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(ScriptPrinting, AnUnnamedWindowPrintsUnderItsName)
{
    choose(1);
    scriptprinting::PrintScript(nullptr, lp, QStringLiteral("unnamed.qvs"), QStringList{QStringLiteral("x := 1;")});
    EXPECT_EQ(printer.documentNames, QStringList{QStringLiteral("unnamed.qvs")});
    EXPECT_EQ(printer.textsOn(1, 1).constLast(), QStringLiteral("unnamed.qvs (1/1)"));
}

// The script text is given as raw bytes and compared after conversion, and the expected text is
// written in UTF-8.
TEST_F(ScriptPrinting, DrawsTheScriptsWindows1252Text)
{
    choose(1);
    scriptprinting::PrintScript(nullptr, lp, QStringLiteral("caf\xc3\xa9.qvs"),
                                QList<QByteArray>{"s := '\x80 caf\xe9';"});
    EXPECT_EQ(printer.textsOn(1, 1).first(), QString::fromUtf8("s := '\xe2\x82\xac caf\xc3\xa9';"));
}

// After a cancel the printer sees no call at all and lp.Lines stays empty, so the lines reach the
// line printer only once a printer has been chosen.
TEST_F(ScriptPrinting, CancelPrintsNothing)
{
    cancel();
    scriptprinting::PrintScript(nullptr, lp, QStringLiteral("orbit.qvs"), scriptLines(3));
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_TRUE(printer.calls.isEmpty());
    EXPECT_TRUE(lp.Lines.isEmpty());
}

// The dialog is still asked for an empty text, but no job starts and neither an error nor a
// message box appears.
TEST_F(ScriptPrinting, AnEmptyTextAsksButPrintsNothing)
{
    choose(2);
    scriptprinting::PrintScript(nullptr, lp, QStringLiteral("orbit.qvs"), QStringList());
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_TRUE(printer.calls.isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty() && dialogs.messages.isEmpty());
}

// 200 lines need more than one page, so newPage is reached in the first copy. Its failure text
// becomes the only error box, and the printer ends up not printing.
TEST_F(ScriptPrinting, APrinterErrorEndsTheCommandInAnErrorBox)
{
    choose(3);
    printer.failOperation = QStringLiteral("newPage");
    printer.failAtCall = 1;
    printer.failText = QStringLiteral("Printer \"Office\" is out of paper.");
    scriptprinting::PrintScript(nullptr, lp, QStringLiteral("orbit.qvs"), scriptLines(200));
    EXPECT_EQ(dialogs.errors, QStringList{printer.failText});
    EXPECT_EQ(printer.documentNames.size(), 1); // the other copies were not started
    EXPECT_FALSE(printer.printing());
}

// With the hook cleared, the real QPrintDialog runs. The handler records its options, opens the
// options section, collects the object names of the visible widgets and rejects.
TEST_F(ScriptPrinting, TheRealDialogOffersPrinterSettingsAndCopiesOnly)
{
    scriptprinting::setPrintDialog({});
    QAbstractPrintDialog::PrintDialogOptions options;
    QStringList shown;
    dialogs.dialogHandlers.push_back([&](QDialog &dialog) {
        auto *print = qobject_cast<QPrintDialog *>(&dialog);
        EXPECT_NE(print, nullptr);
        if (print)
            options = print->options();
        // The dialog must be shown for isVisible() to report its child controls.
        dialog.show();
        for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
            // The options section holds the controls for range and order, so it is opened before
            // the visible names are gathered.
            if (button->text() == QPrintDialog::tr("&Options >>"))
                button->click();
        }
        for (QWidget *w : dialog.findChildren<QWidget *>()) {
            if (w->isVisible() && !w->objectName().isEmpty())
                shown << w->objectName();
        }
        dialog.hide();
        // Rejecting is a cancel, which is why lp.Lines is still empty at the end.
        return int(QDialog::Rejected);
    });
    scriptprinting::PrintScript(nullptr, lp, QStringLiteral("orbit.qvs"), scriptLines(1));
    EXPECT_TRUE(dialogs.dialogHandlers.empty());
    EXPECT_FALSE(options.testFlag(QAbstractPrintDialog::PrintPageRange));
    EXPECT_FALSE(options.testFlag(QAbstractPrintDialog::PrintSelection));
    EXPECT_FALSE(options.testFlag(QAbstractPrintDialog::PrintToFile));
    EXPECT_FALSE(options.testFlag(QAbstractPrintDialog::PrintCurrentPage));
    // The controls as shown with the options open: printer and copies, no range or order.
    EXPECT_TRUE(shown.contains(QStringLiteral("printers"))) << shown.join(u',').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("copies")));
    // Controls for a page range, page set, reverse order or output file must not be visible.
    for (const char *name : {"gbPrintRange", "printRange", "pagesRadioButton", "pageSetCombo", "reverse", "filename"})
        EXPECT_FALSE(shown.contains(QLatin1String(name))) << name;
    EXPECT_TRUE(lp.Lines.isEmpty());
}

// Whatever the dialog leaves on the printer, each job prints every page once, in order.
TEST_F(ScriptPrinting, AfterTheRealDialogEveryPageIsPrintedOnceInOrder)
{
    scriptprinting::setPrintDialog({});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    // The shared QPrinter that the real dialog configures. The handler acts as the user and leaves
    // a page range of page 2, last page first and two copies on it.
    QPrinter &qprinter = widgets::currentQPrinter();
    dialogs.dialogHandlers.push_back([&](QDialog &) {
        qprinter.setOutputFileName(pdf);
        qprinter.setPrintRange(QPrinter::PageRange);
        qprinter.setFromTo(2, 2);
        qprinter.setPageOrder(QPrinter::LastPageFirst);
        qprinter.setCopyCount(2);
        return int(QDialog::Accepted);
    });
    // 150 lines give at least two pages, so a page range or reverse order would visibly change the
    // PDF.
    scriptprinting::PrintScript(nullptr, lp, QStringLiteral("orbit.qvs"), scriptLines(150));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
    // After printing, the dialog's choices are back at all pages, from and to 0, first page first
    // and one copy. The Qt printer therefore neither skips, reverses nor repeats pages.
    EXPECT_EQ(qprinter.printRange(), QPrinter::AllPages);
    EXPECT_EQ(qprinter.fromPage(), 0);
    EXPECT_EQ(qprinter.toPage(), 0);
    EXPECT_EQ(qprinter.pageOrder(), QPrinter::FirstPageFirst);
    EXPECT_EQ(qprinter.copyCount(), 1);
    // The last of the two jobs: every page, the first one first.
    const QStringList pages = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                  .split(u'\f', Qt::SkipEmptyParts);
    // pdftotext separates pages with form feeds. Each page must name its own number out of the
    // total, in order.
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("PrintLn('line 1');")));
    for (int page = 1; page <= pages.size(); ++page)
        EXPECT_TRUE(pages[page - 1].contains(QStringLiteral("orbit.qvs (%1/%2)").arg(page).arg(pages.size()))) << page;

    // Clears the output file so the shared printer no longer points into the temporary directory,
    // which is removed when dir goes out of scope.
    qprinter.setOutputFileName(QString());
    widgets::printEveryPage(qprinter);
}

TEST_F(ScriptPrinting, PrintsAPdfWithTheTitleAtTheBottomOfEachPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    QPrinter qprinter(QPrinter::HighResolution);
    qprinter.setOutputFormat(QPrinter::PdfFormat);
    qprinter.setOutputFileName(pdf);
    qprinter.setPageSize(QPageSize(QPageSize::A4));
    widgets::QtPrinter pdfPrinter(qprinter);
    scriptprinting::setPrintDialog([&](QWidget *) -> std::optional<PrintChoice> {
        return PrintChoice{&pdfPrinter, 1};
    });
    QList<QByteArray> lines = scriptLines(100);
    lines[1] = "s := 'caf\xe9';";
    scriptprinting::PrintScript(nullptr, lp, QStringLiteral("name.qvs"), lines);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
    ASSERT_TRUE(QFile::exists(pdf));

    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    const QStringList pages = text.split(u'\f');
    ASSERT_GE(pages.size(), 2) << text.toStdString();
    QStringList page1;
    // Blank layout lines are dropped, so page1 holds only the body lines and the title, in order.
    for (const QString &line : pages[0].split(u'\n'))
        if (!line.trimmed().isEmpty())
            page1 << line;
    ASSERT_GE(page1.size(), 3);
    EXPECT_EQ(page1[0].trimmed(), QStringLiteral("PrintLn('line 1');"));
    EXPECT_EQ(page1[1].trimmed(), QString::fromUtf8("s := 'caf\xc3\xa9';"));
    // 100 lines need two pages, and the bottom title is the page's last non-blank line, numbered 1
    // of 2.
    EXPECT_EQ(page1.constLast().trimmed(), QStringLiteral("name.qvs (1/2)"));
    // Centred: the title starts well right of the body's left edge.
    EXPECT_GT(page1.constLast().indexOf(u'n'), page1[0].indexOf(u'P') + 10);
    EXPECT_TRUE(pages[1].contains(QStringLiteral("PrintLn('line 100');")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("name.qvs (2/2)")));

    // Either face name is accepted for the requested Courier New.
    const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationMono")) || fonts.contains(QStringLiteral("CourierNew")))
        << fonts.toStdString();
}

// beginDoc on a path in a folder that does not exist fails without leaving the printer printing.
// Its error names both the path and the system's reason.
TEST(QtPrinter, AnUnwritableFileIsAnErrorWithItsReason)
{
    QPrinter qprinter(QPrinter::HighResolution);
    qprinter.setOutputFormat(QPrinter::PdfFormat);
    const QString path = QStringLiteral("/nonexistent-folder/out.pdf");
    qprinter.setOutputFileName(path);
    widgets::QtPrinter printer(qprinter);
    const platform::Result<> begun = printer.beginDoc();
    ASSERT_FALSE(begun);
    EXPECT_FALSE(printer.printing());
    EXPECT_TRUE(begun.error().contains(path)) << begun.error().toStdString();
    EXPECT_TRUE(begun.error().contains(QStringLiteral("No such file"))) << begun.error().toStdString();
}

// While a job is open a second beginDoc is refused with a fixed text. After endDoc, newPage is
// refused because no job is open.
TEST(QtPrinter, RefusesASecondJobWhileOneIsOpen)
{
    QTemporaryDir dir;
    QPrinter qprinter(QPrinter::HighResolution);
    qprinter.setOutputFormat(QPrinter::PdfFormat);
    qprinter.setOutputFileName(dir.filePath(QStringLiteral("a.pdf")));
    widgets::QtPrinter printer(qprinter);
    ASSERT_TRUE(printer.beginDoc());
    const platform::Result<> second = printer.beginDoc();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), QStringLiteral("Printing in progress"));
    EXPECT_TRUE(printer.endDoc());
    const platform::Result<> page = printer.newPage();
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error(), QStringLiteral("Printer is not currently printing"));
}

// No output file is set: the metrics and widths are read without starting a job.
TEST(QtPrinter, KeepsPointsAtThePrintersResolution)
{
    QPrinter qprinter(QPrinter::HighResolution);
    qprinter.setOutputFormat(QPrinter::PdfFormat);
    qprinter.setResolution(600);
    widgets::QtPrinter printer(qprinter);
    widgets::PrintFont font;
    font.font = QFont(QStringLiteral("Courier New"));
    font.font.setPointSize(9);
    printer.setFont(font);
    // 9 points at 600 dpi are 75 pixels; the face's own height is a little more.
    const widgets::TextMetrics metrics = printer.textMetrics();
    EXPECT_GE(metrics.height, 70);
    EXPECT_LE(metrics.height, 100);
    // Liberation Mono advances 0.6 em: 45 pixels a character.
    EXPECT_NEAR(printer.textWidth(QStringLiteral("0123456789")), 450, 10);
}

// A TAB is drawn and measured unchanged, as the font's own glyph (a blank in Liberation
// Mono), never expanded to a tab stop.
TEST(QtPrinter, DrawsATabAsACharacterOfTheFont)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tabs.pdf"));
    PdfPrinter pdfPrinter(pdf);
    widgets::QtPrinter &printer = pdfPrinter.printer;
    // cell is one character's advance. The checks show that a tab counts exactly one cell, and
    // that "ab\t\t\tc" is six.
    const int cell = printer.textWidth(QStringLiteral("x"));
    EXPECT_EQ(printer.textWidth(QStringLiteral("\t")), cell);
    EXPECT_EQ(printer.textWidth(QStringLiteral("ab\t\t\tc")), 6 * cell);
    EXPECT_EQ(printer.textWidth(QStringLiteral("\t\t")), printer.textWidth(QStringLiteral("  ")));

    ASSERT_TRUE(printer.beginDoc());
    // A clip large enough never to cut the test lines.
    const QRect clip(0, 0, 4000, 4000);
    // Lines come in pairs: four tabs against four spaces, and a tab against a space before and
    // between q and r. Each pair must put its letters at the same x.
    printer.textRect(clip, 0, 0, QStringLiteral("x\t\t\t\tb"));
    printer.textRect(clip, 0, 200, QStringLiteral("x    b"));
    printer.textRect(clip, 0, 400, QStringLiteral("\tq\tr"));
    printer.textRect(clip, 0, 600, QStringLiteral(" q r"));
    ASSERT_TRUE(printer.endDoc());

    // Each letter's left edge in points, line by line.
    const QString words = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QMap<QString, QList<double>> left;
    // pdftotext -bbox writes one word element per word with its left edge. Edges are grouped by
    // the word's text, so b, q and r each collect one edge from each line of their pair.
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>([a-z]+)</word>"));
    for (auto it = word.globalMatch(words); it.hasNext();) {
        const auto m = it.next();
        left[m.captured(2)] << m.captured(1).toDouble();
    }
    ASSERT_EQ(left.value(QStringLiteral("b")).size(), 2) << words.toStdString();
    // 0.2 points allows for rounding in the PDF's coordinates.
    EXPECT_NEAR(left[QStringLiteral("b")][0], left[QStringLiteral("b")][1], 0.2);
    ASSERT_EQ(left.value(QStringLiteral("q")).size(), 2) << words.toStdString();
    EXPECT_NEAR(left[QStringLiteral("q")][0], left[QStringLiteral("q")][1], 0.2);
    ASSERT_EQ(left.value(QStringLiteral("r")).size(), 2) << words.toStdString();
    EXPECT_NEAR(left[QStringLiteral("r")][0], left[QStringLiteral("r")][1], 0.2);
}

// A form feed, a soft hyphen and every other control character are drawn and measured as
// the font's glyph for them, one cell each, never as nothing.
TEST(QtPrinter, DrawsControlCharactersAndTheSoftHyphenAsACellEach)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("controls.pdf"));
    PdfPrinter pdfPrinter(pdf);
    widgets::QtPrinter &printer = pdfPrinter.printer;
    const int cell = printer.textWidth(QStringLiteral("x"));
    // Each case between blank cells, on a page of its own; "x" shows where b belongs.
    const QStringList middles = {QStringLiteral("x"),    QStringLiteral("\f"),   QString(QChar(0xAD)),
                                 QStringLiteral("\x01"), QStringLiteral("\x1b"), QString(QChar(0x81))};
    // "a ", the middle and " b" come to five cells only when the middle counts as one. The
    // middle's code unit is printed with a failure to name the case.
    for (const QString &middle : middles)
        EXPECT_EQ(printer.textWidth(QStringLiteral("a ") + middle + QStringLiteral(" b")), 5 * cell)
            << int(middle[0].unicode());

    // Each case gets a page of its own, so page i + 1 of the PDF is case i.
    ASSERT_TRUE(printer.beginDoc());
    for (qsizetype i = 0; i < middles.size(); ++i) {
        if (i > 0) {
            ASSERT_TRUE(printer.newPage());
        }
        printer.textRect(QRect(0, 0, 4000, 4000), 0, 0, QStringLiteral("a ") + middles[i] + QStringLiteral(" b"));
    }
    ASSERT_TRUE(printer.endDoc());

    // The runs of inked pixel columns of each page: a, the middle character, b.
    QList<QList<std::pair<int, int>>> pages;
    for (qsizetype i = 0; i < middles.size(); ++i) {
        const QString prefix = dir.filePath(QStringLiteral("page%1").arg(i + 1));
        // Renders page i + 1 alone at 150 dpi in grey to prefix.png. -singlefile keeps a page
        // number out of the file name that is read next.
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-gray"), QStringLiteral("-png"),
             QStringLiteral("-f"), QString::number(i + 1), QStringLiteral("-l"), QString::number(i + 1),
             QStringLiteral("-singlefile"), pdf, prefix});
        const QImage image(prefix + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull()) << prefix.toStdString();
        QList<std::pair<int, int>> runs;
        for (int x = 0; x < image.width(); ++x) {
            bool inked = false;
            // Only the top quarter of the page is scanned, where the single line drawn at y 0
            // lies. A column counts as inked if any pixel there is darker than mid grey.
            for (int y = 0; y < image.height() / 4 && !inked; ++y)
                inked = qGray(image.pixel(x, y)) < 128;
            // A column next to the last run extends it, and a gap starts a new run, so each glyph
            // without a blank column inside gives one run.
            if (inked && !runs.isEmpty() && runs.last().second == x - 1)
                runs.last().second = x;
            else if (inked)
                runs << std::pair{x, x};
        }
        pages << runs;
    }
    // Page 0 with the plain x is the reference: a, x and b as three runs.
    ASSERT_EQ(pages[0].size(), 3);
    // Each other page must also show three runs: b within one pixel column of the reference, and
    // the middle character drawn between a's end and b's start.
    for (qsizetype i = 1; i < middles.size(); ++i) {
        SCOPED_TRACE(int(middles[i][0].unicode()));
        ASSERT_EQ(pages[i].size(), 3);
        EXPECT_NEAR(pages[i][2].first, pages[0][2].first, 1); // b where it belongs
        EXPECT_GT(pages[i][1].first, pages[0][0].second);     // something drawn between
        EXPECT_LT(pages[i][1].second, pages[0][2].first);
    }
}

// A job for a system printer goes through a real CUPS queue of the test's own scheduler:
// a queue that accepts gets the job with its text; one that refuses it ends the command
// with the printer's own reason, and no job is made.
TEST_F(ScriptPrinting, AJobTheQueueRefusesShowsThePrintersReason)
{
    // A scheduler owned by this test. If it cannot start or add the queue, the test fails with the
    // error it returned.
    PrivateCups cups;
    const platform::Result<> started = cups.start();
    ASSERT_TRUE(started) << started.error().toStdString();
    const platform::Result<> added = cups.addQueue(QStringLiteral("office"));
    ASSERT_TRUE(added) << added.error().toStdString();
    QPrinter qprinter(QPrinter::HighResolution);
    qprinter.setPrinterName(QStringLiteral("office"));
    // The name must be accepted and the format must stay native, so the job goes to the queue
    // rather than to a file.
    ASSERT_EQ(qprinter.printerName(), QStringLiteral("office"));
    ASSERT_EQ(qprinter.outputFormat(), QPrinter::NativeFormat);
    widgets::QtPrinter office(qprinter);
    scriptprinting::setPrintDialog([&](QWidget *) -> std::optional<PrintChoice> { return PrintChoice{&office, 1}; });
    // Temporary files named qv-print-*, hidden ones included, are listed before and after the
    // refused job. The two lists must match, so the refused job leaves no file behind.
    const auto spoolFiles = [] {
        return QDir::temp().entryList({QStringLiteral("qv-print-*")}, QDir::Files | QDir::Hidden);
    };
    const QStringList spooledBefore = spoolFiles();

    scriptprinting::PrintScript(nullptr, lp, QStringLiteral("orbit.qvs"), scriptLines(3));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString() << cups.log().toStdString();
    QList<PrivateCups::Job> jobs = cups.jobs(QStringLiteral("office"));
    ASSERT_EQ(jobs.size(), 1) << cups.log().toStdString();
    // The job title is the name passed to PrintScript.
    EXPECT_EQ(jobs[0].title, QStringLiteral("orbit.qvs"));
    // jobs[0].document is the file the queue received, read back as a PDF.
    const QString text = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-layout"), jobs[0].document, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("PrintLn('line 3');"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("orbit.qvs (1/1)"))) << text.toStdString();

    // With the queue refusing, the error box joins the printer name and the scheduler's own
    // reason. The queue keeps one job, the printer is not printing, and the QPrinter's output file
    // name is empty.
    const platform::Result<> rejecting = cups.setAccepting(QStringLiteral("office"), false);
    ASSERT_TRUE(rejecting) << rejecting.error().toStdString();
    scriptprinting::PrintScript(nullptr, lp, QStringLiteral("orbit.qvs"), scriptLines(3));
    EXPECT_EQ(dialogs.errors,
              QStringList{
                  QStringLiteral("Cannot print on printer \"office\". Destination \"office\" is not accepting jobs.")});
    EXPECT_EQ(cups.jobs(QStringLiteral("office")).size(), 1);
    EXPECT_FALSE(office.printing());
    EXPECT_EQ(qprinter.outputFileName(), QString());
    EXPECT_EQ(spoolFiles(), spooledBefore);

    // Accepting again, the next job goes in.
    const platform::Result<> accepting = cups.setAccepting(QStringLiteral("office"), true);
    ASSERT_TRUE(accepting) << accepting.error().toStdString();
    // Cleared so the next check sees only what the third job raises.
    dialogs.errors.clear();
    scriptprinting::PrintScript(nullptr, lp, QStringLiteral("orbit.qvs"), scriptLines(1));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
    EXPECT_EQ(cups.jobs(QStringLiteral("office")).size(), 2);
}

// Printing from the frame's Print command and from the window's own, over a recording printer.
class ScriptPrintingCommands : public EditorFormsFixture {
protected:
    // Resets the process-wide hook so later tests do not call into this destroyed fixture.
    ~ScriptPrintingCommands() override { scriptprinting::setPrintDialog({}); }
    RecordingPrinter printer;
    // The hook reads this through this on every call, so a test changes the copy count by
    // assigning it between triggers.
    int copies = 1;
    void SetUp() override
    {
        EditorFormsFixture::SetUp();
        scriptprinting::setPrintDialog([this](QWidget *) -> std::optional<PrintChoice> {
            return PrintChoice{&printer, copies};
        });
    }
};

TEST_F(ScriptPrintingCommands, PrintsTheTextAsShownUnderTheFileName)
{
    TQVEditorForm &f = start();
    // With no window open, Print is disabled.
    EXPECT_FALSE(f.ActionList().ActFilePrint->isEnabled());
    // The CRLF file opens as two lines without their carriage returns.
    ASSERT_TRUE(f.OpenFile(writeFile(QStringLiteral("orbit.qvs"), "a := 1;\r\nb := 2;")));
    active()->Memo()->setCaret(0, 1);
    // The typed text lands at the start of the second line, as the expected page texts show.
    modify(active(), "new "); // printed as shown, not as saved
    f.ActionList().ActFilePrint->trigger();
    ASSERT_EQ(printer.documentNames, QStringList{QStringLiteral("orbit.qvs")});
    EXPECT_EQ(printer.textsOn(1, 1), (QStringList{QStringLiteral("a := 1;"), QStringLiteral("new b := 2;"),
                                                  QStringLiteral("orbit.qvs (1/1)")}));

    copies = 2;
    // Two copies from the window's own Print action bring the totals to three jobs begun and three
    // ended.
    active()->ActionList().ActFilePrint->trigger();
    EXPECT_EQ(printer.documentNames.size(), 3);
    EXPECT_EQ(printer.jobsEnded, 3);

    // A new window that was never saved, and an empty one prints nothing.
    f.ActionList().ActFileNew->trigger();
    // The new window is empty, so, as with an empty text before, the job count stays at 3.
    f.ActionList().ActFilePrint->trigger();
    EXPECT_EQ(printer.documentNames.size(), 3);
    modify(active(), "x");
    copies = 1;
    f.ActionList().ActFilePrint->trigger();
    EXPECT_EQ(printer.documentNames.constLast(), QStringLiteral("unnamed.qvs"));
    // This is the fourth job, and its page holds the typed line and the unnamed title.
    EXPECT_EQ(printer.textsOn(4, 1), (QStringList{QStringLiteral("x"), QStringLiteral("unnamed.qvs (1/1)")}));
}

// A file of one line break holds one empty line: it prints one page with its title line.
// A file of no bytes holds no line and prints nothing.
TEST_F(ScriptPrintingCommands, OneEmptyLinePrintsItsPageAndNoLinePrintsNothing)
{
    TQVEditorForm &f = start();
    // A lone CRLF opens as one empty line.
    ASSERT_TRUE(f.OpenFile(writeFile(QStringLiteral("blank.qvs"), "\r\n")));
    f.ActionList().ActFilePrint->trigger();
    ASSERT_EQ(printer.documentNames, QStringList{QStringLiteral("blank.qvs")});
    EXPECT_EQ(printer.pagesOf(1), 1);
    EXPECT_EQ(printer.textsOn(1, 1), (QStringList{QString(), QStringLiteral("blank.qvs (1/1)")}));

    ASSERT_TRUE(f.OpenFile(writeFile(QStringLiteral("empty.qvs"), "")));
    f.ActionList().ActFilePrint->trigger();
    // The file of no bytes adds no job and leaves one job ended.
    EXPECT_EQ(printer.documentNames.size(), 1);
    EXPECT_EQ(printer.jobsEnded, 1);
}
