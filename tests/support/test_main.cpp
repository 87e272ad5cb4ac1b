// Test entry: a QApplication on the offscreen platform in a process sealed from the machine,
// with a session folder of its own, so that parallel test processes never see each other's
// windows.
#include "support/MachineSeal.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A test that reached a stub asked the machine for a browser, a mail program or a printer.
class NoStubCalled : public ::testing::Environment {
public:
    void TearDown() override
    {
        const QStringList calls = MachineSeal::stubCalls();
        EXPECT_TRUE(calls.isEmpty()) << "programs of the machine were started: "
                                     << calls.join(QStringLiteral("; ")).toStdString();
    }
};

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// Read at start-up, so they hold however the test is started; ctest's ENVIRONMENT property
// would keep only the first of several variables given to gtest_discover_tests.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=1";
}
extern "C" const char *__lsan_default_options()
{
    return "suppressions=" QV_LSAN_SUPPRESSIONS;
}
extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1";
}
#endif

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    MachineSeal seal;
    ::testing::AddGlobalTestEnvironment(new NoStubCalled);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
