#pragma once

#include "widgets/print/Printer.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TZDLinePrinter;

enum class TZDLinePrinterUnit { mm = 0, Inch = 1 };
enum class TPrintTitlePlacement { Nowhere = 0, TopOfPage = 1, BottomOfPage = 2 };

using TNextPageEvent = std::function<void(TZDLinePrinter *Sender, int32_t PageNo, int32_t TotalPages)>;
using TNotifyEvent = std::function<void(TZDLinePrinter *Sender)>;

// Four page margins, each held only as its text "0.00" in the user's number format, so
// every value written is rounded to hundredths and a unit change back and forth drifts
// (15 mm -> 0.59 in -> 14.99 mm).
class TZDLinePrinterMargins {
public:
    double ReadTop() const { return readText(FTop); }
    double ReadLeft() const { return readText(FLeft); }
    double ReadBottom() const { return readText(FBottom); }
    double ReadRight() const { return readText(FRight); }
    void WriteTop(double value) { FTop = formatValue(value); }
    void WriteLeft(double value) { FLeft = formatValue(value); }
    void WriteBottom(double value) { FBottom = formatValue(value); }
    void WriteRight(double value) { FRight = formatValue(value); }

    TZDLinePrinterUnit MarginUnit() const { return FMarginUnit; }
    // Converts the four values to the new unit through their writers.
    void WriteMarginUnit(TZDLinePrinterUnit unit);

    // Copies the four values and the unit as they are, without converting.
    void Assign(const TZDLinePrinterMargins &source);

    // The stored texts, as the margins hold them.
    QString TopText() const { return FTop; }
    QString LeftText() const { return FLeft; }
    QString BottomText() const { return FBottom; }
    QString RightText() const { return FRight; }

    // "0.00": two decimals, halves away from zero, the current decimal separator.
    static QString formatValue(double value);
    // Reads a stored text in the current number format. A text written under another
    // decimal separator still reads; one that is no number at all reads as 0.
    static double readText(const QString &text);

private:
    QString FTop, FLeft, FBottom, FRight;
    TZDLinePrinterUnit FMarginUnit = TZDLinePrinterUnit::mm;
};

// The page rectangle in device pixels from the top-left corner of the printable area;
// Right and Bottom are edges, so the width is Right - Left.
struct TPageRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TPageRect &) const = default;
};

// Prints a list of text lines as one job: pages inside margins, an optional centred title
// line with page numbers, optional wrapping of lines wider than the page.
class TZDLinePrinter {
public:
    TZDLinePrinter();

    widgets::PrintFont Font; // the platform's default font
    bool WordWrap = true;
    QStringList Lines;
    bool PrintPageNumbers = false;
    TPrintTitlePlacement TitleOnPrintout = TPrintTitlePlacement::Nowhere;
    TNextPageEvent OnNextPage;
    TNotifyEvent OnStartPrint;
    TNotifyEvent OnEndPrint;

    void WriteFont(const widgets::PrintFont &font) { Font = font; }
    void WriteLines(const QStringList &lines) { Lines = lines; }
    const TZDLinePrinterMargins &Margins() const { return FMargins; }
    TZDLinePrinterMargins &Margins() { return FMargins; }
    void WriteMargins(const TZDLinePrinterMargins &margins) { FMargins.Assign(margins); }
    QString PrintTitle() const { return FPrintTitle; }
    void WritePrintTitle(const QString &title) { FPrintTitle = title; }

    // Prints Lines as one job on printer. Without lines nothing happens. A printer failure
    // abandons the job, skips OnEndPrint and gives the printer's reason.
    platform::Result<> Print(widgets::Printer &printer);

    // Layout steps, public for the callers that want the figures.
    TPageRect PageRect(const widgets::Printer &printer) const;
    static int32_t LineHeight(const widgets::Printer &printer);
    // Body lines a page holds; at least 1, so that a page too small still makes progress.
    int32_t LinesPerPage(const TPageRect &rect, int32_t lineHeight) const;
    static int32_t TotalPagesFor(int bodyLines, int32_t linesPerPage);
    QString TitleText(int32_t pageNo, int32_t totalPages) const;
    static int32_t TitleX(const TPageRect &rect, int titleWidth);
    void WrapLines(const widgets::Printer &printer, const QStringList &Source, QStringList &Dest, int MaxWidth) const;

private:
    void WrapLine(const widgets::Printer &printer, const QString &line, QStringList &Dest, int MaxWidth) const;
    void DrawText(widgets::Printer &printer, const TPageRect &rect, int64_t x, int64_t y, const QString &text) const;

    TZDLinePrinterMargins FMargins;
    QString FPrintTitle;
};
