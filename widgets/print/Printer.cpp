#include "widgets/print/Printer.h"

#include "platform/ErrorText.h"
#include "widgets/print/PrintDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPrinter>
#include <QRawFont>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <algorithm>

namespace widgets {

QtPrinter::QtPrinter(QPrinter &printer)
    : m_printer(printer)
{
}

QtPrinter::~QtPrinter()
{
    if (printing())
        abortDoc();
}

int QtPrinter::pixelsPerInchX() const
{
    return m_printer.logicalDpiX();
}
int QtPrinter::pixelsPerInchY() const
{
    return m_printer.logicalDpiY();
}

int QtPrinter::paperWidth() const
{
    return qRound(m_printer.paperRect(QPrinter::DevicePixel).width());
}
int QtPrinter::paperHeight() const
{
    return qRound(m_printer.paperRect(QPrinter::DevicePixel).height());
}

int QtPrinter::physicalOffsetX() const
{
    return qRound(m_printer.pageRect(QPrinter::DevicePixel).left() - m_printer.paperRect(QPrinter::DevicePixel).left());
}

int QtPrinter::physicalOffsetY() const
{
    return qRound(m_printer.pageRect(QPrinter::DevicePixel).top() - m_printer.paperRect(QPrinter::DevicePixel).top());
}

int QtPrinter::printableWidth() const
{
    return qRound(m_printer.pageRect(QPrinter::DevicePixel).width());
}
int QtPrinter::printableHeight() const
{
    return qRound(m_printer.pageRect(QPrinter::DevicePixel).height());
}

QFont QtPrinter::deviceFont() const
{
    QFont font = m_font.font;
    // A size given in screen pixels is a size in points at 96 pixels per inch; the
    // printer keeps the points, not the pixels.
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
    return font;
}

void QtPrinter::setFont(const PrintFont &font)
{
    m_font = font;
    if (m_painter) {
        m_painter->setFont(deviceFont());
        m_painter->setPen(m_font.color);
    }
}

TextMetrics QtPrinter::textMetrics() const
{
    const QFontMetrics metrics(deviceFont(), &m_printer);
    return {metrics.ascent() + metrics.descent(), std::max(0, metrics.leading())};
}

namespace {

// Qt's layout gives some characters a treatment of its own: a TAB goes to its tab stop, a
// form feed or a soft hyphen shows as nothing. The printer takes every character alike:
// control and format characters are drawn as the font's glyph for them (its box where it
// has none), one cell wide in a fixed-pitch font, like any other character.
bool ownGlyph(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

struct OwnGlyphs {
    QList<quint32> indexes;
    QList<QPointF> advances;
    qreal width = 0;
};

OwnGlyphs ownGlyphs(const QRawFont &font, QStringView text)
{
    OwnGlyphs glyphs;
    glyphs.indexes = font.glyphIndexesForString(text.toString());
    glyphs.advances = font.advancesForGlyphIndexes(glyphs.indexes);
    for (const QPointF &advance : glyphs.advances)
        glyphs.width += advance.x();
    return glyphs;
}

// Calls run(piece, own) for each stretch of text laid out by Qt and each stretch of
// characters drawn as their own glyphs, in order.
template <typename Run>
void forEachRun(QStringView text, Run run)
{
    qsizetype start = 0;
    while (start < text.size()) {
        const bool own = ownGlyph(text[start]);
        qsizetype end = start + 1;
        while (end < text.size() && ownGlyph(text[end]) == own)
            ++end;
        run(text.mid(start, end - start), own);
        start = end;
    }
}

bool hasOwnGlyph(QStringView text)
{
    return std::any_of(text.begin(), text.end(), ownGlyph);
}

} // namespace

int QtPrinter::textWidth(const QString &text) const
{
    const QFont font(deviceFont(), &m_printer);
    if (!hasOwnGlyph(text))
        return QFontMetrics(font).horizontalAdvance(text);
    const QFontMetricsF metrics(font);
    const QRawFont raw = QRawFont::fromFont(font);
    qreal width = 0;
    forEachRun(text, [&](QStringView run, bool own) {
        width += own ? ownGlyphs(raw, run).width : metrics.horizontalAdvance(run.toString());
    });
    return qRound(width);
}

void QtPrinter::textRect(const QRect &clip, int x, int y, const QString &text)
{
    if (!m_painter)
        return;
    m_painter->setClipRect(clip);
    const qreal baseline = y + m_painter->fontMetrics().ascent();
    if (!hasOwnGlyph(text)) {
        m_painter->drawText(QPointF(x, baseline), text);
        return;
    }
    const QFont font(deviceFont(), &m_printer);
    const QFontMetricsF metrics(font);
    const QRawFont raw = QRawFont::fromFont(font);
    qreal left = x;
    forEachRun(text, [&](QStringView run, bool own) {
        if (!own) {
            m_painter->drawText(QPointF(left, baseline), run.toString());
            left += metrics.horizontalAdvance(run.toString());
            return;
        }
        const OwnGlyphs glyphs = ownGlyphs(raw, run);
        QList<QPointF> positions;
        qreal at = 0;
        for (const QPointF &advance : glyphs.advances) {
            positions << QPointF(at, 0);
            at += advance.x();
        }
        QGlyphRun glyphRun;
        glyphRun.setRawFont(raw);
        glyphRun.setGlyphIndexes(glyphs.indexes);
        glyphRun.setPositions(positions);
        m_painter->drawGlyphRun(QPointF(left, baseline), glyphRun);
        left += glyphs.width;
    });
}

void QtPrinter::setDocumentName(const QString &name)
{
    m_printer.setDocName(name);
}

platform::Result<> QtPrinter::beginDoc()
{
    if (printing())
        return platform::fail(QStringLiteral("Printing in progress"));
    if (platform::Result<> spooling = spoolForCups(); !spooling)
        return spooling;
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&m_printer)) {
        endSpooling();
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
            return platform::fail(platform::fileErrorText(QStringLiteral("write"), path, reason));
        }
        if (m_printer.printerName().isEmpty())
            return platform::fail(QStringLiteral("There is no default printer currently selected"));
        return platform::fail(
            QStringLiteral("Cannot start a print job on printer \"%1\".").arg(m_printer.printerName()));
    }
    m_painter = std::move(painter);
    m_painter->setFont(deviceFont());
    m_painter->setPen(m_font.color);
    return {};
}

