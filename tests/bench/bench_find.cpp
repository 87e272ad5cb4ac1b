// Find and replace over a 4 MB script: a find that scans the whole text, and replace all
// of 10,000 occurrences without prompting, on a gap buffer and on the editor's edit control;
// and replace all in a shown, highlighted edit control, up to idle, in 4 MB and 32 MB.
#include "editor/colouring/SyntaxHighlighter.h"
#include "editor/document/ScriptFile.h"
#include "editor/search/ChildSearchText.h"
#include "editor/search/FindTxt.h"
#include "editor/search/ScriptSearch.h"
#include "editor/search/SearchReplaceDlgs.h"
#include "tests/bench/BenchMain.h"
#include "tests/editor/MemoryText.h"
#include "widgets/memo/MemoEx.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kTextSize = 4 * 1024 * 1024;
constexpr int kOccurrences = 10000;

// About 4 MB (or size) of script lines; every so many lines one holds the word "target".
QByteArray scriptText(int occurrences, qsizetype size = kTextSize)
{
    const QByteArray plain = "    x := Sin(y) + 12.5 * Cos(z); // comment on the line\r\n";
    const QByteArray marked = "    x := target(y) + 12.5 * Cos(z); // comment\r\n";
    const qsizetype lines = size / plain.size();
    const qsizetype every = occurrences > 0 ? lines / occurrences : lines + 1;
    QByteArray text;
    text.reserve(size + plain.size());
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

// The editor window's edit control, seen through the window's own adapter.
class MemoText : public ChildSearchText {
public:
    explicit MemoText(const QByteArray &text)
        : ChildSearchText(m_memo)
    {
        m_memo.setTextBytes(text);
    }

private:
    widgets::MemoEx m_memo;
};

// "target" becomes "goal" everywhere, as whole words, without prompting.
void setReplaceAll(TSearchReplaceDlg &dialog)
{
    dialog.ReplaceText = QStringLiteral("target");
    dialog.Replacement = QStringLiteral("goal");
    dialog.ReplaceAll = true;
    dialog.PromptOnReplace = false;
    dialog.WholeWords = true;
    dialog.CaseSensitive = false;
}

template <class Text>
void BM_ReplaceAllWithoutPrompt(benchmark::State &state)
{
    const QByteArray original = scriptText(kOccurrences);
    TSearchReplaceDlg dialog;
    setReplaceAll(dialog);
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
BENCHMARK_TEMPLATE(BM_ReplaceAllWithoutPrompt, MemoText)->Unit(benchmark::kMillisecond)->Iterations(3);

// The edit control shown and coloured as in an editor window: replace all, then everything
// it brought about up to idle, the shown lines painted in their colours.
void BM_ReplaceAllInShownEditor(benchmark::State &state)
{
    const QByteArray original = scriptText(kOccurrences, state.range(0) << 20);
    TSearchReplaceDlg dialog;
    setReplaceAll(dialog);
    const TSyntaxStyles styles;
    for (auto _ : state) {
        state.PauseTiming();
        auto memo = std::make_unique<widgets::MemoEx>();
        memo->setGetLineAttr(
            [&styles](QByteArrayView line, int, widgets::TLineAttr *attrs) { MemoGetLineAttr(line, styles, attrs); });
        memo->setTextBytes(original);
        memo->resize(1000, 700);
        memo->show();
        QElapsedTimer shown;
        shown.start();
        while (!memo->windowHandle()->isExposed() && shown.elapsed() < 5000)
            QApplication::processEvents();
        QApplication::processEvents();
        ChildSearchText text(*memo);
        ScriptSearch search(text, dialog);
        state.ResumeTiming();

        search.DoReplace();
        QApplication::processEvents();

        state.PauseTiming();
        if (memo->textView().count("goal") != kOccurrences)
            state.SkipWithError("not every occurrence replaced");
        memo.reset();
        state.ResumeTiming();
    }
    state.counters["replacements"] = kOccurrences;
    state.counters["text_MB"] = double(original.size()) / 1e6;
}
BENCHMARK(BM_ReplaceAllInShownEditor)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
