// Find and replace over a 4 MB script: a find that scans the whole text, and replace all
// of 10,000 occurrences without prompting, on a gap buffer and on the editor's edit control.
#include "editor/ChildSearchText.h"
#include "editor/FindTxt.h"
#include "editor/ScriptSearch.h"
#include "editor/ScriptFile.h"
#include "editor/SearchReplaceDlgs.h"
#include "platform/MemoEx.h"
#include "tests/editor/MemoryText.h"
#include "tests/bench/BenchMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>

#include <benchmark/benchmark.h>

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

// The editor window's edit control, seen through the window's own adapter.
class MemoText : public ChildSearchText {
public:
    explicit MemoText(const QByteArray &text) : ChildSearchText(m_memo) { m_memo.setTextBytes(text); }

private:
    MemoEx m_memo;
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
BENCHMARK_TEMPLATE(BM_ReplaceAllWithoutPrompt, MemoText)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
