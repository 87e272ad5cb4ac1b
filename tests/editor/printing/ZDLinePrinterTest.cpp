/*
 * Tests TZDLinePrinter's paging, title placement, page rectangle, wrapping and margin arithmetic
 * against a RecordingPrinter. The tests set that printer's resolution, sheet, printable area,
 * offsets, line metrics and character width by hand. The ZDLinePrinterPages fixture sets up a
 * 100-dpi page with 1-inch margins, so pixel positions can be read straight off the expected
 * values. It can also route the three print events into the printer's call list to check their
 * order against beginDoc, newPage and endDoc. Other groups check margin conversion in hundredths,
 * rounding and the user's decimal separator, and how lines are cut to fit a width.
 */
#include "editor/printing/ZDLinePrinter.h"

#include "support/RecordingPrinter.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

QStringList numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines;
}

// A printer at 100 dpi without unprintable edge and a line printer with 1-inch margins,
// so that the page rectangle is (100, 100) to (100 + width, 100 + height).
struct ZDLinePrinterPages : ::testing::Test {
    RecordingPrinter printer;
    TZDLinePrinter lp;

    // Sheet and printable area are the page plus 200 pixels: 1 inch on each side at 100 dpi with
    // no offset, so the body is exactly width by height. The line height is the two metric values
    // added, by default 80 + 5 = 85.
    void setPage(int width, int height, int lineHeight = 85)
    {
        printer.dpiX = printer.dpiY = 100;
        printer.offsetX = printer.offsetY = 0;
        printer.sheetWidth = printer.areaWidth = width + 200;
        printer.sheetHeight = printer.areaHeight = height + 200;
        printer.metrics = {lineHeight - 5, 5};
        lp.Margins().WriteMarginUnit(TZDLinePrinterUnit::Inch);
        lp.Margins().WriteLeft(1);
        lp.Margins().WriteTop(1);
        lp.Margins().WriteRight(1);
        lp.Margins().WriteBottom(1);
    }

    // Events go into the printer's call list, so their order against the job shows.
    void recordEvents()
    {
        // Each handler checks that the sender is this line printer.
        lp.OnStartPrint = [this](TZDLinePrinter *sender) {
            EXPECT_EQ(sender, &lp);
            printer.calls << QStringLiteral("OnStartPrint");
        };
        lp.OnNextPage = [this](TZDLinePrinter *sender, int32_t pageNo, int32_t total) {
            EXPECT_EQ(sender, &lp);
            printer.calls << QStringLiteral("OnNextPage %1/%2").arg(pageNo).arg(total);
        };
        lp.OnEndPrint = [this](TZDLinePrinter *) { printer.calls << QStringLiteral("OnEndPrint"); };
    }

    // Drops the textRect and set calls, leaving only job operations and events in the order they
    // happened.
    QStringList eventsAndJob() const
    {
        QStringList out;
        for (const QString &call : printer.calls)
            if (!call.startsWith(QStringLiteral("textRect")) && !call.startsWith(QStringLiteral("set")))
                out << call;
        return out;
    }
};

} // namespace

// A bare TZDLinePrinter has wrapping on, no page numbers, no title placement, 15 mm margins and no
// event handlers.
TEST(ZDLinePrinter, StartsWithTheComponentDefaults)
{
    TZDLinePrinter lp;
    EXPECT_TRUE(lp.WordWrap);
    EXPECT_TRUE(lp.Lines.isEmpty());
    EXPECT_FALSE(lp.PrintPageNumbers);
    EXPECT_EQ(lp.TitleOnPrintout, TPrintTitlePlacement::Nowhere);
    EXPECT_TRUE(lp.PrintTitle().isEmpty());
    EXPECT_EQ(lp.Margins().MarginUnit(), TZDLinePrinterUnit::mm);
    EXPECT_EQ(lp.Margins().LeftText(), QStringLiteral("15.00"));
    EXPECT_EQ(lp.Margins().BottomText(), QStringLiteral("15.00"));
    EXPECT_FALSE(lp.OnNextPage || lp.OnStartPrint || lp.OnEndPrint);
}

// With no lines, Print succeeds without a single printer call or event.
TEST_F(ZDLinePrinterPages, EmptyLinesStartNoJobAndFireNoEvent)
{
    recordEvents();
    EXPECT_TRUE(lp.Print(printer));
    EXPECT_TRUE(printer.calls.isEmpty());
}

