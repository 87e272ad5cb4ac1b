/*
 * Adapts a QPrinter to the Printer interface: page measures in device pixels, fonts, text
 * measuring and drawing, and the begin, new page, end and abort steps of a print job. A job is
 * live while m_painter exists and is active: beginDoc creates the painter, endDoc and abortDoc end
 * and drop it, and the current font and color are applied to it on begin and on each setFont. A
 * failing step stores its reason in m_error, which beginDoc, newPage and endDoc each clear first.
 * One shared QPrinter and one QtPrinter over it are created on first use and deleted by a post
 * routine when the application goes.
 */
#include "platform/Printer.h"

#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPrinter>
#include <QRawFont>

#include <algorithm>

namespace platform {

// Keeps a reference only: the QPrinter has to outlive this object.
QtPrinter::QtPrinter(QPrinter &printer) : m_printer(printer) {}

QtPrinter::~QtPrinter()
{
    // An object destroyed mid-job aborts the job instead of ending it.
    if (printing())
        abortDoc();
}

int QtPrinter::pixelsPerInchX() const { return m_printer.logicalDpiX(); }
int QtPrinter::pixelsPerInchY() const { return m_printer.logicalDpiY(); }

int QtPrinter::paperWidth() const { return qRound(m_printer.paperRect(QPrinter::DevicePixel).width()); }
int QtPrinter::paperHeight() const { return qRound(m_printer.paperRect(QPrinter::DevicePixel).height()); }

int QtPrinter::physicalOffsetX() const
{
    // The margin the device cannot print on: the page rectangle's edge minus the paper's, so a
    // page left at 118.1 and a paper left at 0 give 118.
    return qRound(m_printer.pageRect(QPrinter::DevicePixel).left()
                  - m_printer.paperRect(QPrinter::DevicePixel).left());
}

int QtPrinter::physicalOffsetY() const
{
    return qRound(m_printer.pageRect(QPrinter::DevicePixel).top()
                  - m_printer.paperRect(QPrinter::DevicePixel).top());
}

int QtPrinter::printableWidth() const { return qRound(m_printer.pageRect(QPrinter::DevicePixel).width()); }
int QtPrinter::printableHeight() const { return qRound(m_printer.pageRect(QPrinter::DevicePixel).height()); }

QFont QtPrinter::deviceFont() const
{
    // A copy, so m_font keeps its pixel size; a 16-pixel font goes to the printer as 12 points.
    QFont font = m_font.font;
    // A size given in screen pixels is a size in points at 96 pixels per inch; the
    // printer keeps the points, not the pixels.
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
    return font;
}

void QtPrinter::setFont(const PrintFont &font)
{
    // Before beginDoc the font is only stored; beginDoc applies it with its color.
    m_font = font;
    if (m_painter) {
        m_painter->setFont(deviceFont());
        m_painter->setPen(m_font.color);
    }
}

TextMetrics QtPrinter::textMetrics() const
{
    // Measured against the printer device so the numbers are in its pixels; a negative leading
    // counts as 0.
    const QFontMetrics metrics(deviceFont(), &m_printer);
    return {metrics.ascent() + metrics.descent(), std::max(0, metrics.leading())};
}

namespace {

const QChar kTab = QLatin1Char('\t');

// Qt lays a TAB out at its tab stops. The printer takes it as any other character: the
// font's own glyph for it (a blank in most faces), one cell wide in a fixed-pitch font.
struct TabGlyph {
    QRawFont font;
    quint32 index = 0;
    qreal advance = 0;
};

TabGlyph tabGlyph(const QFont &font)
{
    TabGlyph tab;
    // When the lookup yields no index or no advance, index and advance stay 0 and a TAB then takes
    // no width.
    tab.font = QRawFont::fromFont(font);
    const QList<quint32> indexes = tab.font.glyphIndexesForString(QString(kTab));
    if (!indexes.isEmpty()) {
        tab.index = indexes.first();
        const QList<QPointF> advances = tab.font.advancesForGlyphIndexes(indexes);
        if (!advances.isEmpty())
            tab.advance = advances.first().x();
    }
    return tab;
}

// Calls run(text, isTab) for each stretch of text without TABs and for each TAB, in order.
template<typename Run>
void forEachRun(const QString &text, Run run)
{
    // "a\t\tb" gives the runs "a", TAB, TAB, "b"; after a TAB at the end start reaches the size,
    // so no empty run follows. Without a TAB, tab becomes the size and the loop ends after one
    // run.
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype tab = text.indexOf(kTab, start);
        if (tab < 0)
            tab = text.size();
        if (tab > start)
            run(text.mid(start, tab - start), false);
        if (tab < text.size())
            run(QString(kTab), true);
        start = tab + 1;
    }
}

} // namespace

int QtPrinter::textWidth(const QString &text) const
{
    // Built for the printer device so widths come out in printer pixels.
    const QFont font(deviceFont(), &m_printer);
    if (!text.contains(kTab))
        return QFontMetrics(font).horizontalAdvance(text);
    // With TABs the floating widths are summed and rounded once, using the same advances textRect
    // steps by, so a measured line and a drawn one agree.
    const QFontMetricsF metrics(font);
    const TabGlyph tab = tabGlyph(font);
    qreal width = 0;
    forEachRun(text, [&](const QString &run, bool isTab) {
        width += isTab ? tab.advance : metrics.horizontalAdvance(run);
    });
    return qRound(width);
}

