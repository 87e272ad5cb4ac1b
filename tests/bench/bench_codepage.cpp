// Windows-1252 text in a large script: typing and pasting characters of 0x80 to 0x9F at
// its end, and painting a screen full of them.
#include "editor/document/Childwin.h"
#include "editor/frame/EditorForms.h"
#include "tests/bench/BenchMain.h"
#include "widgets/memo/MemoEx.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 100,000 lines of about 45 bytes, each with table characters between 0x80 and 0x9F.
QByteArray largeScript()
{
    QByteArray text;
    // At most 45 bytes for each of 100,000 lines is 4.5 MB, so this one reservation holds the
    // whole text and the appends never grow the buffer.
    text.reserve(4'600'000);
    for (int i = 0; i < 100000; ++i)
        text += "// \x80 " + QByteArray::number(i) + " \x96 \x93quoted\x94 \x8a\x9a\x9f \x85 \x99 costs \x80\r\n";
    return text;
}

// One editor window with the script open, its caret on the last line and the focus in the memo.
// All four benchmarks work on it in turn.
struct Workbench {
    QTemporaryDir dir;
    QString app;
    QString script;
    std::unique_ptr<TQVEditorForm> frame;
    widgets::MemoEx *memo = nullptr;

    Workbench()
    {
        app = dir.path() + "/";
        script = app + "large.qvs";
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        file.write(largeScript());
        file.close();
        frame = std::make_unique<TQVEditorForm>(app);
        frame->resize(1024, 768);
        frame->show();
        QApplication::processEvents();
        frame->OpenFile(script);
        QApplication::processEvents();
        memo = frame->ActiveChild()->Memo();
        memo->setFocus();
        // Column 0 of the last line: every typed and pasted character goes in near the end of the
        // 100,000 lines.
        memo->setCaret(0, memo->lineCountEx() - 1);
        memo->ensureCursorVisible();
        QApplication::processEvents();
    }
};

Workbench &workbench()
{
    // Built on the first call, inside the first benchmark once QApplication exists, and then kept:
    // each benchmark finds the text that the earlier ones typed and pasted.
    static Workbench bench;
    return bench;
}

void typeKey(widgets::MemoEx *memo, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(memo, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(memo, &release);
    // sendEvent handles the press and release at once; processing the queue afterwards brings the
    // repaint they caused into the timing.
    QApplication::processEvents();
}

void BM_TypeEuroAtEndOfLargeScript(benchmark::State &state)
{
    widgets::MemoEx *memo = workbench().memo;
    const QString euro(QChar(0x20AC));
    for (auto _ : state)
        typeKey(memo, 0x20AC, euro);
}
BENCHMARK(BM_TypeEuroAtEndOfLargeScript)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_TypeLetterAtEndOfLargeScript(benchmark::State &state)
{
    widgets::MemoEx *memo = workbench().memo;
    for (auto _ : state)
        typeKey(memo, Qt::Key_X, QStringLiteral("x"));
}
BENCHMARK(BM_TypeLetterAtEndOfLargeScript)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_PasteTableTextAtEndOfLargeScript(benchmark::State &state)
{
    widgets::MemoEx *memo = workbench().memo;
    // Set once, before the loop: ten CR LF ended lines, so each of the 200 pastes adds ten lines,
    // 2,000 in all.
    QApplication::clipboard()->setText(QString::fromUtf8("“€ – š” … ™\r\n").repeated(10));
    for (auto _ : state) {
        memo->pasteEx();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PasteTableTextAtEndOfLargeScript)->Unit(benchmark::kMicrosecond)->Iterations(200);

// A full repaint of a window whose every line holds table characters.
void BM_PaintScreenOfTableCharacters(benchmark::State &state)
{
    widgets::MemoEx *memo = workbench().memo;
    memo->setCaret(0, 500);
    memo->setFirstVisibleLine(480);
    QApplication::processEvents();
    for (auto _ : state)
        memo->viewport()->repaint();
    state.counters["lines shown"] = double(memo->linesOnScreen());
}
BENCHMARK(BM_PaintScreenOfTableCharacters)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, {}, [] {
        // Runs inside runBenchmarks while QApplication still exists; the static Workbench itself
        // is destroyed only after main returns.
        workbench().memo->setModifiedEx(false);
        workbench().frame.reset();
    });
}
