// Test entry: a QApplication on the offscreen platform and a session folder of this
// process's own, so that parallel test processes never see each other's windows.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Short and private: socket paths must stay under 108 bytes.
    QTemporaryDir runtime(QStringLiteral("/tmp/qvt-XXXXXX"));
    setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
