// Text that the table cannot hold is refused wherever it comes in, and each refusal beeps
// once: in the edit control (typed, composed, pasted, dropped, the X selection's paste on a
// middle click) and in the single-line fields.
#include "support/MemoExProbe.h"
#include "widgets/Beep.h"
#include "widgets/Cp1252Validator.h"
#include "widgets/memo/MemoEx.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A key whose text is the whole string, as a keyboard or an input method hands over a
// character outside the basic plane: one event with both halves.
void typeKey(QWidget *widget, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

class RefusedTextBeep : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgets::setBeepForTesting([this] { ++beeps; });
        memo.resize(500, 120);
        memo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
        memo.setFocus();
    }

    void TearDown() override { widgets::setBeepForTesting({}); }

    void commit(const QString &text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(&memo, &event);
    }

    // A drag across the control and a drop at the end of its text.
    void drop(const QString &text)
    {
        QMimeData mime;
        mime.setText(text);
        const QPoint at(memo.viewport()->width() - 5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo.viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo.viewport(), &move);
        QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo.viewport(), &dropEvent);
    }

    int beeps = 0;
    widgets::MemoEx memo;
};

} // namespace

TEST_F(RefusedTextBeep, EachRefusalInTheEditControlBeepsOnce)
{
    const struct {
        const char *name;
        std::function<void()> enter;
    } refused[] = {
        {"typed outside the basic plane", [&] { typeKey(&memo, u("😀")); }},
        {"typed", [&] { typeKey(&memo, u("✓")); }},
        {"composed", [&] { commit(u("日")); }},
        {"pasted",
         [&] {
             QApplication::clipboard()->setText(u("a✓"));
             memo.pasteEx();
         }},
        {"Scintilla's paste command",
         [&] {
             QApplication::clipboard()->setText(u("a😀"));
             MemoExProbe::scintilla(memo).SendScintilla(MemoExProbe::Sci::SCI_PASTE);
         }},
        {"dropped", [&] { drop(u("a✓")); }},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        memo.setTextBytes("ab");
        memo.setCaret(2, 0);
        beeps = 0;
        c.enter();
        EXPECT_EQ(memo.textBytes(), QByteArray("ab"));
        EXPECT_EQ(beeps, 1);
    }

    // What the table holds goes in without a sound, by every road.
    memo.setTextBytes("");
    beeps = 0;
    typeKey(&memo, u("é"));
    typeKey(&memo, u("€"));
    commit(u("–"));
    QApplication::clipboard()->setText(u("Ÿ"));
    memo.pasteEx();
    MemoExProbe::scintilla(memo).SendScintilla(MemoExProbe::Sci::SCI_PASTE);
    drop(u("™"));
    EXPECT_EQ(memo.textBytes(), QByteArray("\xe9\x80\x96\x9f\x9f\x99"));
    EXPECT_EQ(beeps, 0);
}

TEST_F(RefusedTextBeep, AFieldRefusingTextBeepsOnce)
{
    QLineEdit edit;
    widgets::acceptCp1252Only(&edit);
    QComboBox combo;
    combo.setEditable(true);
    widgets::acceptCp1252Only(&combo);
    for (QWidget *field : {static_cast<QWidget *>(&edit), static_cast<QWidget *>(combo.lineEdit())}) {
        auto *line = qobject_cast<QLineEdit *>(field);
        ASSERT_NE(line, nullptr);
        line->setText(QStringLiteral("ab"));
        beeps = 0;
        typeKey(line, u("😀"));
        EXPECT_EQ(beeps, 1);
        QApplication::clipboard()->setText(u("a✓"));
        line->paste();
        EXPECT_EQ(beeps, 2);
        EXPECT_EQ(line->text(), QStringLiteral("ab"));
        typeKey(line, u("€"));
        EXPECT_EQ(line->text(), u("ab€"));
        EXPECT_EQ(beeps, 2);
    }
}

// The offscreen platform has no X selection: the case runs again in a copy of this program
// on an X server of its own (Xvfb), where a middle click pastes the selection.
TEST_F(RefusedTextBeep, AMiddleClickPasteOfTheXSelectionBeepsWhenRefused)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        ASSERT_TRUE(QApplication::clipboard()->supportsSelection());
        const QPoint end(memo.viewport()->width() - 5, 5);
        memo.setTextBytes("ab");
        QApplication::clipboard()->setText(u("a😀"), QClipboard::Selection);
        QTest::mouseClick(memo.viewport(), Qt::MiddleButton, Qt::NoModifier, end);
        EXPECT_EQ(memo.textBytes(), QByteArray("ab"));
        EXPECT_EQ(beeps, 1);
        QApplication::clipboard()->setText(u("é€"), QClipboard::Selection);
        QTest::mouseClick(memo.viewport(), Qt::MiddleButton, Qt::NoModifier, end);
        EXPECT_EQ(memo.textBytes(), QByteArray("ab\xe9\x80"));
        EXPECT_EQ(beeps, 1);
        return;
    }
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QProcess server;
    // The server picks a free display and writes its number to standard output.
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("800x600x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.canReadLine() || server.state() == QProcess::NotRunning; }, 30000));
    const QByteArray display = server.readLine().trimmed();
    ASSERT_FALSE(display.isEmpty()) << server.readAllStandardError().toStdString();

    QProcess copy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display));
    // The X platform's own libraries (D-Bus) keep memory to the end; the leak checker of a
    // sanitizer build would count it against the case.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    copy.setProcessEnvironment(env);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    copy.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=%1.%2")
                    .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    const bool finished = copy.waitForFinished(60000);
    const QByteArray output = copy.readAll();
    EXPECT_TRUE(finished && copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    if (copy.state() != QProcess::NotRunning) {
        copy.kill();
        copy.waitForFinished(5000);
    }
    server.terminate();
    if (!server.waitForFinished(10000)) {
        server.kill();
        server.waitForFinished(5000);
    }
}
