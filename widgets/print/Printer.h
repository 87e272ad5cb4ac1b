#pragma once

#include "platform/Result.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;
class QPrinter;

namespace widgets {

// A font as a printing component holds it: face, size in points, style, and colour.
struct PrintFont {
    QFont font;
    QColor color = Qt::black;
};

struct TextMetrics {
    int height = 0;          // character height (ascent + descent)
    int externalLeading = 0; // space the font asks for between lines
};

// The operations a line printer needs of a printer, in the printer's device pixels.
// Drawing coordinates start at the top-left corner of the printable area.
// beginDoc, newPage and endDoc report a failure with its reason in words a user can act on.
class Printer {
public:
    virtual ~Printer() = default;

    // Device capabilities.
    virtual int pixelsPerInchX() const = 0;
    virtual int pixelsPerInchY() const = 0;
    virtual int paperWidth() const = 0; // whole sheet
    virtual int paperHeight() const = 0;
    virtual int physicalOffsetX() const = 0; // paper edge to printable area
    virtual int physicalOffsetY() const = 0;
    virtual int printableWidth() const = 0;
    virtual int printableHeight() const = 0;

    // The drawing surface's font, and text measured and drawn in it.
    virtual void setFont(const PrintFont &font) = 0;
    virtual TextMetrics textMetrics() const = 0;
    virtual int textWidth(const QString &text) const = 0;
    // Draws text with the top-left corner of its first character cell at (x, y), clipped
    // to clip. The text is drawn unchanged: a TAB is not expanded to a tab stop, and a form
    // feed or soft hyphen does not vanish; each control or format character is drawn, and
    // measured by textWidth, as the font's glyph for it, like any other character.
    virtual void textRect(const QRect &clip, int x, int y, const QString &text) = 0;

    // The job.
    virtual void setDocumentName(const QString &name) = 0;
    virtual platform::Result<> beginDoc() = 0; // starts a job with page 1 open
    virtual platform::Result<> newPage() = 0;  // ends the open page, opens the next
    virtual platform::Result<> endDoc() = 0;   // ends the open page and the job
    virtual void abortDoc() = 0;               // abandons an open job so that the next can start
    virtual bool printing() const = 0;
};

// Printer over a QPrinter; the QPrinter's settings (printer, paper, output file, resolution)
// are the caller's. Points keep their size at the printer's resolution. A job for a system
// printer is drawn into a spool file and handed to CUPS by endDoc, which reports the
// printer's own reason when the job is not accepted (Qt's engine drops it).
class QtPrinter final : public Printer {
public:
    explicit QtPrinter(QPrinter &printer);
    ~QtPrinter() override;

    int pixelsPerInchX() const override;
    int pixelsPerInchY() const override;
    int paperWidth() const override;
    int paperHeight() const override;
    int physicalOffsetX() const override;
    int physicalOffsetY() const override;
    int printableWidth() const override;
    int printableHeight() const override;

    void setFont(const PrintFont &font) override;
    TextMetrics textMetrics() const override;
    int textWidth(const QString &text) const override;
    void textRect(const QRect &clip, int x, int y, const QString &text) override;

    void setDocumentName(const QString &name) override;
    platform::Result<> beginDoc() override;
    platform::Result<> newPage() override;
    platform::Result<> endDoc() override;
    void abortDoc() override;
    bool printing() const override;

    QPrinter &qprinter() { return m_printer; }

private:
    QFont deviceFont() const;
    platform::Result<> spoolForCups();
    void endSpooling();
    platform::Result<> handOverToCups();

    QPrinter &m_printer;
    QString m_spoolFile; // the job's file while a system printer's job is drawn
    std::unique_ptr<QPainter> m_painter;
    PrintFont m_font;
};

// The program's current printer: the one last chosen in a print dialog (the system's
// default at first), kept until the application ends.
QPrinter &currentQPrinter();
Printer &currentPrinter();

} // namespace widgets
