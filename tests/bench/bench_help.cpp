// F1 on the built reference: reading the help file through the reader process, the first
// F1 of an editor (a new viewer: read, contents and index filled, first page shown), a
// later F1 on the unchanged file, and a keyword lookup. The viewer reads a file off the
// user-interface thread; each F1 is timed until its page is shown.
#include "editor/ScriptHelp.h"
#include "platform/ChmArchive.h"
#include "platform/HelpViewer.h"
#include "tests/bench/BenchMain.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The programs' folder of the build, beside this benchmark's.
QString programFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
}

QString reference()
{
    return programFolder() + QStringLiteral("reference.chm");
}

// Runs the event loop until the viewer has carried out the command given.
void settle(const ScriptHelp &help)
{
    while (help.viewer()->isReading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_ReadHelpFile(benchmark::State &state)
{
    platform::ChmArchive archive(programFolder() + QString::fromLatin1(platform::kChmReaderProgram));
    for (auto _ : state) {
        if (!archive.open(reference())) {
            state.SkipWithError(qPrintable(archive.errorText()));
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(QFile(reference()).size());
}
BENCHMARK(BM_ReadHelpFile)->Unit(benchmark::kMillisecond);

void BM_FirstF1(benchmark::State &state)
{
    for (auto _ : state) {
        ScriptHelp help(reference());
        help.ShowContents();
        settle(help);
        if (help.viewer()->showsMessage()) {
            state.SkipWithError("the viewer shows a message");
            return;
        }
    }
}
BENCHMARK(BM_FirstF1)->Unit(benchmark::kMillisecond);

void BM_LaterF1(benchmark::State &state)
{
    ScriptHelp help(reference());
    help.ShowContents();
    settle(help);
    for (auto _ : state) {
        help.ShowContents();
        settle(help);
    }
}
BENCHMARK(BM_LaterF1)->Unit(benchmark::kMicrosecond);

void BM_KeywordHelp(benchmark::State &state)
{
    ScriptHelp help(reference());
    help.ShowContents();
    settle(help);
    for (auto _ : state) {
        help.ShowKeywordHelp(QStringLiteral("JDRise"));
        settle(help);
    }
}
BENCHMARK(BM_KeywordHelp)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
