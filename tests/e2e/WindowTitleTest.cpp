// What a window manager shows of the editor: the real program on an X server of its own
// (Xvfb), its windows' titles read back from _NET_WM_NAME.
#include "support/TestPaths.h"

#include "common/QvMessages.h"
#include "platform/MessageLayer.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

// Bound for every wait on the X server, the editor and the tools.
constexpr int kWaitMs = 30000;

// A mapped top-level window; geometry is in absolute screen coordinates.
struct XWindow {
    QString title; // _NET_WM_NAME
    QRect geometry;
};

class WindowTitleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without any one of the three tools the test is skipped rather than failed.
        for (const char *tool : {"Xvfb", "xwininfo", "xprop"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        }
        ASSERT_TRUE(m_root.isValid());
        app = m_root.path() + "/";
        ASSERT_TRUE(installProgram("qvse", app));

        // The server picks a free display and writes its number to standard output.
        m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp"});
        ASSERT_TRUE(m_server.waitForStarted(kWaitMs));
        // Waits for the display number line or for the server's exit; after an exit readLine gives
        // nothing and the next check fails showing the server's errors.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.canReadLine() || m_server.state() == QProcess::NotRunning; },
                                    kWaitMs));
        const QByteArray number = m_server.readLine().trimmed();
        ASSERT_FALSE(number.isEmpty()) << m_server.readAllStandardError().toStdString();
        // -displayfd writes only the number, so ":" is added to form the DISPLAY value, for
        // example ":5".
        display = ":" + QString::fromLatin1(number);
    }

    void TearDown() override
    {
        // The editor is killed before the server it is connected to.
        for (QProcess *p : {&m_editor, &m_server}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    void startEditor(const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // xcb makes the editor a real client of the Xvfb server instead of drawing offscreen.
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display);
        m_editor.setProcessEnvironment(env);
        m_editor.start(app + "qvse", arguments);
        ASSERT_TRUE(m_editor.waitForStarted(kWaitMs));
    }

    QString run(const QString &program, const QStringList &arguments) const
    {
        QProcess p;
        // Every tool call is pointed at the test's server; a call that times out gives an empty
        // string, so no window is found.
        p.start(program, QStringList{"-display", display} + arguments);
        if (!p.waitForFinished(kWaitMs))
            return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The windows on the screen (mapped children of the root window) that carry a title.
    QList<XWindow> shownWindows() const
    {
        // In the output of xwininfo -children each child of the root window sits on an indented
        // line starting with its hex id.
        static const QRegularExpression idLine(QStringLiteral("^\\s+(0x[0-9a-f]+) "),
                                               QRegularExpression::MultilineOption);
        static const QRegularExpression name(QStringLiteral("_NET_WM_NAME\\(UTF8_STRING\\) = \"(.*)\""));
        static const QRegularExpression field(
            QStringLiteral("(Absolute upper-left X|Absolute upper-left Y|Width|Height|Map State):\\s+(\\S+)"));
        QList<XWindow> windows;
        const QString tree = run("xwininfo", {"-root", "-children"});
        for (auto it = idLine.globalMatch(tree); it.hasNext();) {
            const QString id = it.next().captured(1);
            const QString info = run("xwininfo", {"-id", id});
            QHash<QString, QString> values;
            for (auto f = field.globalMatch(info); f.hasNext();) {
                const auto m = f.next();
                values.insert(m.captured(1), m.captured(2));
            }
            // Unmapped windows are not on the screen and are skipped.
            if (values.value("Map State") != "IsViewable")
                continue;
            // Windows without _NET_WM_NAME, such as helper windows, are skipped too.
            const auto title = name.match(run("xprop", {"-id", id, "_NET_WM_NAME"}));
            if (!title.hasMatch())
                continue;
            windows << XWindow{title.captured(1), QRect(values.value("Absolute upper-left X").toInt(),
                                                        values.value("Absolute upper-left Y").toInt(),
                                                        values.value("Width").toInt(), values.value("Height").toInt())};
        }
        return windows;
    }

    // Waits until a shown window's title begins with prefix; returns it.
    std::optional<XWindow> waitForWindow(const QString &prefix) const
    {
        std::optional<XWindow> found;
        (void)QTest::qWaitFor(
            [&] {
                // Scans the whole list, so the last window matching prefix wins; the poll repeats
                // until one is found or kWaitMs passes, and then gives nullopt.
                for (const XWindow &w : shownWindows()) {
                    if (w.title.startsWith(prefix))
                        found = w;
                }
                return found.has_value();
            },
            kWaitMs);
        return found;
    }

    QString app;
    QString display;

private:
    QTemporaryDir m_root;
    QProcess m_server;
    QProcess m_editor;
};

TEST_F(WindowTitleTest, FrameTitleCarriesNoSuffix)
{
    // The script's text matters little; the file only has to exist so the editor opens it under
    // its name.
    QFile script(app + "a.qvs");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("x\r\n");
    script.close();
    startEditor({app + "a.qvs"});

    // The frame's title starts with kEditorTitle, possibly followed by the name of its window.
    const auto frame = waitForWindow(qv::kEditorTitle);
    ASSERT_TRUE(frame.has_value());
    // The window of a.qvs is maximised inside the frame, which names it.
    const auto named = waitForWindow(qv::kEditorTitle + " - [");
    ASSERT_TRUE(named.has_value());
    // Exactly the program's title and the bracketed file name, with nothing after it.
    EXPECT_EQ(named->title.toStdString(), (qv::kEditorTitle + " - [a.qvs]").toStdString());
}

} // namespace

TEST_F(WindowTitleTest, WindowLimitMessageStandsOnTheMiddleOfTheScreen)
{
    startEditor({});
    const std::optional<XWindow> frame = waitForWindow(qv::kEditorTitle);
    ASSERT_TRUE(frame.has_value());
    // Messages posted before the editor's class is registered would find no window, so the posts
    // wait for it.
    ASSERT_TRUE(QTest::qWaitFor([] { return platform::findWindow(qv::kEditorFormClass); }, kWaitMs));
    // Sixteen paths that do not exist give sixteen windows; the seventeenth is refused.
    for (int i = 0; i <= 16; ++i) {
        // Seventeen paths, n0 to n16, one atom for each, posted as load requests.
        const quint16 atom = platform::globalAddAtom(QFile::encodeName(app + QStringLiteral("n%1.qvs").arg(i)));
        ASSERT_NE(atom, 0);
        ASSERT_TRUE(platform::postMessage(qv::kEditorFormClass, qv::WM_QVLOADFILE, atom, 0));
    }
    std::optional<XWindow> box;
    (void)QTest::qWaitFor(
        [&] {
            // The box shares the frame's title, so it is told apart by being narrower than the
            // screen and by a geometry that differs from the frame's.
            for (const XWindow &w : shownWindows()) {
                // The frame bears the same title until the first window opens.
                if (w.title == qv::kEditorTitle && w.geometry.width() < 1366 && w.geometry != frame->geometry)
                    box = w;
            }
            return box.has_value();
        },
        kWaitMs);
    ASSERT_TRUE(box.has_value());
    // The box carries the program's title alone, on the middle of the 1366 by 768 screen.
    const QPoint centre = box->geometry.center();
    // 683 and 384 are half of 1366 and 768; one pixel is allowed for QRect::center's rounding.
    EXPECT_LE(std::abs(centre.x() - 683), 1) << box->geometry.x() << "," << box->geometry.y();
    EXPECT_LE(std::abs(centre.y() - 384), 1) << box->geometry.x() << "," << box->geometry.y();
}
