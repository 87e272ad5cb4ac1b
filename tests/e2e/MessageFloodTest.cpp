// Floods of messages from other programs: a box whose event loop handles the next message
// does not open another of its kind inside it, and the editor keeps its windows.
#include "WorkbenchFixture.h"

#include "platform/Cp1252.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

namespace {

const QString kLimitMessage = QStringLiteral("The maximal number of editor windows was reached.");
constexpr int kFloodWaitMs = 120000;

// Posts a load-file request for each path from a thread of its own, as another program
// does, while the test's thread runs the editor.
class LoadFilePoster {
public:
    explicit LoadFilePoster(const QStringList &paths)
        : m_thread([this, paths] {
            for (const QString &path : paths) {
                const quint16 atom = platform::globalAddAtom(platform::cp1252::fromUnicode(path));
                if (atom == 0 || !platform::postMessage(qv::kEditorFormClass, qv::WM_QVLOADFILE, atom, 0))
                    ++failures;
            }
            done = true;
        })
    {
    }
    ~LoadFilePoster() { m_thread.join(); }

    std::atomic<int> failures{0};
    std::atomic<bool> done{false};

private:
    std::thread m_thread;
};

QStringList floodPaths(const QString &folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << folder + QStringLiteral("%1.qvs").arg(i);
    return paths;
}

} // namespace

class MessageFloodTest : public WorkbenchFixture {
protected:
    // Counts the boxes open at once; the outermost one stays open until done holds, as a
    // box the user has not closed yet.
    void keepFirstBoxOpenUntil(const std::function<bool()> &done)
    {
        dialogs.whileBoxShown = [this, done](const QString &) {
            ++m_open;
            deepest = std::max(deepest, m_open);
            if (m_open == 1) {
                EXPECT_TRUE(QTest::qWaitFor(done, kFloodWaitMs));
            }
            --m_open;
        };
    }

    int deepest = 0;

private:
    int m_open = 0;
};

TEST_F(MessageFloodTest, LoadFileFloodPastTheWindowLimitShowsOneBoxAndKeepsTheWindows)
{
    TQVEditorForm &f = start();
    f.RefreshTimer()->stop();
    for (int i = 0; i < TQVEditorForm::kMaxEditorWindows; ++i) {
        if (i % 2 == 0)
            ASSERT_TRUE(f.OpenFile(writeFile(QStringLiteral("s%1.qvs").arg(i), "saved\r\n")));
        else
            f.ActionList().ActFileNew->trigger();
        modify(active(), "unsaved " + QByteArray::number(i) + "\r\n");
    }
    std::map<TMDIChild *, QByteArray> texts;
    for (TMDIChild *child : windows())
        texts[child] = child->scriptBytes();
    ASSERT_EQ(texts.size(), size_t(TQVEditorForm::kMaxEditorWindows));

    const QStringList paths = floodPaths(app + "flood/", 3000);
    {
        LoadFilePoster poster(paths);
        keepFirstBoxOpenUntil([&] { return poster.done && atomTableEmpty(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return poster.done && atomTableEmpty(); }, kFloodWaitMs));
        EXPECT_EQ(poster.failures, 0);
    }
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(dialogs.messages, QStringList{kLimitMessage});
    ASSERT_EQ(windows().size(), TQVEditorForm::kMaxEditorWindows);
    for (TMDIChild *child : windows()) {
        ASSERT_EQ(texts.count(child), 1u);
        EXPECT_EQ(child->scriptBytes(), texts[child]);
        EXPECT_TRUE(child->Memo()->isModifiedEx());
    }
    // Each request was handled to its end, the first one's once its box closed: it heads
    // the recent files, above the last one.
    EXPECT_EQ(f.LastUsedFiles().mid(0, 2), QStringList({paths.first(), paths.last()}));
    EXPECT_EQ(f.InitialDir(), app + "flood/");

    // With the box closed, the next request past the limit shows it again.
    const quint16 atom = platform::globalAddAtom(platform::cp1252::fromUnicode(app + "late.qvs"));
    ASSERT_TRUE(platform::postMessage(qv::kEditorFormClass, qv::WM_QVLOADFILE, atom, 0));
    ASSERT_TRUE(waitForAtomGone(atom));
    EXPECT_EQ(dialogs.messages, QStringList(2, kLimitMessage));
}

