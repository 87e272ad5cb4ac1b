// Opening a large script in an editor window, typing at its end, jumping to its end, saving
// it, handing it over for a run, and the memory it takes, for 100,000 and 1,000,000 lines.
#include "editor/document/Childwin.h"
#include "editor/frame/EditorForms.h"
#include "editor/run/RunProtocol.h"
#include "tests/bench/BenchMain.h"
#include "tests/bench/BenchScript.h"
#include "widgets/memo/MemoEx.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>

namespace {

// Resident memory of the process in bytes.
double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// Page faults of the process so far that needed no reading from disk.
long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A key as the keyboard gives it, then everything it brought about, painting included.
void pressKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
}

// Whether the reserved word "if" of the script's last line is shown in its own style: the
// end of the script was coloured.
bool endColoured(widgets::MemoEx *memo)
{
    const int line = memo->lineCountEx() - 1;
    const int pos = memo->lineStart(line) + 4;
    return memo->attrAt(pos).Style != memo->plainAttr().Style;
}

struct Workbench {
    QTemporaryDir dir;
    QString app;
    std::map<int, QString> scripts; // line count -> file
    std::unique_ptr<TQVEditorForm> frame;

    Workbench()
    {
        app = dir.path() + "/";
        frame = std::make_unique<TQVEditorForm>(app);
        frame->resize(1024, 768);
        frame->show();
        QApplication::processEvents();
    }

    const QString &script(int lines)
    {
        QString &path = scripts[lines];
        if (path.isEmpty()) {
            path = app + QStringLiteral("large%1.qvs").arg(lines);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(largeScript(lines));
        }
        return path;
    }

    TMDIChild *open(int lines)
    {
        frame->OpenFile(script(lines));
        // Ready for typing: laid out and painted once.
        QApplication::processEvents();
        return frame->ActiveChild();
    }

