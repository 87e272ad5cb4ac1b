#include "editor/printing/ZDLinePrinter.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPalette>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double kMmPerInch = 25.4;

// Nearest integer, halves to even (the FPU's default rounding), held in range.
int64_t roundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    const double r = std::nearbyint(value);
    constexpr double limit = 4.0e18;
    return static_cast<int64_t>(std::clamp(r, -limit, limit));
}

int32_t toInt32(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool isBreakChar(QChar c)
{
    return c == u'\t' || c == u' ' || c == u'-' || c == u'.';
}

// Index of the last character of the first piece, or -1 when the line offers no usable
// cut. The cut falls after the last break character outside quotes once n characters
// have been scanned; a quoted stretch is never cut.
int findCut(QStringView line, int n)
{
    QChar quote;
    bool quoted = false;
    int candidate = 0; // the first character is never a usable cut
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (!quoted) {
            if (c == u'\'' || c == u'"') {
                quoted = true;
                quote = c;
            } else if (isBreakChar(c)) {
                candidate = i;
            }
        } else if (c == quote) {
            quoted = false;
        }
        if (c.isHighSurrogate() && i + 1 < line.size())
            ++i; // one character, two code units
        if (i + 1 >= n && !quoted && candidate > 0)
            return candidate;
    }
    // A quote that never closes: a break found before it still gives a piece that fits.
    return candidate > 0 ? candidate : -1;
}

} // namespace

// --- TZDLinePrinterMargins ---

QString TZDLinePrinterMargins::formatValue(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Round the shortest decimal form of the value, so that 1.005 gives 1.01 as the user
    // reads it, not 1.00 as its binary neighbour would.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    const std::string text(buffer, result.ptr);
    const auto point = text.find('.');
    std::string digits = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    fraction.resize(std::max<size_t>(fraction.size(), 3), '0');
    digits += fraction.substr(0, 2);
    if (fraction[2] >= '5') {
        int i = int(digits.size()) - 1;
        for (; i >= 0 && digits[i] == '9'; --i)
            digits[i] = '0';
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i];
    }
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    QString out = QString::fromLatin1(digits.data(), qsizetype(digits.size()));
    out.insert(out.size() - 2, QLocale().decimalPoint());
    if (value < 0 && !zero)
        out.prepend(u'-');
    return out;
}

double TZDLinePrinterMargins::readText(const QString &text)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    if (ok)
        return value;
    // Written under another decimal separator since.
    QString plain = text.trimmed();
    plain.replace(locale.decimalPoint(), QStringLiteral("."));
    plain.replace(u',', u'.');
    const double fallback = QLocale::c().toDouble(plain, &ok);
    return ok ? fallback : 0.0;
}

void TZDLinePrinterMargins::WriteMarginUnit(TZDLinePrinterUnit unit)
{
    if (unit == FMarginUnit)
        return;
    const bool toMm = unit == TZDLinePrinterUnit::mm;
    const auto convert = [toMm](double value) { return toMm ? value * kMmPerInch : value / kMmPerInch; };
    WriteLeft(convert(ReadLeft()));
    WriteTop(convert(ReadTop()));
    WriteBottom(convert(ReadBottom()));
    WriteRight(convert(ReadRight()));
    FMarginUnit = unit;
}

void TZDLinePrinterMargins::Assign(const TZDLinePrinterMargins &source)
{
    WriteTop(source.ReadTop());
    WriteLeft(source.ReadLeft());
    WriteBottom(source.ReadBottom());
    WriteRight(source.ReadRight());
    FMarginUnit = source.FMarginUnit;
}

// --- TZDLinePrinter ---

TZDLinePrinter::TZDLinePrinter()
{
    Font.font = QGuiApplication::font();
    Font.color = QGuiApplication::palette().color(QPalette::WindowText);
    FMargins.WriteLeft(15);
    FMargins.WriteTop(15);
    FMargins.WriteBottom(15);
    FMargins.WriteRight(15);
}