// 25 lines at 10 per page give 10, 10 and 5. With a bottom title, 1020 / 85 = 12 rows less 2
// reserved leave 10 body lines, plus the title for 11 texts a page. OnNextPage for a page fires
// before the newPage call that starts it.
TEST_F(ZDLinePrinterPages, FillsPagesAndFiresEventsInOrder)
{
    struct Case {
        int lines;
        TPrintTitlePlacement placement;
        int height; // 850 holds 10 lines of 85 without a title, 1020 with one
        QList<int> perPage;
        QStringList events;
    } cases[] = {
        {25,
         TPrintTitlePlacement::Nowhere,
         850,
         {10, 10, 5},
         {"beginDoc", "OnStartPrint", "OnNextPage 1/3", "OnNextPage 2/3", "newPage", "OnNextPage 3/3", "newPage",
          "endDoc", "OnEndPrint"}},
        {20,
         TPrintTitlePlacement::BottomOfPage,
         1020,
         {11, 11},
         {"beginDoc", "OnStartPrint", "OnNextPage 1/2", "OnNextPage 2/2", "newPage", "endDoc", "OnEndPrint"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        RecordingPrinter fresh;
        // A fresh printer for each case, so the calls and pages of the previous case do not count.
        printer = fresh;
        setPage(2000, c.height);
        recordEvents();
        lp.WriteLines(numberedLines(c.lines));
        lp.WritePrintTitle(QStringLiteral("t"));
        lp.PrintPageNumbers = true;
        lp.TitleOnPrintout = c.placement;
        ASSERT_TRUE(lp.Print(printer));
        EXPECT_EQ(eventsAndJob(), c.events);
        ASSERT_EQ(printer.pagesOf(1), c.perPage.size());
        for (int page = 1; page <= c.perPage.size(); ++page)
            EXPECT_EQ(printer.textsOn(1, page).size(), c.perPage[page - 1]) << page;
        EXPECT_EQ(printer.textsOn(1, 1).first(), QStringLiteral("line 1"));
        // Without a title the last text is the last body line. With one, it is the title with the
        // last page's number out of the total.
        EXPECT_EQ(printer.textsOn(1, int(c.perPage.size())).constLast(),
                  c.placement == TPrintTitlePlacement::Nowhere ? QStringLiteral("line %1").arg(c.lines)
                                                               : QStringLiteral("t (%1/%1)").arg(c.perPage.size()));
    }
}

// 850 / 85 gives 10 rows. A title at the top or bottom takes 2 of them, leaving 8 for the body.
TEST_F(ZDLinePrinterPages, LinesPerPageLeaveTwoLinesForATitle)
{
    setPage(2000, 850);
    const TPageRect rect = lp.PageRect(printer);
    EXPECT_EQ(rect, (TPageRect{100, 100, 2100, 950}));
    EXPECT_EQ(TZDLinePrinter::LineHeight(printer), 85);
    EXPECT_EQ(lp.LinesPerPage(rect, 85), 10);
    lp.TitleOnPrintout = TPrintTitlePlacement::TopOfPage;
    EXPECT_EQ(lp.LinesPerPage(rect, 85), 8);
    lp.TitleOnPrintout = TPrintTitlePlacement::BottomOfPage;
    EXPECT_EQ(lp.LinesPerPage(rect, 85), 8);
}

// Nowhere draws no title even though page numbers are on, so exactly the 10 body lines fill the
// single page.
TEST_F(ZDLinePrinterPages, NowherePrintsNoTitleEvenWithPageNumbers)
{
    setPage(2000, 850);
    lp.WriteLines(numberedLines(10));
    lp.WritePrintTitle(QStringLiteral("name.qvs"));
    lp.PrintPageNumbers = true;
    ASSERT_TRUE(lp.Print(printer));
    EXPECT_EQ(printer.pagesOf(1), 1);
    EXPECT_EQ(printer.textsOn(1, 1), numberedLines(10));
}

// The title's x is the page's left edge plus half the spare width, with halves rounded to even.
// For example 7 / 2 = 3.5 gives 104, 5 / 2 = 2.5 gives 102, -3 / 2 = -1.5 gives 98, and 0 gives
// 100.
TEST_F(ZDLinePrinterPages, CentresTheTitleWithHalvesToEven)
{
    // The page is 20 pixels wide and a character 1 pixel.
    struct Case {
        int spare;
        int x;
    } cases[] = {{7, 104}, {5, 102}, {-3, 98}, {0, 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spare);
        RecordingPrinter fresh;
        printer = fresh;
        setPage(20, 850);
        printer.charWidth = 1;
        lp.WriteLines({QStringLiteral("x")});
        lp.WritePrintTitle(QString(20 - c.spare, u'T'));
        lp.TitleOnPrintout = TPrintTitlePlacement::BottomOfPage;
        ASSERT_TRUE(lp.Print(printer));
        ASSERT_EQ(printer.drawn.size(), 2);
        EXPECT_EQ(printer.drawn[1].x, c.x);
        // A title wider than the page is clipped at the page's edges.
        EXPECT_EQ(printer.drawn[1].clip, QRect(100, 865, 20, 85));
    }
}

// With a top title 8 body lines fit, so 9 lines give two pages. An empty title leaves only "
// (n/2)", with its leading space, and the job's name is empty.
TEST_F(ZDLinePrinterPages, PageNumbersWithAnEmptyTitle)
{
    setPage(2000, 850);
    lp.WriteLines(numberedLines(9));
    lp.PrintPageNumbers = true;
    lp.TitleOnPrintout = TPrintTitlePlacement::TopOfPage;
    ASSERT_TRUE(lp.Print(printer));
    EXPECT_EQ(printer.textsOn(1, 1).first(), QStringLiteral(" (1/2)"));
    EXPECT_EQ(printer.textsOn(1, 2).first(), QStringLiteral(" (2/2)"));
    EXPECT_EQ(printer.documentNames, QStringList{QString()});
}

// The top title is drawn at the page's top, with a blank row before the body at 100 + 2 * 85. The
// bottom title goes at the page's bottom less one row.
TEST_F(ZDLinePrinterPages, PlacesTopAndBottomTitles)
{
    setPage(2000, 850);
    lp.WriteLines(numberedLines(2));
    lp.WritePrintTitle(QStringLiteral("s"));

    lp.TitleOnPrintout = TPrintTitlePlacement::TopOfPage;
    ASSERT_TRUE(lp.Print(printer));
    ASSERT_EQ(printer.drawn.size(), 3);
    EXPECT_EQ(printer.drawn[0].text, QStringLiteral("s"));
    EXPECT_EQ(printer.drawn[0].y, 100);
    EXPECT_EQ(printer.drawn[1].y, 100 + 2 * 85);
    EXPECT_EQ(printer.drawn[1].x, 100);
    EXPECT_EQ(printer.drawn[2].y, 100 + 3 * 85);
    // Each text is clipped from its own top down to the page's bottom.
    EXPECT_EQ(printer.drawn[2].clip, QRect(100, 355, 2000, 950 - 355));

    printer.drawn.clear();
    lp.TitleOnPrintout = TPrintTitlePlacement::BottomOfPage;
    ASSERT_TRUE(lp.Print(printer));
    ASSERT_EQ(printer.drawn.size(), 3);
    EXPECT_EQ(printer.drawn[0].y, 100);
    EXPECT_EQ(printer.drawn[1].y, 185);
    EXPECT_EQ(printer.drawn[2].text, QStringLiteral("s"));
    EXPECT_EQ(printer.drawn[2].y, 950 - 85);
}

// The page's right edge is 100 + 100 = 200. The wide line is drawn once, clipped there, and the
// next line follows on the next row.
TEST_F(ZDLinePrinterPages, WithoutWrappingAWideLineIsClippedNotContinued)
{
    setPage(100, 850);
    lp.WordWrap = false;
    const QString wide(40, u'w'); // 1200 pixels
    lp.WriteLines({wide, QStringLiteral("next")});
    ASSERT_TRUE(lp.Print(printer));
    ASSERT_EQ(printer.drawn.size(), 2);
    EXPECT_EQ(printer.drawn[0].text, wide);
    EXPECT_EQ(printer.drawn[0].clip.left() + printer.drawn[0].clip.width(), 200);
    EXPECT_EQ(printer.drawn[1].text, QStringLiteral("next"));
}

TEST_F(ZDLinePrinterPages, WrappedPiecesAreTheBodyLines)
{
    setPage(140, 850); // 13 characters of 10 pixels fit, 14 do not
    printer.charWidth = 10;
    lp.WriteLines({QStringLiteral("aaaaa bbbbb ccccc"), QStringLiteral("end")});
    ASSERT_TRUE(lp.Print(printer));
    EXPECT_EQ(printer.textsOn(1, 1),
              (QStringList{QStringLiteral("aaaaa bbbbb "), QStringLiteral("ccccc"), QStringLiteral("end")}));
}

// A page lower than one line still takes one body line plus its bottom title, so 3 lines make 3
// pages.
TEST_F(ZDLinePrinterPages, APageLowerThanALineStillPrintsOneLineAPage)
{
    setPage(2000, 50);
    lp.TitleOnPrintout = TPrintTitlePlacement::BottomOfPage;
    lp.PrintPageNumbers = true;
    recordEvents();
    lp.WriteLines(numberedLines(3));
    ASSERT_TRUE(lp.Print(printer));
    EXPECT_EQ(printer.pagesOf(1), 3);
    EXPECT_TRUE(printer.calls.contains(QStringLiteral("OnNextPage 3/3")));
    EXPECT_EQ(printer.textsOn(1, 2), (QStringList{QStringLiteral("line 2"), QStringLiteral(" (2/3)")}));
}

// 2-inch margins on a 300-pixel sheet give Left 200 and Right 100. The resulting width is not
// positive, and the line is kept whole rather than being cut forever.
TEST_F(ZDLinePrinterPages, MarginsWiderThanThePaperDoNotHangTheWrapping)
{
    setPage(100, 850);
    lp.Margins().WriteLeft(2);
    lp.Margins().WriteRight(2); // Right left of Left
    ASSERT_LT(lp.PageRect(printer).Right, lp.PageRect(printer).Left);
    lp.WriteLines({QStringLiteral("some words to wrap")});
    ASSERT_TRUE(lp.Print(printer));
    EXPECT_EQ(printer.textsOn(1, 1), QStringList{QStringLiteral("some words to wrap")});
}

// A failing beginDoc fires no event. A failing newPage (11 lines need two pages) or endDoc leads
// to abortDoc, never OnEndPrint. Print returns the printer's own failure text.
TEST_F(ZDLinePrinterPages, AFailingPrinterAbandonsTheJobWithoutTheEndEvent)
{
    struct Case {
        QString operation;
        QStringList events;
    } cases[] = {
        {QStringLiteral("beginDoc"), {"beginDoc failed"}},
        {QStringLiteral("newPage"),
         {"beginDoc", "OnStartPrint", "OnNextPage 1/2", "OnNextPage 2/2", "newPage failed", "abortDoc"}},
        {QStringLiteral("endDoc"), {"beginDoc", "OnStartPrint", "OnNextPage 1/1", "endDoc failed", "abortDoc"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operation.toStdString());
        RecordingPrinter fresh;
        printer = fresh;
        setPage(2000, 850);
        recordEvents();
        printer.failOperation = c.operation;
        lp.WriteLines(numberedLines(c.operation == QStringLiteral("newPage") ? 11 : 1));
        const platform::Result<> printed = lp.Print(printer);
        ASSERT_FALSE(printed);
        EXPECT_EQ(printed.error(), printer.failText);
        EXPECT_EQ(eventsAndJob(), c.events);
        // The printer is free again: the next job runs through.
        printer.calls.clear();
        EXPECT_TRUE(lp.Print(printer));
        EXPECT_TRUE(printer.calls.contains(QStringLiteral("OnEndPrint")));
    }
}

// 15 mm at 600 dpi is 354.33 pixels, rounded to 354, less the 100-pixel offset, giving 254. Right
// and Bottom are the sheet size less the margin and the offset.
TEST(ZDLinePrinterPageRect, ConvertsMarginsAtTheDeviceResolution)
{
    RecordingPrinter printer; // 600 dpi, 100 pixels unprintable at the left and top
    TZDLinePrinter lp;
    EXPECT_EQ(lp.PageRect(printer).Left, 254); // 354 - 100
    EXPECT_EQ(lp.PageRect(printer).Top, 254);
    EXPECT_EQ(lp.PageRect(printer).Right, 4960 - 354 - 100);
    EXPECT_EQ(lp.PageRect(printer).Bottom, 7016 - 354 - 100);
    lp.Margins().WriteLeft(3); // 71 - 100 = -29, lifted past the offset
    EXPECT_EQ(lp.PageRect(printer).Left, 101);
}

// Right and Bottom are capped at Left or Top plus the printable size less one pixel.
TEST(ZDLinePrinterPageRect, LimitsTheSizeToThePrintableArea)
{
    RecordingPrinter printer;
    printer.areaWidth = 1000;
    printer.areaHeight = 2000;
    TZDLinePrinter lp;
    const TPageRect rect = lp.PageRect(printer);
    EXPECT_EQ(rect.Right, 254 + 1000 - 1);
    EXPECT_EQ(rect.Bottom, 254 + 2000 - 1);
}

// With a -1000 offset, each value is shifted up by 1000. Right is 100 - 0 + 1000 = 1100 and Bottom
// is 100 - 2 + 1000 = 1098.
TEST(ZDLinePrinterPageRect, RoundsHalvesToEven)
{
    RecordingPrinter printer;
    printer.dpiX = printer.dpiY = 2;
    printer.offsetX = printer.offsetY = -1000; // keeps the first two clamps out of the way
    printer.sheetWidth = printer.sheetHeight = 100;
    TZDLinePrinter lp;
    lp.Margins().WriteMarginUnit(TZDLinePrinterUnit::Inch);
    lp.Margins().WriteLeft(1.25);   // 2.5 -> 2
    lp.Margins().WriteTop(1.75);    // 3.5 -> 4
    lp.Margins().WriteRight(0.25);  // 0.5 -> 0
    lp.Margins().WriteBottom(0.75); // 1.5 -> 2
    EXPECT_EQ(lp.PageRect(printer), (TPageRect{1002, 1004, 1100, 1098}));
}

// Margins are held in hundredths of the current unit. 15 mm / 25.4 = 0.5905 is kept as 0.59, and
// 0.59 * 25.4 = 14.986 comes back as 14.99.
TEST(ZDLinePrinterMargins, HoldsHundredthsAndDriftsOnAUnitRoundTrip)
{
    TZDLinePrinterMargins m;
    m.WriteLeft(15);
    m.WriteTop(15);
    m.WriteBottom(15);
    m.WriteRight(15);
    m.WriteMarginUnit(TZDLinePrinterUnit::mm); // already mm: nothing changes
    EXPECT_EQ(m.TopText(), QStringLiteral("15.00"));
    m.WriteMarginUnit(TZDLinePrinterUnit::Inch);
    EXPECT_EQ(m.MarginUnit(), TZDLinePrinterUnit::Inch);
    for (double v : {m.ReadLeft(), m.ReadTop(), m.ReadBottom(), m.ReadRight()})
        EXPECT_DOUBLE_EQ(v, 0.59);
    m.WriteMarginUnit(TZDLinePrinterUnit::mm);
    for (double v : {m.ReadLeft(), m.ReadTop(), m.ReadBottom(), m.ReadRight()})
        EXPECT_DOUBLE_EQ(v, 14.99);
}

// 1.005 becomes 1.01 although the nearest double lies just below it. -0.004 loses its minus sign,
// 99.995 carries to 100.00, and 1e20 is written out in full without an exponent.
TEST(ZDLinePrinterMargins, FormatsTwoDecimalsHalvesAwayFromZero)
{
    struct Case {
        double value;
        const char *text;
    } cases[] = {
        {15, "15.00"},
        {0.125, "0.13"},
        {1.005, "1.01"},
        {-2.345, "-2.35"},
        {-0.004, "0.00"},
        {99.995, "100.00"},
        {1e20, "100000000000000000000.00"},
        {0, "0.00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZDLinePrinterMargins::formatValue(c.value), QString::fromLatin1(c.text)) << c.value;
}

// The text follows the default locale, but the value read back does not depend on the locale in
// force at reading time. A margin never written reads 0.
TEST(ZDLinePrinterMargins, UseTheUsersDecimalSeparatorAndSurviveItsChange)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TZDLinePrinterMargins m;
    m.WriteLeft(15);
    m.WriteTop(0.5);
    EXPECT_EQ(m.LeftText(), QStringLiteral("15,00"));
    EXPECT_DOUBLE_EQ(m.ReadLeft(), 15.0);
    QLocale::setDefault(QLocale::c());
    EXPECT_DOUBLE_EQ(m.ReadLeft(), 15.0);
    EXPECT_DOUBLE_EQ(m.ReadTop(), 0.5);
    EXPECT_DOUBLE_EQ(m.ReadRight(), 0.0); // never written: no number
    // Restores the default locale so later tests format with the separator they expect.
    QLocale::setDefault(saved);
}

// WriteMargins takes over the unit and the values as they are, a negative one included.
TEST(ZDLinePrinterMargins, AreCopiedWithoutConversion)
{
    TZDLinePrinterMargins inches;
    inches.WriteMarginUnit(TZDLinePrinterUnit::Inch);
    inches.WriteLeft(0.5);
    inches.WriteTop(1);
    inches.WriteBottom(1.25);
    inches.WriteRight(-0.75);
    TZDLinePrinter lp;
    lp.WriteMargins(inches);
    EXPECT_EQ(lp.Margins().MarginUnit(), TZDLinePrinterUnit::Inch);
    EXPECT_EQ(lp.Margins().LeftText(), QStringLiteral("0.50"));
    EXPECT_EQ(lp.Margins().TopText(), QStringLiteral("1.00"));
    EXPECT_EQ(lp.Margins().BottomText(), QStringLiteral("1.25"));
    EXPECT_EQ(lp.Margins().RightText(), QStringLiteral("-0.75"));
}

// Pieces end after a space, hyphen, period or tab outside quotes. Without such a break inside the
// fitting part, a later break is used, and with none at all the cut is hard. Each piece holds at
// least one character. A width of 0 or less keeps the line whole, and an empty line gives one
// empty piece.
TEST(ZDLinePrinterWrap, CutsAfterBreaksOutsideQuotes)
{
    // Characters are 10 pixels wide; a text fits when narrower than the width.
    struct Case {
        int maxWidth;
        QString line;
        QStringList pieces;
    } cases[] = {
        // 13 characters fit.
        {140, "aaaaa bbbbb ccccc", {"aaaaa bbbbb ", "ccccc"}},
        {140, "aaaaaa bbbbbbb", {"aaaaaa ", "bbbbbbb"}}, // exactly as wide as the page
        {140, "thirteen char", {"thirteen char"}},
        // 5 characters fit.
        {60, "abc-def ghijk", {"abc-", "def ", "ghijk"}},
        {60, "abcdefghij kl", {"abcdefghij ", "kl"}},
        {60, "ab.cd\tefgh", {"ab.", "cd\t", "efgh"}},
        // 7 characters fit; the quoted stretch stays whole.
        {80, "x = \"abc def ghi\" + y", {"x = ", "\"abc def ghi\" ", "+ y"}},
        {80, "say 'a \"b' c", {"say ", "'a \"b' ", "c"}},
        // No usable break: cut hard after what fits.
        {60, "abcdefghijkl", {"abcde", "fghij", "kl"}},
        {60, " abcdefghij", {" abcd", "efghi", "j"}},
        // A quote that never closes.
        {60, "ab \"cdefghijk", {"ab ", "\"cdef", "ghijk"}},
        // Only breaks after the cut.
        {60, "abcdefghij        ", {"abcdefghij ", "     ", "  "}},
        // Not even one character fits.
        {5, "ab cd", {"ab ", "c", "d"}},
        // A page without width.
        {0, "ab cd", {"ab cd"}},
        {-50, "ab cd", {"ab cd"}},
        {60, "", {""}},
    };
    RecordingPrinter printer;
    printer.charWidth = 10;
    TZDLinePrinter lp;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // dest starts with an entry so the check shows WrapLines appends pieces rather than
        // replacing what is there.
        QStringList dest{QStringLiteral("kept")};
        lp.WrapLines(printer, {c.line}, dest, c.maxWidth);
        EXPECT_EQ(dest, QStringList{QStringLiteral("kept")} + c.pieces);
        // Pieces rejoin to the line: cutting never drops or adds a character.
        EXPECT_EQ(c.pieces.join(QString()), c.line);
    }
}

TEST(ZDLinePrinterWrap, ALongLineWithoutBreaksEndsInPiecesThatFit)
{
    RecordingPrinter printer;
    printer.charWidth = 10;
    TZDLinePrinter lp;
    const QString line(100000, u'z');
    QStringList dest;
    // 80 characters take 800 < 801 pixels, so 100000 / 80 = 1250 pieces.
    lp.WrapLines(printer, {line}, dest, 801); // 80 characters fit
    ASSERT_EQ(dest.size(), 1250);
    EXPECT_EQ(dest.first().size(), 80);
    EXPECT_EQ(dest.join(QString()), line);
}