void QtPrinter::textRect(const QRect &clip, int x, int y, const QString &text)
{
    if (!m_painter)
        return;
    // Set anew on each call; the clip stays on the painter for the drawing that follows.
    m_painter->setClipRect(clip);
    // y is the top of the line: the baseline lies one ascent of the painter's current font below
    // it.
    const qreal baseline = y + m_painter->fontMetrics().ascent();
    if (!text.contains(kTab)) {
        m_painter->drawText(QPointF(x, baseline), text);
        return;
    }
    const QFont font(deviceFont(), &m_printer);
    const QFontMetricsF metrics(font);
    const TabGlyph tab = tabGlyph(font);
    qreal left = x;
    forEachRun(text, [&](const QString &run, bool isTab) {
        if (isTab) {
            // The TAB is drawn as the font's own glyph at the current position, then the position
            // moves by its advance, not to Qt's next tab stop.
            QGlyphRun glyph;
            glyph.setRawFont(tab.font);
            glyph.setGlyphIndexes({tab.index});
            glyph.setPositions({QPointF(0, 0)});
            m_painter->drawGlyphRun(QPointF(left, baseline), glyph);
            left += tab.advance;
        } else {
            m_painter->drawText(QPointF(left, baseline), run);
            left += metrics.horizontalAdvance(run);
        }
    });
}

void QtPrinter::setDocumentName(const QString &name) { m_printer.setDocName(name); }

bool QtPrinter::fail(const QString &text)
{
    // Returns false so that a failing step can end with return fail(...).
    m_error = text;
    return false;
}

bool QtPrinter::beginDoc()
{
    m_error.clear();
    // A second beginDoc during a job fails and leaves the running job as it is.
    if (printing())
        return fail(QStringLiteral("Printing in progress"));
    // The painter stays local until begin succeeds, so a failed start leaves printing() false.
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&m_printer)) {
        const QString path = m_printer.outputFileName();
        if (!path.isEmpty()) {
            // QPrinter keeps the reason to itself; opening the file shows it.
            const bool existed = QFileInfo::exists(path);
            QFile probe(path);
            QString reason = QStringLiteral("The file cannot be written.");
            if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
                reason = probe.errorString();
            else if (!existed)
                probe.remove();
            return fail(fileErrorText(QStringLiteral("write"), path, reason));
        }
        // Neither an output file nor a named printer was chosen to print to.
        if (m_printer.printerName().isEmpty())
            return fail(QStringLiteral("There is no default printer currently selected"));
        return fail(QStringLiteral("Cannot start a print job on printer \"%1\".").arg(m_printer.printerName()));
    }
    m_painter = std::move(painter);
    m_painter->setFont(deviceFont());
    m_painter->setPen(m_font.color);
    return true;
}

bool QtPrinter::newPage()
{
    m_error.clear();
    if (!printing())
        return fail(QStringLiteral("Printer is not currently printing"));
    if (!m_printer.newPage())
        return fail(QStringLiteral("Cannot start a new page on printer \"%1\".").arg(m_printer.printerName()));
    return true;
}

bool QtPrinter::endDoc()
{
    m_error.clear();
    if (!printing())
        return fail(QStringLiteral("Printer is not currently printing"));
    const bool ended = m_painter->end();
    // Dropped even when end fails, so the printer no longer counts as printing and a new job can
    // begin.
    m_painter.reset();
    if (!ended)
        return fail(QStringLiteral("Cannot end the print job on printer \"%1\".").arg(m_printer.printerName()));
    return true;
}

void QtPrinter::abortDoc()
{
    // Sets no error text; outside a job nothing happens.
    if (!printing())
        return;
    m_printer.abort();
    m_painter->end();
    m_painter.reset();
}

// A painter that exists but is not active counts as not printing.
bool QtPrinter::printing() const { return m_painter && m_painter->isActive(); }

QString QtPrinter::errorText() const { return m_error; }

namespace {

QPrinter *g_printer = nullptr;
QtPrinter *g_current = nullptr;

// Printers must go before the application does, not at static destruction.
void releaseCurrentPrinter()
{
    // The QtPrinter refers to the QPrinter, so it is deleted first.
    delete g_current;
    g_current = nullptr;
    delete g_printer;
    g_printer = nullptr;
}

} // namespace

QPrinter &currentQPrinter()
{
    if (!g_printer) {
        g_printer = new QPrinter(QPrinter::HighResolution);
        // Registered when the QPrinter is made; Qt runs post routines while the QCoreApplication
        // is destroyed.
        qAddPostRoutine(releaseCurrentPrinter);
    }
    return *g_printer;
}

Printer &currentPrinter()
{
    // Goes through currentQPrinter, so the shared QPrinter and its cleanup exist before the
    // QtPrinter that uses it.
    if (!g_current)
        g_current = new QtPrinter(currentQPrinter());
    return *g_current;
}

} // namespace platform
