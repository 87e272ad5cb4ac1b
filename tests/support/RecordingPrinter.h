#pragma once

#include "widgets/print/Printer.h"

#include <QList>
#include <QRect>
#include <QStringList>

#include <functional>
#include <map>

// A printer that records every call, with device figures chosen by the test. Text is
// measured as charWidth per character unless a test installs its own measure.
class RecordingPrinter : public widgets::Printer {
public:
    // Device figures; the defaults are a 600 dpi A4 sheet with a small unprintable edge.
    int dpiX = 600, dpiY = 600;
    int sheetWidth = 4960, sheetHeight = 7016;
    int offsetX = 100, offsetY = 100;
    int areaWidth = 4760, areaHeight = 6816;
    widgets::TextMetrics metrics{40, 10};
    int charWidth = 30;
    std::function<int(const QString &)> measure;

    // The operation ("beginDoc", "newPage", "endDoc") that fails on its failAtCall-th call
    // (from 1), with failText as the reason.
    QString failOperation;
    int failAtCall = 1;
    QString failText = QStringLiteral("The printer refused.");

    struct Drawn {
        int job = 0;  // from 1
        int page = 0; // from 1, within its job
        int x = 0, y = 0;
        QRect clip;
        QString text;
    };

    QStringList calls;         // every call, in order, in a readable form
    QList<Drawn> drawn;        // every text drawn
    QStringList documentNames; // document name of each job begun
    widgets::PrintFont font;   // the font last set
    int jobsEnded = 0;

    // Texts drawn on one page of one job, in drawing order.
    QStringList textsOn(int job, int page) const;
    int pagesOf(int job) const;

    int pixelsPerInchX() const override { return dpiX; }
    int pixelsPerInchY() const override { return dpiY; }
    int paperWidth() const override { return sheetWidth; }
    int paperHeight() const override { return sheetHeight; }
    int physicalOffsetX() const override { return offsetX; }
    int physicalOffsetY() const override { return offsetY; }
    int printableWidth() const override { return areaWidth; }
    int printableHeight() const override { return areaHeight; }

    void setFont(const widgets::PrintFont &font) override;
    widgets::TextMetrics textMetrics() const override { return metrics; }
    int textWidth(const QString &text) const override;
    void textRect(const QRect &clip, int x, int y, const QString &text) override;

    void setDocumentName(const QString &name) override;
    platform::Result<> beginDoc() override;
    platform::Result<> newPage() override;
    platform::Result<> endDoc() override;
    void abortDoc() override;
    bool printing() const override { return m_printing; }

private:
    bool failsNow(const QString &operation);

    QString m_documentName;
    bool m_printing = false;
    int m_job = 0;
    int m_page = 0;
    QList<int> m_pages; // pages of each job begun
    std::map<QString, int> m_counts;
};
