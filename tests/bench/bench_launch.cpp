// The whole editor program started on a 100,000-line script, on an empty script and on no
// file: the time from launch until it goes idle, and the resident memory it holds then. The
// starts take turns; the medians are printed. The script's time is counted above the start
// with no file, its memory above the empty script's, which has an editor window too. The program runs on the platform of the environment
// (offscreen unless QT_QPA_PLATFORM says otherwise, e.g. xcb under xvfb-run). QV_EDITOR names
// another build of the program to start instead of this build's.
#include "tests/bench/BenchMain.h"
#include "tests/bench/BenchScript.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kRuns = 7;
constexpr qint64 kPollNs = 2'000'000;
// Work comes in bursts: polls in a row that each saw the program use CPU. A burst of less
// than this is the caret blinking or another timer of an idle program...
constexpr qint64 kWorkCpuNs = 3'000'000;
// ...and this long without a burst of work is idle.
constexpr qint64 kQuietNs = 600'000'000;
constexpr qint64 kGiveUpNs = 30'000'000'000;

// CPU time of all threads of a process so far.
qint64 cpuNs(qint64 pid)
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}

double residentMB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1000.0;
    return 0;
}

struct Start {
    double seconds = 0;    // launch to idle
    double cpuSeconds = 0; // CPU used by then, which waits for a busy machine's cores leave out
    double residentMB = 0;
};

// Starts the program in a session folder of its own and waits until it is idle.
bool startToIdle(const QString &program, const QStringList &arguments, Start &result)
{
    QTemporaryDir runtime(QStringLiteral("/tmp/qvl-XXXXXX"));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QFileInfo(program).path());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    const qint64 pid = process.processId();
    qint64 lastCpu = 0;
    qint64 burstCpu = 0;    // CPU of the burst going on
    qint64 lastWork = 0;    // end of the last burst of work
    qint64 cpuWhenBusy = 0; // CPU used by then
    bool idle = false;
    while (!idle && clock.nsecsElapsed() < kGiveUpNs && process.state() == QProcess::Running) {
        QThread::usleep(kPollNs / 1000);
        const qint64 cpu = cpuNs(pid);
        const qint64 now = clock.nsecsElapsed();
        if (cpu > lastCpu) {
            burstCpu += cpu - lastCpu;
            if (burstCpu >= kWorkCpuNs) {
                lastWork = now;
                cpuWhenBusy = cpu;
            }
        } else {
            burstCpu = 0;
        }
        lastCpu = cpu;
        idle = now - lastWork >= kQuietNs;
    }
    result.seconds = double(lastWork) / 1e9;
    result.cpuSeconds = double(cpuWhenBusy) / 1e9;
    result.residentMB = residentMB(pid);
    process.kill();
    process.waitForFinished(10000);
    return idle;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_LaunchToIdle(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString built = qEnvironmentVariable("QV_EDITOR", QStringLiteral(QV_BIN_DIR "/qvse"));
    const QString program = folder.filePath(QStringLiteral("qvse"));
    QFile::copy(built, program);
    QFile::setPermissions(program, QFile::permissions(built));
    const QString script = folder.filePath(QStringLiteral("large100000.qvs"));
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    file.write(largeScript(100000));
    file.close();

    const QString emptyScript = folder.filePath(QStringLiteral("empty.qvs"));
    QFile emptyFile(emptyScript);
    emptyFile.open(QIODevice::WriteOnly);
    emptyFile.close();

    struct Series {
        QStringList arguments;
        std::vector<double> seconds, cpuSeconds, residentMB;
    };
    Series none{{}, {}, {}, {}};
    Series empty{{emptyScript}, {}, {}, {}};
    Series loaded{{script}, {}, {}, {}};
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            for (Series *series : {&none, &empty, &loaded}) {
                Start start;
                if (!startToIdle(program, series->arguments, start)) {
                    state.SkipWithError("the program did not go idle");
                    return;
                }
                series->seconds.push_back(start.seconds);
                series->cpuSeconds.push_back(start.cpuSeconds);
                series->residentMB.push_back(start.residentMB);
            }
        }
    }
    state.counters["no_file_s"] = median(none.seconds);
    state.counters["script_s"] = median(loaded.seconds);
    state.counters["script_added_s"] = median(loaded.seconds) - median(none.seconds);
    state.counters["script_added_cpu_s"] = median(loaded.cpuSeconds) - median(none.cpuSeconds);
    state.counters["script_over_empty_s"] = median(loaded.seconds) - median(empty.seconds);
    state.counters["no_file_MB"] = median(none.residentMB);
    state.counters["window_added_MB"] = median(empty.residentMB) - median(none.residentMB);
    state.counters["script_added_MB"] = median(loaded.residentMB) - median(empty.residentMB);
}
BENCHMARK(BM_LaunchToIdle)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
