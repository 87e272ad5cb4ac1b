/*
 * Implements a fake printer for tests: each call is appended to calls as readable text, each drawn
 * text is stored with the job and page current when it was drawn, and beginDoc, newPage or endDoc
 * can be made to fail on a chosen call. Jobs and pages count from 1. beginDoc opens a job on page
 * 1, newPage raises the last job's page count, and endDoc and abortDoc clear the printing flag.
 * newPage must follow a beginDoc, since it writes to the last entry of m_pages.
 */
#include "RecordingPrinter.h"

QStringList RecordingPrinter::textsOn(int job, int page) const
{
    QStringList texts;
    for (const Drawn &d : drawn)
        if (d.job == job && d.page == page)
            texts << d.text;
    return texts;
}

int RecordingPrinter::pagesOf(int job) const
{
    // Job 2 reads m_pages[1]; job 0, a negative job or one never begun gives 0 pages.
    return job >= 1 && job <= m_pages.size() ? m_pages[job - 1] : 0;
}

void RecordingPrinter::setFont(const widgets::PrintFont &f)
{
    font = f;
    calls << QStringLiteral("setFont %1 %2").arg(f.font.family()).arg(f.font.pointSizeF());
}

int RecordingPrinter::textWidth(const QString &text) const
{
    // A test's measure takes over; otherwise "abc" with charWidth 30 measures 90.
    return measure ? measure(text) : charWidth * int(text.size());
}

void RecordingPrinter::textRect(const QRect &clip, int x, int y, const QString &text)
{
    // The clip is logged as left, top, right, bottom, so a clip at 10,20 of 100 by 50 shows as
    // [10,20,110,70].
    calls << QStringLiteral("textRect %1,%2 [%3,%4,%5,%6] %7")
                 .arg(x)
                 .arg(y)
                 .arg(clip.left())
                 .arg(clip.top())
                 .arg(clip.left() + clip.width())
                 .arg(clip.top() + clip.height())
                 .arg(text);
    // Text drawn before any beginDoc is stored under job 0.
    drawn << Drawn{m_job, m_page, x, y, clip, text};
}

void RecordingPrinter::setDocumentName(const QString &name)
{
    m_documentName = name;
    calls << QStringLiteral("setDocumentName ") + name;
}

bool RecordingPrinter::failsNow(const QString &operation)
{
    // Only failOperation is counted, and it fails on exactly its failAtCall-th call: with
    // failAtCall 2, the first newPage succeeds, the second fails and later ones succeed again.
    if (operation != failOperation || ++m_counts[operation] != failAtCall)
        return false;
    calls << operation + QStringLiteral(" failed");
    return true;
}

platform::Result<> RecordingPrinter::beginDoc()
{
    // A refused beginDoc does not count towards failAtCall.
    if (m_printing) {
        calls << QStringLiteral("beginDoc refused");
        return platform::fail(QStringLiteral("Printing in progress"));
    }
    // A failed beginDoc leaves the job and page counters and documentNames unchanged.
    if (failsNow(QStringLiteral("beginDoc")))
        return platform::fail(failText);
    calls << QStringLiteral("beginDoc");
    m_printing = true;
    ++m_job;
    m_page = 1;
    m_pages << 1;
    documentNames << m_documentName;
    return {};
}

platform::Result<> RecordingPrinter::newPage()
{
    if (failsNow(QStringLiteral("newPage")))
        return platform::fail(failText);
    calls << QStringLiteral("newPage");
    ++m_page;
    m_pages.last() = m_page;
    return {};
}

platform::Result<> RecordingPrinter::endDoc()
{
    // The flag is cleared before the failure check, so a failed endDoc still ends the job, while
    // jobsEnded counts only endDoc calls that succeed.
    m_printing = false;
    if (failsNow(QStringLiteral("endDoc")))
        return platform::fail(failText);
    calls << QStringLiteral("endDoc");
    ++jobsEnded;
    return {};
}

void RecordingPrinter::abortDoc()
{
    calls << QStringLiteral("abortDoc");
    m_printing = false;
}
