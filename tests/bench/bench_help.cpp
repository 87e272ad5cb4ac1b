// F1 on the built reference: reading the help file through the reader process, the first
// F1 of an editor (a new viewer: read, contents and index filled, first page shown), a
// later F1 on the unchanged file, and a keyword lookup. The viewer reads a file off the
// user-interface thread; each F1 is timed until its page is shown.
#include "editor/help/ScriptHelp.h"
#include "help/archive/ChmArchive.h"
#include "help/viewer/HelpViewer.h"
#include "tests/bench/BenchMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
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
    help::ChmArchive archive(programFolder() + QString::fromLatin1(help::kChmReaderProgram));
    for (auto _ : state) {
        if (const platform::Result<> opened = archive.open(reference()); !opened) {
            state.SkipWithError(qPrintable(opened.error()));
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

// A help file with an index and contents of 130,000 entries each (about 14 MB each), handed
// over by a reader of the benchmark's own. Besides the time of the first F1: the longest
// time the user-interface thread went without handling an event meanwhile.
void BM_LargeIndexF1(benchmark::State &state)
{
    QTemporaryDir dir;
    QByteArray items;
    for (int i = 0; i < 130000; ++i) {
        const QByteArray n = QByteArray::number(i);
        items += "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Keyword number " + n
               + " of the index\"><param name=\"Local\" value=\"page" + n + ".html\"></OBJECT>\n";
    }
    const QByteArray sitemap = "<HTML><BODY><UL>\n" + items + "</UL></BODY></HTML>\n";
    auto le = [](quint32 v, int size) {
        QByteArray b;
        for (int i = 0; i < size; ++i)
            b += char((v >> (8 * i)) & 0xFF);
        return b;
    };
    QByteArray output = "QVCHMRD1";
    for (const char *path : {"/big.hhc", "/big.hhk"})
        output += "F" + le(quint32(qstrlen(path)), 2) + path + le(quint32(sitemap.size()), 4) + sitemap;
    output += "F" + le(11, 2) + "/page0.html" + le(4, 4) + "page";
    output += "E" + le(3, 4);
    QFile out(dir.filePath(QStringLiteral("output")));
    QFile reader(dir.filePath(QStringLiteral("reader")));
    QFile chm(dir.filePath(QStringLiteral("big.chm")));
    if (!out.open(QIODevice::WriteOnly) || out.write(output) != output.size() || !reader.open(QIODevice::WriteOnly)
        || !chm.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the files");
        return;
    }
    out.close();
    reader.write("#!/bin/sh\nexec cat '" + QFile::encodeName(out.fileName()) + "'\n");
    reader.close();
    reader.setPermissions(reader.permissions() | QFileDevice::ExeOwner);
    chm.write("ITSF");
    chm.close();

    qint64 longestPause = 0;
    for (auto _ : state) {
        help::HelpViewer viewer(reader.fileName());
        QElapsedTimer sinceTick;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longestPause = std::max(longestPause, sinceTick.restart()); });
        ticker.start(1);
        sinceTick.start();
        viewer.displayIndex(chm.fileName());
        while (viewer.isReading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        longestPause = std::max(longestPause, sinceTick.elapsed());
        if (viewer.indexList()->count() != 130000) {
            state.SkipWithError("the index was not read");
            return;
        }
    }
    state.counters["ui_pause_ms"] = static_cast<double>(longestPause);
    state.counters["bytes"] = static_cast<double>(output.size());
}
BENCHMARK(BM_LargeIndexF1)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
