// Start-up and exit of the editor with a settings file whose lists claim a huge Count.
#include "editor/frame/EditorForms.h"
#include "tests/bench/BenchMain.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kCount = 1000000;

// Both lists with Count 1,000,000 and three File keys each.
void writeSettings(const QString &path)
{
    QByteArray ini;
    for (const char *section : {"LastOpenedFiles", "LastUsedFiles"}) {
        ini += QByteArray("[") + section + "]\r\nCount=" + QByteArray::number(kCount) + "\r\n";
        ini += "File0=/x/first.qvs\r\nFile500000=/x/middle.qvs\r\nFile999999=/x/last.qvs\r\n";
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(ini);
}

// Creating the frame, which reads the settings, and reopening the files listed.
void BM_StartWithHugeStoredCount(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString app = dir.path() + "/";
    writeSettings(app + "qvse.ini");
    for (auto _ : state) {
        auto frame = std::make_unique<TQVEditorForm>(app);
        frame->ReopenLastOpenedFiles();
        benchmark::DoNotOptimize(frame->LastUsedFiles().size());
        state.PauseTiming();
        frame.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = 2.0 * kCount;
}
BENCHMARK(BM_StartWithHugeStoredCount)->Unit(benchmark::kMillisecond)->Iterations(5);

// Exit writes the 1,000,000 recent files back.
void BM_ExitWithHugeRecentList(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString app = dir.path() + "/";
    for (auto _ : state) {
        state.PauseTiming();
        writeSettings(app + "qvse.ini");
        auto frame = std::make_unique<TQVEditorForm>(app);
        frame->show();
        QApplication::processEvents();
        state.ResumeTiming();
        frame->close();
        state.PauseTiming();
        frame.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = kCount;
}
BENCHMARK(BM_ExitWithHugeRecentList)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
