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