    static void close(TMDIChild *child)
    {
        child->Memo()->setModifiedEx(false);
        child->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
};

Workbench &workbench()
{
    static Workbench bench;
    return bench;
}

// Runs first, before other benchmarks have grown the heap, so its time is that of the first
// script opened in a fresh editor. Resident memory of the open script beyond that of an empty
// editor window, also as a multiple of the file's size, and the page faults of the open.
void BM_MemoryOfLargeScript(benchmark::State &state)
{
    Workbench &w = workbench();
    const int lines = int(state.range(0));
    const double fileSize = double(QFileInfo(w.script(lines)).size());
    double beyond = 0;
    double faults = 0;
    for (auto _ : state) {
        w.frame->OpenFile(QString());
        QApplication::processEvents();
        TMDIChild *empty = w.frame->ActiveChild();
        malloc_trim(0);
        const double before = residentBytes();
        const long faultsBefore = pageFaults();
        TMDIChild *child = w.open(lines);
        faults = double(pageFaults() - faultsBefore);
        beyond = residentBytes() - before;
        Workbench::close(child);
        Workbench::close(empty);
    }
    state.counters["file_MB"] = fileSize / 1e6;
    state.counters["beyond_empty_MB"] = beyond / 1e6;
    state.counters["times_file_size"] = beyond / fileSize;
    state.counters["page_faults"] = faults;
}
BENCHMARK(BM_MemoryOfLargeScript)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenLargeScript(benchmark::State &state)
{
    Workbench &w = workbench();
    const int lines = int(state.range(0));
    w.script(lines);
    for (auto _ : state) {
        TMDIChild *child = w.open(lines);
        state.PauseTiming();
        benchmark::DoNotOptimize(child->Memo()->lineCountEx());
        Workbench::close(child);
        state.ResumeTiming();
    }
    state.counters["lines"] = lines;
}
BENCHMARK(BM_OpenLargeScript)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenLargeScript)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TypeAtEndOfLargeScript(benchmark::State &state)
{
    Workbench &w = workbench();
    const int lines = int(state.range(0));
    TMDIChild *child = w.open(lines);
    widgets::MemoEx *memo = child->Memo();
    memo->setFocus();
    memo->setCaret(0, memo->lineCountEx() - 1);
    memo->ensureCursorVisible();
    QApplication::processEvents();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(memo, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(memo, &release);
        QApplication::processEvents();
    }
    state.counters["lines"] = lines;
    Workbench::close(child);
}
BENCHMARK(BM_TypeAtEndOfLargeScript)->Arg(100000)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_TypeAtEndOfLargeScript)->Arg(1000000)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The first Ctrl+End after opening, up to idle: the end of the script shown and coloured.
// Resident memory that the jump adds to that of the open script.
void BM_FirstJumpToEnd(benchmark::State &state)
{
    Workbench &w = workbench();
    const int lines = int(state.range(0));
    double added = 0;
    bool shown = true;
    for (auto _ : state) {
        state.PauseTiming();
        TMDIChild *child = w.open(lines);
        widgets::MemoEx *memo = child->Memo();
        memo->setFocus();
        QApplication::processEvents();
        malloc_trim(0);
        const double before = residentBytes();
        state.ResumeTiming();
        pressKey(memo, Qt::Key_End, Qt::ControlModifier);
        state.PauseTiming();
        added = residentBytes() - before;
        shown = shown && memo->caretY() == memo->lineCountEx() - 1 && endColoured(memo);
        Workbench::close(child);
        state.ResumeTiming();
    }
    if (!shown)
        state.SkipWithError("the end is not shown coloured");
    state.counters["lines"] = lines;
    state.counters["jump_added_MB"] = added / 1e6;
}
BENCHMARK(BM_FirstJumpToEnd)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Ctrl+End again after one character typed on the first line (the end coloured before).
void BM_JumpToEndAfterTyping(benchmark::State &state)
{
    Workbench &w = workbench();
    const int lines = int(state.range(0));
    TMDIChild *child = w.open(lines);
    widgets::MemoEx *memo = child->Memo();
    memo->setFocus();
    pressKey(memo, Qt::Key_End, Qt::ControlModifier);
    for (auto _ : state) {
        state.PauseTiming();
        pressKey(memo, Qt::Key_Home, Qt::ControlModifier);
        pressKey(memo, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        state.ResumeTiming();
        pressKey(memo, Qt::Key_End, Qt::ControlModifier);
    }
    if (!endColoured(memo))
        state.SkipWithError("the end is not shown coloured");
    state.counters["lines"] = lines;
    Workbench::close(child);
}
BENCHMARK(BM_JumpToEndAfterTyping)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Ctrl+S on a changed script: the window writes the file and clears its modified mark.
void BM_SaveLargeScript(benchmark::State &state)
{
    Workbench &w = workbench();
    const int lines = int(state.range(0));
    TMDIChild *child = w.open(lines);
    for (auto _ : state) {
        state.PauseTiming();
        child->Memo()->setModifiedEx(true);
        state.ResumeTiming();
        if (!child->Save())
            state.SkipWithError("save failed");
    }
    state.counters["lines"] = lines;
    Workbench::close(child);
}
BENCHMARK(BM_SaveLargeScript)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveLargeScript)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// F9 up to the post: the hand-over text of the script and its file in the temporary folder.
void BM_HandOverLargeScript(benchmark::State &state)
{
    Workbench &w = workbench();
    const int lines = int(state.range(0));
    TMDIChild *child = w.open(lines);
    const QString path = w.app + runprotocol::tempFileName(1);
    for (auto _ : state) {
        const QByteArray text = runprotocol::handOverText(child->EditorID(), child->FileName(), child->FileDir(),
                                                          child->scriptBytes());
        if (!runprotocol::writeHandOverFile(path, text))
            state.SkipWithError("hand-over file not written");
    }
    state.counters["lines"] = lines;
    Workbench::close(child);
}
BENCHMARK(BM_HandOverLargeScript)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, {}, [] { workbench().frame.reset(); });
}
