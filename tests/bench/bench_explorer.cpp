// The explorer on a folder of 10,000 scripts: opening the folder until the list is painted
// and a row is selected, Refresh, a thousand refresh messages, and a whole start-up of the
// window on that folder. The counters show how many scripts were read for their Description
// cells: only the rows in view should be.
#include "common/DescriptionDlgs.h"
#include "common/QvMessages.h"
#include "common/SettingsFileChoice.h"
#include "explorer/ExplorerForms.h"
#include "explorer/ScriptListModel.h"
#include "platform/IniFile.h"
#include "platform/MessageLayer.h"
#include "tests/bench/BenchMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The number of files written, and the row count that the open benchmark expects the list to
// reach.
constexpr int kScripts = 10000;

struct Folders {
    QTemporaryDir root;
    QString appDir;
    QString big;
    QString empty;
};

Folders &folders()
{
    // Built once, on the first call, by the lambda; every benchmark then shares the same folders
    // and files.
    static Folders *f = [] {
        auto *made = new Folders;
        made->appDir = made->root.path() + "/app/";
        made->big = made->root.path() + "/scripts";
        made->empty = made->root.path() + "/empty";
        QDir().mkpath(made->appDir);
        QDir().mkpath(made->big);
        QDir().mkpath(made->empty);
        for (int i = 0; i < kScripts; ++i) {
            // Five zero-padded digits, script00000 to script09999, so the order of the names is
            // the order of the numbers.
            QFile file(made->big + QStringLiteral("/script%1.qvs").arg(i, 5, 10, QLatin1Char('0')));
            file.open(QIODevice::WriteOnly);
            // Each file differs in its first line, so every Description that is read has its own
            // text.
            file.write("//* Rise and set of body " + QByteArray::number(i) + "\r\nbegin\r\nend\r\n");
        }
        return made;
    }();
    return *f;
}

void writeSettings(const QString &path)
{
    // The form constructed after this call starts on path. The file is truncated, so it only ever
    // holds this one Path.
    QFile file(folders().appDir + "qvsc.ini");
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("[Settings]\r\nPath=" + QFile::encodeName(path) + "\r\n");
}

// Paints the list as the screen does and selects the first row: the folder is usable.
void paintAndSelect(TQVExplorerForm &form)
{
    // grab() renders the viewport offscreen, so the rows in view are painted and their cells are
    // asked for, as on a real screen.
    form.ShellList->viewport()->grab();
    form.selectRow(0);
}

std::unique_ptr<TQVExplorerForm> shownForm(const QString &path)
{
    writeSettings(path);
    auto form = std::make_unique<TQVExplorerForm>(folders().appDir, QStringList{});
    form->DescriptionDlg = new TDescriptionDlg(form.get());
    form->show();
    // Lets the form list its first folder before it is returned.
    QApplication::processEvents();
    return form;
}

void BM_OpenFolderOf10000Scripts(benchmark::State &state)
{
    // Starting on the empty folder means each timed iteration is a switch from an empty list to
    // the 10,000 scripts.
    auto form = shownForm(folders().empty);
    int reads = 0;
    for (auto _ : state) {
        // The counter only grows, so the difference gives the reads of this iteration alone.
        const int before = form->listModel()->descriptionReads();
        form->SetPath(folders().big);
        paintAndSelect(*form);
        reads = form->listModel()->descriptionReads() - before;
        state.PauseTiming();
        // An enabled Run action is taken as the sign that a row was selected.
        if (form->listModel()->count() != kScripts || !form->ActRun->isEnabled())
            state.SkipWithError("the folder was not listed");
        // Going back to the empty folder is untimed, so the next iteration again starts from an
        // empty list.
        form->SetPath(folders().empty);
        state.ResumeTiming();
    }
    state.counters["rows"] = kScripts;
    state.counters["scripts_read"] = reads;
}
BENCHMARK(BM_OpenFolderOf10000Scripts)->Unit(benchmark::kMillisecond);

