// Find and replace over a 4 MB script: a find that scans the whole text, and replace all
// of 10,000 occurrences without prompting, on a gap buffer and on the real edit control.
#include "editor/FindTxt.h"
#include "editor/ScriptSearch.h"
#include "editor/SearchReplaceDlgs.h"
#include "tests/editor/MemoryText.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr qsizetype kTextSize = 4 * 1024 * 1024;
constexpr int kOccurrences = 10000;

// About 4 MB of script lines; every so many lines one holds the word "target".
QByteArray scriptText(int occurrences)
{
    const QByteArray plain = "    x := Sin(y) + 12.5 * Cos(z); // comment on the line\r\n";
    const QByteArray marked = "    x := target(y) + 12.5 * Cos(z); // comment\r\n";
    const qsizetype lines = kTextSize / plain.size();
    const qsizetype every = occurrences > 0 ? lines / occurrences : lines + 1;
    QByteArray text;
    text.reserve(kTextSize + plain.size());
    int placed = 0;
    for (qsizetype i = 0; i < lines; ++i) {
        if (placed < occurrences && i % every == every - 1) {
            text += marked;
            ++placed;
        } else {
            text += plain;
        }
    }
    return text;
}

void BM_FindScansWholeText(benchmark::State &state)
{
    const bool caseSensitive = state.range(0);
    const QByteArray text = scriptText(0);
    for (auto _ : state) {
        const qsizetype p = FindTextPosition(text, "target", 1, caseSensitive, true);
        benchmark::DoNotOptimize(p);
        if (p != -1)
            state.SkipWithError("found what is not there");
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.SetLabel(caseSensitive ? "case sensitive" : "ignoring case");
}
BENCHMARK(BM_FindScansWholeText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The edit control the editor window wraps, in 8-bit mode with CR LF line ends.
class ScintillaText : public SearchableText {
public:
    explicit ScintillaText(const QByteArray &text)
    {
        m_edit.setUtf8(false);
        m_edit.setEolMode(QsciScintilla::EolWindows);
        m_edit.SendScintilla(QsciScintilla::SCI_SETTEXT, text.constData());
    }
    QByteArray text() const override
    {
        const long n = m_edit.SendScintilla(QsciScintilla::SCI_GETLENGTH);
        QByteArray out(n + 1, Qt::Uninitialized);
        m_edit.SendScintilla(QsciScintilla::SCI_GETTEXT, n + 1, out.data());
        out.chop(1);
        return out;
    }
    QByteArray selectedText() const override
    {
        const long start = m_edit.SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
        const long end = m_edit.SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
        QByteArray out(end - start + 1, Qt::Uninitialized);
        m_edit.SendScintilla(QsciScintilla::SCI_GETSELTEXT, 0UL, out.data());
        out.chop(1);
        return out;
    }
    qsizetype selStart() const override
    {
        return m_edit.SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART) + 1;
    }
    qsizetype selLength() const override
    {
        return m_edit.SendScintilla(QsciScintilla::SCI_GETSELECTIONEND)
            - m_edit.SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
    }
    void setSelection(qsizetype start, qsizetype length) override
    {
        m_edit.SendScintilla(QsciScintilla::SCI_SETSEL, start - 1, start - 1 + length);
        m_edit.SendScintilla(QsciScintilla::SCI_SCROLLCARET);
    }
    void replaceSelection(const QByteArray &t) override
    {
        const long start = m_edit.SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
        m_edit.SendScintilla(QsciScintilla::SCI_REPLACESEL, 0UL, t.constData());
        m_edit.SendScintilla(QsciScintilla::SCI_SETSEL, start, start + t.size());
    }
    void beginUndoGroup() override { m_edit.SendScintilla(QsciScintilla::SCI_BEGINUNDOACTION); }
    void endUndoGroup() override { m_edit.SendScintilla(QsciScintilla::SCI_ENDUNDOACTION); }
    // QScintilla turns each text change notice into an accessibility event whose offset
    // it counts from the start of the text: quadratic over a replace all. Hold the notices
    // back for the run; a window would raise its status update once afterwards.
    void beginBulkEdit() override
    {
        if (m_bulk) {
            m_mask = m_edit.SendScintilla(QsciScintilla::SCI_GETMODEVENTMASK);
            m_edit.SendScintilla(QsciScintilla::SCI_SETMODEVENTMASK, 0L);
        }
    }
    void endBulkEdit() override
    {
        if (m_bulk)
            m_edit.SendScintilla(QsciScintilla::SCI_SETMODEVENTMASK, m_mask);
    }

    bool m_bulk = true;

private:
    mutable QsciScintilla m_edit;
    long m_mask = 0;
};

// The edit control with every change notice, as it comes.
class ScintillaTextNoticeEach : public ScintillaText {
public:
    explicit ScintillaTextNoticeEach(const QByteArray &text) : ScintillaText(text) { m_bulk = false; }
};

template <class Text>
void BM_ReplaceAllWithoutPrompt(benchmark::State &state)
{
    const QByteArray original = scriptText(kOccurrences);
    TSearchReplaceDlg dialog;
    dialog.ReplaceText = QStringLiteral("target");
    dialog.Replacement = QStringLiteral("goal");
    dialog.ReplaceAll = true;
    dialog.PromptOnReplace = false;
    dialog.WholeWords = true;
    dialog.CaseSensitive = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto text = std::make_unique<Text>(original);
        ScriptSearch search(*text, dialog);
        state.ResumeTiming();

        search.DoReplace();

        state.PauseTiming();
        if (text->text().count("goal") != kOccurrences)
            state.SkipWithError("not every occurrence replaced");
        text.reset();
        state.ResumeTiming();
    }
    state.counters["replacements"] = kOccurrences;
}
BENCHMARK_TEMPLATE(BM_ReplaceAllWithoutPrompt, MemoryText)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(BM_ReplaceAllWithoutPrompt, ScintillaText)->Unit(benchmark::kMillisecond)->Iterations(3);
// Slow on purpose (minutes): shows what holding the notices back saves. Run it with
// --benchmark_filter=NoticeEach.
BENCHMARK_TEMPLATE(BM_ReplaceAllWithoutPrompt, ScintillaTextNoticeEach)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
