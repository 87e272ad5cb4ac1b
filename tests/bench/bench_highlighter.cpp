// Lines per second of the syntax highlighter's line function on typical script text, and
// the time for one line of 100,000 characters.
#include "editor/colouring/SyntaxHighlighter.h"
#include "tests/bench/BenchMain.h"
#include "widgets/memo/MemoExLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <vector>

using widgets::TLineAttr;

namespace {

// Twenty lines mixing comments, keywords, numbers, a hex literal and strings, one of them holding
// "//". They are built once as a function-local static and shared by the per-line and
// whole-document benchmarks.
const std::vector<QByteArray> &typicalScript()
{
    static const std::vector<QByteArray> lines = {
        "//* Rise and set of the Moon for the next month",
        "var",
        "  i, n: Integer;",
        "  JD, Lat, Lon: Double;",
        "begin",
        "  TextClear;",
        "  Lat := GeoLatitude; Lon := GeoLongitude;",
        "  JD := JDNow - frac(JDNow) + 0.5; // start at noon",
        "  for i := 0 to 29 do",
        "  begin",
        "    if JDRise(JD + i, 2, Lat, Lon) > 0 then",
        "      PrintLn(JDToDateTimeStr(JDRise(JD + i, 2, Lat, Lon)) + \" rise\")",
        "    else",
        "      PrintLn(\"no rise // on this day\");",
        "    n := n + round(3.5e-3 * i) mod 7;",
        "  end;",
        "  while (n > 0) and not (n = 12) do n := n - 1;",
        "  repeat n := n + 1 until n >= 10;",
        "  SetTextColor($0000FF); Print(Format(\"%d\", [n]));",
        "end.",
    };
    return lines;
}

void BM_TypicalLines(benchmark::State &state)
{
    const auto &lines = typicalScript();
    const TSyntaxStyles styles;
    // 256 entries hold only while every typical line is shorter than 256 characters, since each
    // pass clears and passes line.size() + 1 entries.
    std::vector<TLineAttr> attrs(256);
    size_t next = 0;
    for (auto _ : state) {
        const QByteArray &line = lines[next];
        next = next + 1 == lines.size() ? 0 : next + 1;
        // Resets the line's entries and one past its end, so each call starts from defaults rather
        // than from the previous line's attributes.
        std::fill_n(attrs.begin(), line.size() + 1, TLineAttr{});
        MemoGetLineAttr(line, styles, attrs.data());
        benchmark::DoNotOptimize(attrs.data());
    }
    state.SetItemsProcessed(state.iterations());
    // kIsRate divides the iteration count by the elapsed time, giving lines per second.
    state.counters["lines/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TypicalLines);

void BM_LongLine(benchmark::State &state, QByteArray line)
{
    const TSyntaxStyles styles;
    // One entry per character plus one, the same size rule as above; the entries are not cleared
    // between iterations.
    std::vector<TLineAttr> attrs(size_t(line.size()) + 1);
    for (auto _ : state) {
        MemoGetLineAttr(line, styles, attrs.data());
        benchmark::DoNotOptimize(attrs.data());
    }
    state.SetBytesProcessed(state.iterations() * line.size());
}

QByteArray repeatedTo(const QByteArray &piece, qsizetype length)
{
    // Repeats enough copies and cuts to length: "do" for 100,000 takes 50,001 copies, 100,002
    // characters, trimmed to 100,000.
    return piece.repeated(length / piece.size() + 1).left(length);
}

BENCHMARK_CAPTURE(BM_LongLine, script_100k, repeatedTo("x := begin + 3.5e-3 * \"s\" mod y; ", 100000));
BENCHMARK_CAPTURE(BM_LongLine, doubled_words_100k, repeatedTo("do", 100000));
BENCHMARK_CAPTURE(BM_LongLine, blocked_words_100k, repeatedTo("xdo", 100000));
BENCHMARK_CAPTURE(BM_LongLine, signs_and_dots_100k, repeatedTo("+-.1e", 100000));

// A whole document of typical script coloured through the edit control's lexer, as if
// every line were shown once.
void BM_ColouriseDocument(benchmark::State &state)
{
    const auto &lines = typicalScript();
    QByteArray text;
    for (int i = 0; i < state.range(0); ++i)
        text += lines[size_t(i) % lines.size()] + "\r\n";
    QsciScintilla sci;
    // Code page 0 makes Scintilla treat the bytes as single-byte text rather than UTF-8.
    sci.SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, 0);
    // Parented to sci, which deletes it when the function returns.
    auto *lexer = new widgets::MemoExLexer(&sci);
    const TSyntaxStyles styles;
    lexer->setGetLineAttr(
        [&styles](QByteArrayView line, int, TLineAttr *attrs) { MemoGetLineAttr(line, styles, attrs); });
    sci.setLexer(lexer);
    sci.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, (uintptr_t)text.size(), text.constData());
    for (auto _ : state) {
        lexer->recolourAll();
        // Lines number from zero, so 0 to range(0) - 1 covers every written line.
        lexer->colourLines(0, int(state.range(0)) - 1);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["lines/s"] = benchmark::Counter(double(state.iterations() * state.range(0)),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ColouriseDocument)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
