#include "platform/Printer.h"

#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace platform {

QtPrinter::QtPrinter(QPrinter &printer) : m_printer(printer) {}

QtPrinter::~QtPrinter()
{
    if (printing())
        abortDoc();
}

int QtPrinter::pixelsPerInchX() const { return m_printer.logicalDpiX(); }
int QtPrinter::pixelsPerInchY() const { return m_printer.logicalDpiY(); }

int QtPrinter::paperWidth() const { return qRound(m_printer.paperRect(QPrinter::DevicePixel).width()); }
int QtPrinter::paperHeight() const { return qRound(m_printer.paperRect(QPrinter::DevicePixel).height()); }

int QtPrinter::physicalOffsetX() const
{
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

int QtPrinter::textWidth(const QString &text) const
{
    return QFontMetrics(deviceFont(), &m_printer).horizontalAdvance(text);
}

void QtPrinter::textRect(const QRect &clip, int x, int y, const QString &text)
{
    if (!m_painter)
        return;
    m_painter->setClipRect(clip);
    m_painter->drawText(QPointF(x, y + m_painter->fontMetrics().ascent()), text);
}

void QtPrinter::setDocumentName(const QString &name) { m_printer.setDocName(name); }

bool QtPrinter::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool QtPrinter::beginDoc()
{
    m_error.clear();
    if (printing())
        return fail(QStringLiteral("Printing in progress"));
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
    m_painter.reset();
    if (!ended)
        return fail(QStringLiteral("Cannot end the print job on printer \"%1\".").arg(m_printer.printerName()));
    return true;
}

void QtPrinter::abortDoc()
{
    if (!printing())
        return;
    m_printer.abort();
    m_painter->end();
    m_painter.reset();
}

bool QtPrinter::printing() const { return m_painter && m_painter->isActive(); }

QString QtPrinter::errorText() const { return m_error; }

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

} // namespace platform
