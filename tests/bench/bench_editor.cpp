// Opening a large script in an editor window, and typing at its end.
#include "editor/Childwin.h"
#include "editor/EditorForms.h"
#include "platform/MemoEx.h"
#include "tests/bench/BenchMain.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 100,000 lines of about 40 bytes: some 4 MB of script.
QByteArray largeScript()
{
    QByteArray text;
    text.reserve(4'200'000);
    for (int i = 0; i < 100000; ++i) {
        switch (i % 4) {
        case 0: text += "// line " + QByteArray::number(i) + " of the benchmark script\r\n"; break;
        case 1: text += "begin x := JDRise(JD0, 3, 48.2, 16.4); end;\r\n"; break;
        case 2: text += "    PrintLn('Value: ' + FloatToStr(x * 1.5));\r\n"; break;
        default: text += "    if x > 100 then ShowMessage(\"big\");\r\n"; break;
        }
    }
    return text;
}

struct Workbench {
    QTemporaryDir dir;
    QString app;
    QString script;
    std::unique_ptr<TQVEditorForm> frame;

    Workbench()
    {
        app = dir.path() + "/";
        script = app + "large.qvs";
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        file.write(largeScript());
        file.close();
        frame = std::make_unique<TQVEditorForm>(app);
        frame->resize(1024, 768);
        frame->show();
        QApplication::processEvents();
    }
};

Workbench &workbench()
{
    static Workbench bench;
    return bench;
}

void BM_OpenLargeScript(benchmark::State &state)
{
    Workbench &w = workbench();
    for (auto _ : state) {
        w.frame->OpenFile(w.script);
        // Ready for typing: laid out and painted once.
        QApplication::processEvents();
        state.PauseTiming();
        TMDIChild *child = w.frame->ActiveChild();
        benchmark::DoNotOptimize(child->Memo->lineCountEx());
        child->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["lines"] = 100000;
}
BENCHMARK(BM_OpenLargeScript)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TypeAtEndOfLargeScript(benchmark::State &state)
{
    Workbench &w = workbench();
    w.frame->OpenFile(w.script);
    QApplication::processEvents();
    TMDIChild *child = w.frame->ActiveChild();
    MemoEx *memo = child->Memo;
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
    memo->setModifiedEx(false);
    child->close();
    QApplication::processEvents();
}
BENCHMARK(BM_TypeAtEndOfLargeScript)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, {}, [] { workbench().frame.reset(); });
}