// Qt's CUPS engine draws a job into a file of its own and hands it over without looking
// at the answer. Given a file to draw into, it only draws, and the job is handed over here.
platform::Result<> QtPrinter::spoolForCups()
{
    if (m_printer.outputFormat() != QPrinter::NativeFormat || !m_printer.outputFileName().isEmpty()
        || m_printer.printerName().isEmpty())
        return {};
    // No ".pdf" at the end: QPrinter would take that name as a switch to its PDF engine.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/qv-print-XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        return platform::fail(
            platform::fileErrorText(QStringLiteral("create"), file.fileTemplate(), file.errorString()));
    m_spoolFile = file.fileName();
    m_printer.setOutputFileName(m_spoolFile);
    return {};
}

void QtPrinter::endSpooling()
{
    if (m_spoolFile.isEmpty())
        return;
    m_printer.setOutputFileName(QString());
    QFile::remove(m_spoolFile);
    m_spoolFile.clear();
}

// Hands the spooled job to its queue with the options Qt's engine would give it.
platform::Result<> QtPrinter::handOverToCups()
{
    cups_option_t *options = nullptr;
    int count = 0;
    const auto add = [&](const char *name, const QByteArray &value) {
        count = cupsAddOption(name, value.constData(), count, &options);
    };
    const QPageLayout layout = m_printer.pageLayout();
    add("media", layout.pageSize().key().toUtf8());
    if (m_printer.copyCount() > 1) {
        add("copies", QByteArray::number(m_printer.copyCount()));
        if (m_printer.collateCopies())
            add("Collate", "True");
    }
    const bool portrait = layout.orientation() == QPageLayout::Portrait;
    switch (m_printer.duplex()) {
    case QPrinter::DuplexNone: add("sides", "one-sided"); break;
    case QPrinter::DuplexAuto: add("sides", portrait ? "two-sided-long-edge" : "two-sided-short-edge"); break;
    case QPrinter::DuplexLongSide: add("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: add("sides", "two-sided-short-edge"); break;
    }
    if (!portrait)
        add("landscape", "");
    const QStringList extra = cupsOptions(m_printer);
    for (qsizetype i = 0; i + 1 < extra.size(); i += 2)
        add(extra[i].toUtf8().constData(), extra[i + 1].toUtf8());

    // A printer name may carry an instance ("queue/instance"); the queue takes the job.
    const QString queue = m_printer.printerName().section(u'/', 0, 0);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(),
                                   QFile::encodeName(m_spoolFile).constData(), m_printer.docName().toUtf8().constData(),
                                   count, options);
    cupsFreeOptions(count, options);
    if (job > 0)
        return {};
    QString reason = QString::fromUtf8(cupsLastErrorString());
    if (reason.isEmpty())
        reason = QString::fromUtf8(ippErrorString(cupsLastError()));
    return platform::fail(QStringLiteral("Cannot print on printer \"%1\". %2").arg(queue, reason));
}

platform::Result<> QtPrinter::newPage()
{
    if (!printing())
        return platform::fail(QStringLiteral("Printer is not currently printing"));
    if (!m_printer.newPage())
        return platform::fail(
            QStringLiteral("Cannot start a new page on printer \"%1\".").arg(m_printer.printerName()));
    return {};
}

platform::Result<> QtPrinter::endDoc()
{
    if (!printing())
        return platform::fail(QStringLiteral("Printer is not currently printing"));
    const bool ended = m_painter->end();
    m_painter.reset();
    platform::Result<> handedOver;
    if (ended && !m_spoolFile.isEmpty())
        handedOver = handOverToCups();
    endSpooling();
    if (!ended)
        return platform::fail(
            QStringLiteral("Cannot end the print job on printer \"%1\".").arg(m_printer.printerName()));
    return handedOver;
}

void QtPrinter::abortDoc()
{
    if (!printing())
        return;
    m_printer.abort();
    m_painter->end();
    m_painter.reset();
    endSpooling();
}

bool QtPrinter::printing() const
{
    return m_painter && m_painter->isActive();
}

namespace {

QPrinter *g_printer = nullptr;
QtPrinter *g_current = nullptr;

// Printers must go before the application does, not at static destruction.
void releaseCurrentPrinter()
{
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
        qAddPostRoutine(releaseCurrentPrinter);
    }
    return *g_printer;
}

Printer &currentPrinter()
{
    if (!g_current)
        g_current = new QtPrinter(currentQPrinter());
    return *g_current;
}

} // namespace widgets