TPageRect TZDLinePrinter::PageRect(const widgets::Printer &printer) const
{
    double left = FMargins.ReadLeft(), top = FMargins.ReadTop();
    double right = FMargins.ReadRight(), bottom = FMargins.ReadBottom();
    if (FMargins.MarginUnit() == TZDLinePrinterUnit::mm) {
        left /= kMmPerInch;
        top /= kMmPerInch;
        right /= kMmPerInch;
        bottom /= kMmPerInch;
    }
    const int64_t offsetX = printer.physicalOffsetX(), offsetY = printer.physicalOffsetY();
    int64_t l = roundHalfEven(left * printer.pixelsPerInchX()) - offsetX;
    int64_t t = roundHalfEven(top * printer.pixelsPerInchY()) - offsetY;
    int64_t r = printer.paperWidth() - roundHalfEven(right * printer.pixelsPerInchX()) - offsetX;
    int64_t b = printer.paperHeight() - roundHalfEven(bottom * printer.pixelsPerInchY()) - offsetY;
    if (offsetX >= l)
        l = offsetX + 1;
    if (offsetY >= t)
        t = offsetY + 1;
    if (r >= printer.printableWidth() + l)
        r = printer.printableWidth() + l - 1;
    if (b >= printer.printableHeight() + t)
        b = printer.printableHeight() + t - 1;
    return {toInt32(l), toInt32(t), toInt32(r), toInt32(b)};
}

int32_t TZDLinePrinter::LineHeight(const widgets::Printer &printer)
{
    const widgets::TextMetrics metrics = printer.textMetrics();
    // A font without height would stack every line on one spot.
    return std::max(1, metrics.height + metrics.externalLeading);
}

int32_t TZDLinePrinter::LinesPerPage(const TPageRect &rect, int32_t lineHeight) const
{
    const double height = double(int64_t(rect.Bottom) - rect.Top);
    int64_t lines = static_cast<int64_t>(std::trunc(height / std::max(1, lineHeight)));
    if (TitleOnPrintout != TPrintTitlePlacement::Nowhere)
        lines -= 2;
    // A page lower than one line (or three with a title) still takes one line, clipped,
    // so that every line gets a page and the page count stays finite.
    return toInt32(std::max<int64_t>(1, lines));
}

int32_t TZDLinePrinter::TotalPagesFor(int bodyLines, int32_t linesPerPage)
{
    linesPerPage = std::max(1, linesPerPage);
    return bodyLines / linesPerPage + (bodyLines % linesPerPage ? 1 : 0);
}

QString TZDLinePrinter::TitleText(int32_t pageNo, int32_t totalPages) const
{
    if (!PrintPageNumbers)
        return FPrintTitle;
    return FPrintTitle + QStringLiteral(" (") + QString::number(pageNo) + u'/' + QString::number(totalPages) + u')';
}

int32_t TZDLinePrinter::TitleX(const TPageRect &rect, int titleWidth)
{
    const double space = double(int64_t(rect.Right) - rect.Left - titleWidth);
    return toInt32(rect.Left + roundHalfEven(space / 2.0));
}

void TZDLinePrinter::WrapLines(const widgets::Printer &printer, const QStringList &Source, QStringList &Dest,
                               int MaxWidth) const
{
    for (const QString &line : Source)
        WrapLine(printer, line, Dest, MaxWidth);
}