void BM_RefreshFolderOf10000Scripts(benchmark::State &state)
{
    auto form = shownForm(folders().big);
    // Painted and selected once before the loop, so the timing holds only Refresh and the repaint
    // after it.
    paintAndSelect(*form);
    int reads = 0;
    for (auto _ : state) {
        const int before = form->listModel()->descriptionReads();
        form->ActRefreshExecute();
        form->ShellList->viewport()->grab();
        reads = form->listModel()->descriptionReads() - before;
    }
    if (form->firstSelectedRow() != 0)
        state.SkipWithError("the selection was lost");
    state.counters["scripts_read"] = reads;
}
BENCHMARK(BM_RefreshFolderOf10000Scripts)->Unit(benchmark::kMillisecond);

// A thousand refresh messages through the message layer, in bursts of a hundred as a busy
// sender leaves them: until the last is handled and the list re-read after it.
void BM_ThousandRefreshMessagesOnFolderOf10000Scripts(benchmark::State &state)
{
    auto form = shownForm(folders().big);
    paintAndSelect(*form);
    auto *endpoint = form->findChild<platform::WindowEndpoint *>();
    int received = 0;
    int fills = 0;
    int fillsAfterLast = 0;
    QObject::connect(endpoint, &platform::WindowEndpoint::messageReceived, form.get(), [&](unsigned msg) {
        // Counts only WM_QVREFRESH, but any message resets fillsAfterLast, so that counter holds
        // the fills since the latest message.
        received += msg == qv::WM_QVREFRESH;
        fillsAfterLast = 0;
    });
    QObject::connect(form->listModel(), &explorer::ScriptListModel::filled, form.get(), [&] {
        ++fills;
        ++fillsAfterLast;
    });
    int reReads = 0;
    for (auto _ : state) {
        // The lambdas capture these counters by reference, so they are reset here for each
        // iteration.
        received = fills = fillsAfterLast = 0;
        for (int burst = 0; burst < 10; ++burst) {
            for (int i = 0; i < 100; ++i)
                platform::postMessage(qv::kExplorerFormClass, qv::WM_QVREFRESH, 0, 0);
            // Processing events after each hundred posts delivers the messages in ten bursts
            // instead of one.
            QApplication::processEvents();
        }
        QElapsedTimer limit;
        limit.start();
        // Waits in steps of at most 50 ms until all 1,000 messages arrived and the list was filled
        // at least once after the last one, for up to 600,000 ms, ten minutes.
        while ((received < 1000 || fillsAfterLast == 0) && limit.elapsed() < 600000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (received < 1000 || fillsAfterLast == 0)
            state.SkipWithError("the refreshes were not handled");
        // All fills of the iteration: how many times the list was re-read for the thousand
        // messages.
        reReads = fills;
    }
    state.counters["messages"] = 1000;
    state.counters["re_reads"] = reReads;
}
BENCHMARK(BM_ThousandRefreshMessagesOnFolderOf10000Scripts)->Unit(benchmark::kMillisecond);

void BM_StartUpOnFolderOf10000Scripts(benchmark::State &state)
{
    int reads = 0;
    for (auto _ : state) {
        writeSettings(folders().big);
        // A new form for each iteration, and no event processing before paintAndSelect, so the
        // time runs from construction to the first painted and selected list.
        auto form = std::make_unique<TQVExplorerForm>(folders().appDir, QStringList{});
        form->DescriptionDlg = new TDescriptionDlg(form.get());
        form->show();
        paintAndSelect(*form);
        reads = form->listModel()->descriptionReads();
        state.PauseTiming();
        // Destroying the form is left out of the timing.
        form.reset();
        state.ResumeTiming();
    }
    state.counters["scripts_read"] = reads;
}
BENCHMARK(BM_StartUpOnFolderOf10000Scripts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Fixes the screen width before any benchmark runs. There is no tearDown, because each
    // benchmark destroys its own form.
    return runBenchmarks(argc, argv, [] { common::setPrimaryScreenWidthForTesting(1024); });
}
