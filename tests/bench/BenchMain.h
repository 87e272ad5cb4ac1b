#pragma once

// The entry of every benchmark program: a QApplication on the offscreen platform and a
// session folder of the program's own, so that windows registered here meet no one else.
#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

inline int runBenchmarks(int argc, char **argv, const std::function<void()> &setUp = {},
                         const std::function<void()> &tearDown = {})
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir runtime(QStringLiteral("/tmp/qvb-XXXXXX"));
    setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    if (setUp)
        setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (tearDown)
        tearDown();
    return 0;
}