void TZDLinePrinter::WrapLine(const widgets::Printer &printer, const QString &line, QStringList &Dest,
                              int MaxWidth) const
{
    // Nothing fits a page without width: the line goes whole and the clip cuts it.
    if (MaxWidth <= 0) {
        Dest << line;
        return;
    }
    const auto fits = [&](QStringView text) { return printer.textWidth(text.toString()) < MaxWidth; };
    // Length of the longest beginning of text that fits. Widths grow with the text, so
    // doubling and then halving finds it while measuring only short beginnings of a long
    // line.
    const auto fitting = [&](QStringView text) {
        const int size = int(text.size());
        int lo = 0, hi = 0, step = 1;
        for (;;) {
            const int probe = std::min(lo + step, size);
            if (!fits(text.left(probe))) {
                hi = probe;
                break;
            }
            lo = probe;
            if (lo == size)
                return size;
            step *= 2;
        }
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            (fits(text.left(mid)) ? lo : hi) = mid;
        }
        return lo;
    };
    // Past the last break or quote character no cut can be found; a long line without
    // breaks is then cut hard at once instead of being scanned again for every piece.
    qsizetype lastSpecial = line.size() - 1;
    while (lastSpecial >= 0 && !isBreakChar(line[lastSpecial]) && line[lastSpecial] != u'\''
           && line[lastSpecial] != u'"')
        --lastSpecial;
    qsizetype pos = 0;
    for (;;) {
        const QStringView rest = QStringView(line).mid(pos);
        const int n = fitting(rest);
        if (n == rest.size()) {
            Dest << rest.toString();
            return;
        }
        int cut = pos + 1 <= lastSpecial ? findCut(rest, n) : -1;
        if (cut < 0) {
            // No break to cut at: cut hard after what fits, at least one character, so
            // that every piece leaves a shorter rest.
            cut = std::max(n, 1) - 1;
            if (rest[cut].isHighSurrogate() && cut + 1 < rest.size())
                ++cut;
        }
        Dest << rest.left(cut + 1).toString();
        pos += cut + 1;
        if (pos >= line.size())
            return;
    }
}

void TZDLinePrinter::DrawText(widgets::Printer &printer, const TPageRect &rect, int64_t x, int64_t y,
                              const QString &text) const
{
    const int32_t top = toInt32(y);
    const QRect clip(rect.Left, top, toInt32(int64_t(rect.Right) - rect.Left), toInt32(rect.Bottom - y));
    printer.textRect(clip, toInt32(x), top, text);
}

platform::Result<> TZDLinePrinter::Print(widgets::Printer &printer)
{
    if (Lines.isEmpty())
        return {};
    int32_t pageNo = 1;
    printer.setDocumentName(FPrintTitle);
    if (platform::Result<> begun = printer.beginDoc(); !begun)
        return begun;
    printer.setFont(Font);
    const int32_t lineHeight = LineHeight(printer);
    const TPageRect rect = PageRect(printer);
    QStringList body;
    if (WordWrap)
        WrapLines(printer, Lines, body, toInt32(int64_t(rect.Right) - rect.Left));
    else
        body = Lines;
    const int32_t linesPerPage = LinesPerPage(rect, lineHeight);
    const int32_t totalPages = TotalPagesFor(int(body.size()), linesPerPage);

    const auto drawTitle = [&](int64_t y) {
        const QString title = TitleText(pageNo, totalPages);
        DrawText(printer, rect, TitleX(rect, printer.textWidth(title)), y, title);
    };
    const bool top = TitleOnPrintout == TPrintTitlePlacement::TopOfPage;
    const bool bottom = TitleOnPrintout == TPrintTitlePlacement::BottomOfPage;

    if (OnStartPrint)
        OnStartPrint(this);
    if (OnNextPage)
        OnNextPage(this, pageNo, totalPages);
    int64_t y = rect.Top;
    if (top) {
        drawTitle(y);
        y += 2 * lineHeight;
    }
    int onPage = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        DrawText(printer, rect, rect.Left, y, body[i]);
        y += lineHeight;
        if (++onPage < linesPerPage || i + 1 == body.size())
            continue;
        if (bottom)
            drawTitle(int64_t(rect.Bottom) - lineHeight);
        ++pageNo;
        if (OnNextPage)
            OnNextPage(this, pageNo, totalPages);
        if (platform::Result<> paged = printer.newPage(); !paged) {
            printer.abortDoc();
            return paged;
        }
        onPage = 0;
        y = rect.Top;
        if (top) {
            drawTitle(y);
            y += 2 * lineHeight;
        }
    }
    if (bottom)
        drawTitle(int64_t(rect.Bottom) - lineHeight);
    if (platform::Result<> ended = printer.endDoc(); !ended) {
        printer.abortDoc();
        return ended;
    }
    if (OnEndPrint)
        OnEndPrint(this);
    return {};
}