TEST_F(MessageFloodTest, ReportsDuringTheLimitBoxAreHandledWithoutASecondBox)
{
    FakePeerWindow main(qv::kMainFormClass, tempDir());
    ASSERT_TRUE(main.registered);
    TQVEditorForm &f = start();
    f.RefreshTimer()->stop();
    ASSERT_TRUE(f.OpenFile(writeFile("s.qvs", "a\r\nb\r\nc\r\n")));
    TMDIChild *script = active();
    f.ActionList().ActRunScript2->trigger();
    ASSERT_TRUE(f.OpenFile(writeFile("t.qvs", "x\r\n")));
    f.ActionList().ActRunScript2->trigger();
    ASSERT_TRUE(main.waitForMessages(2));
    closeWindow(active());
    while (windows().size() < TQVEditorForm::kMaxEditorWindows)
        f.ActionList().ActFileNew->trigger();
    dialogs.messages.clear();

    QStringList paneInsideBox;
    QStringList messagesInsideBox;
    TMDIChild *activeInsideBox = nullptr;
    bool shown = false;
    dialogs.whileBoxShown = [&](const QString &) {
        if (shown)
            return;
        shown = true;
        // A report for an open window brings it forward; one for the closed script meets the
        // limit again and adds only its pane line.
        deliverReport(report(1, 2, "Inside"));
        activeInsideBox = active();
        deliverReport(report(2, 1, "Closed"));
        paneInsideBox = paneLines();
        messagesInsideBox = dialogs.messages;
    };
    const quint16 atom = platform::globalAddAtom(platform::cp1252::fromUnicode(app + "more.qvs"));
    ASSERT_TRUE(platform::postMessage(qv::kEditorFormClass, qv::WM_QVLOADFILE, atom, 0));
    ASSERT_TRUE(waitForAtomGone(atom));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paneInsideBox.isEmpty(); }, kPeerWaitMs));

    EXPECT_EQ(paneInsideBox, QStringList({"[s.qvs] Line 2: Inside", "[t.qvs] Line 1: Closed"}));
    EXPECT_EQ(messagesInsideBox, QStringList{kLimitMessage});
    EXPECT_EQ(activeInsideBox, script);
    EXPECT_EQ(script->Memo()->caretY(), 1);
    EXPECT_EQ(dialogs.messages, QStringList{kLimitMessage});
    EXPECT_EQ(windows().size(), TQVEditorForm::kMaxEditorWindows);
}

TEST_F(MessageFloodTest, LoadFailuresDuringTheirErrorBoxShowNoSecondBoxAndLeaveNoWindow)
{
    // A file that exists but cannot be read, whoever runs the test: reading it fails at once.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    QFile probe(unreadable);
    char byte;
    if (!QFileInfo(unreadable).isFile() || !probe.open(QIODevice::ReadOnly | QIODevice::Unbuffered)
        || probe.read(&byte, 1) >= 0)
        GTEST_SKIP() << "no file here that exists and cannot be read";
    probe.close();

    TQVEditorForm &f = start();
    f.RefreshTimer()->stop();
    {
        LoadFilePoster poster(QStringList(300, unreadable));
        keepFirstBoxOpenUntil([&] { return poster.done && atomTableEmpty(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return poster.done && atomTableEmpty(); }, kFloodWaitMs));
        EXPECT_EQ(poster.failures, 0);
    }
    EXPECT_EQ(deepest, 1);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(unreadable)) << dialogs.errors[0].toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows().isEmpty(); }, kPeerWaitMs));
    EXPECT_TRUE(f.LastUsedFiles().isEmpty());
}

// The real editor on a program folder of its own, flooded by another process.
class EditorProcessFloodTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        app = m_root.path() + "/";
        ASSERT_TRUE(installProgram("qvse", app));
    }

    void TearDown() override
    {
        m_editor.kill();
        m_editor.waitForFinished(5000);
    }

    QString app;
    QProcess m_editor;

private:
    QTemporaryDir m_root;
};

TEST_F(EditorProcessFloodTest, ThousandsOfLoadFileRequestsPastTheLimitLeaveTheEditorRunning)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    m_editor.setProcessEnvironment(env);
    m_editor.setWorkingDirectory(app);
    m_editor.setStandardInputFile(QProcess::nullDevice());
    m_editor.setStandardOutputFile(QProcess::nullDevice());
    m_editor.start(app + "qvse", {});
    ASSERT_TRUE(m_editor.waitForStarted(kPeerWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([] { return platform::findWindow(qv::kEditorFormClass); }, kPeerWaitMs));

    // 16 windows, then a box for the first request past the limit, then thousands more,
    // each of which the real box's event loop handles.
    int failures = 0;
    for (const QString &path : floodPaths(app + "flood/", 3000)) {
        const quint16 atom = platform::globalAddAtom(platform::cp1252::fromUnicode(path));
        if (atom == 0 || !platform::postMessage(qv::kEditorFormClass, qv::WM_QVLOADFILE, atom, 0))
            ++failures;
    }
    EXPECT_EQ(failures, 0);
    const auto handled = [] {
        QFile atoms(platform::sessionDir().value() + QStringLiteral("/atoms"));
        return atoms.open(QIODevice::ReadOnly) && atoms.readAll().trimmed().isEmpty();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return handled() || m_editor.state() != QProcess::Running; }, kFloodWaitMs));
    EXPECT_TRUE(handled());
    EXPECT_EQ(m_editor.state(), QProcess::Running)
        << "exit status " << m_editor.exitStatus() << ", code " << m_editor.exitCode();
    EXPECT_TRUE(platform::findWindow(qv::kEditorFormClass));
}
