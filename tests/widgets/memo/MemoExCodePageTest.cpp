#include "platform/Cp1252.h"
#include "support/MemoExProbe.h"
#include "widgets/memo/MemoEx.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using Sci = MemoExProbe::Sci;

namespace {

// The 27 bytes from 0x80 to 0x9F that Windows-1252 defines, with their characters.
struct TableChar {
    unsigned char byte;
    char16_t ch;
};
constexpr TableChar kDefined[] = {
    {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021},
    {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8E, 0x017D}, {0x91, 0x2018},
    {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC},
    {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9E, 0x017E}, {0x9F, 0x0178},
};

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Dark pixels of one cell of an image.
std::vector<bool> ink(const QImage &image, const QRect &cell)
{
    std::vector<bool> out;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            out.push_back(qGray(image.pixel(x, y)) < 128);
    return out;
}

// Share of the pixels inked in either image that are inked in both.
double overlap(const std::vector<bool> &a, const std::vector<bool> &b)
{
    int both = 0, either = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either == 0 ? 1.0 : double(both) / either;
}

class MemoExCodePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        memo.resize(500, 120);
        memo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
        memo.setFocus();
    }

    void setText(const QByteArray &bytes)
    {
        memo.setTextBytes(bytes);
        memo.setCaret(int(bytes.size()), 0);
    }

    void commit(const QString &text, const QString &preedit = {})
    {
        QInputMethodEvent event(preedit, {});
        event.setCommitString(text);
        QApplication::sendEvent(&memo, &event);
    }

    // A drag into the control and a drop at the end of its text, as from another program.
    bool drop(const QString &text)
    {
        QMimeData mime;
        mime.setText(text);
        const QPoint at(memo.viewport()->width() - 5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo.viewport(), &enter);
        QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo.viewport(), &dropEvent);
        return dropEvent.isAccepted();
    }

    QRect cell(int position) const
    {
        const int x0 = memo.pointFromPosition(position).x();
        const int x1 = memo.pointFromPosition(position + 1).x();
        const int y = memo.pointFromPosition(position).y();
        const int h = memo.lineHeight();
        return QRect(x0 + 1, y, x1 - x0 - 1, h);
    }

    QImage rendered() { return memo.viewport()->grab().toImage(); }

    // The character as the font alone draws it, in a cell of the control's size, on the
    // control's background; the best of the placements one pixel around is taken.
    double likeness(const QImage &shown, const QRect &where, QChar ch)
    {
        const QFont font = memo.textFont();
        QImage reference(shown.size(), QImage::Format_RGB32);
        double best = 0;
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                reference.fill(Qt::white);
                QPainter p(&reference);
                p.setFont(font);
                p.setPen(Qt::black);
                // The line's room above the font's ascent, where accents go, comes first.
                const long room = MemoExProbe::scintilla(memo).SendScintilla(Sci::SCI_GETEXTRAASCENT);
                p.drawText(QPointF(where.left() - 1 + dx, where.top() + room + QFontMetrics(font).ascent() + dy),
                           QString(ch));
                p.end();
                best = std::max(best, overlap(ink(shown, where), ink(reference, where)));
            }
        }
        return best;
    }

    widgets::MemoEx memo;
};

} // namespace

TEST_F(MemoExCodePageTest, DrawsTheTableCharacterForEachByteFrom80To9F)
{
    // A byte the table leaves undefined keeps its control character, as Latin-1 shows it.
    setText("x\x81x");
    memo.setCaret(0, 0);
    const std::vector<bool> undefinedInk = ink(rendered(), cell(1));

    for (const TableChar &c : kDefined) {
        setText(QByteArray("x") + char(c.byte) + "x");
        memo.setCaret(0, 0);
        const QImage shown = rendered();
        const QRect where = cell(1);
        EXPECT_GT(likeness(shown, where, QChar(c.ch)), 0.75) << std::hex << int(c.byte);
        EXPECT_LT(overlap(ink(shown, where), undefinedInk), 0.75) << std::hex << int(c.byte);
    }
    // In a larger font as well.
    memo.setTextAppearance(16, Qt::black, Qt::white);
    setText("x\x80\x97");
    memo.setCaret(0, 0);
    const QImage shown = rendered();
    EXPECT_GT(likeness(shown, cell(1), QChar(0x20AC)), 0.75);
    EXPECT_GT(likeness(shown, cell(2), QChar(0x2014)), 0.75);
}

TEST_F(MemoExCodePageTest, SelectedTableCharactersShowInTheSelectionColours)
{
    setText("\x80");
    memo.setSelStart(0);
    memo.setSelLength(1);
    const QImage shown = rendered();
    const QRect where = cell(0);
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    // The cell's background is the selection's, corner to corner.
    EXPECT_EQ(QColor(shown.pixel(where.topLeft())), highlight);
    EXPECT_EQ(QColor(shown.pixel(where.bottomRight())), highlight);
}

TEST_F(MemoExCodePageTest, CaretAndColumnsCountOneBytePerCharacter)
{
    setText("\x80\x96\x9a\x9fx");
    const long width = memo.pointFromPosition(5).x() - memo.pointFromPosition(4).x();
    for (int pos = 0; pos < 4; ++pos)
        EXPECT_EQ(memo.pointFromPosition(pos + 1).x() - memo.pointFromPosition(pos).x(), width) << pos;
    memo.setCaret(0, 0);
    QTest::keyClick(&memo, Qt::Key_Right);
    QTest::keyClick(&memo, Qt::Key_Right);
    EXPECT_EQ(memo.caretX(), 2);
    QTest::keyClick(&memo, Qt::Key_End);
    EXPECT_EQ(memo.caretX(), 5);
}

TEST_F(MemoExCodePageTest, InputMethodTextGoesInAsTableBytesOrNotAtAll)
{
    struct Case {
        const char *name;
        QString commit;
        QByteArray bytes; // after "ab"
    } cases[] = {
        {"euro", u("€"), "ab\x80"},
        {"several characters", u("€–šŸ™"), "ab\x80\x96\x9a\x9f\x99"},
        {"latin-1 letter", u("é"), "ab\xe9"},
        {"check mark", u("✓"), "ab"},
        {"cjk letters", u("日本"), "ab"},
        {"one bad among good ones", u("€✓–"), "ab"},
        {"outside the basic plane", u("😀"), "ab"},
    };
    for (const Case &c : cases) {
        setText("ab");
        commit(c.commit);
        EXPECT_EQ(memo.textBytes(), c.bytes) << c.name;
    }

    // A composition shows its table characters while it runs; the commit replaces them.
    setText("ab");
    commit({}, u("€"));
    EXPECT_EQ(memo.textBytes(), QByteArray("ab\x80"));
    commit(u("–"));
    EXPECT_EQ(memo.textBytes(), QByteArray("ab\x96"));
    // One the table cannot hold shows nothing and leaves nothing.
    commit({}, u("日"));
    EXPECT_EQ(memo.textBytes(), QByteArray("ab\x96"));
    commit({});
    EXPECT_EQ(memo.textBytes(), QByteArray("ab\x96"));

    // The input method reads the text around the caret as characters.
    setText("\x80 x");
    const QWidget &widget = memo;
    EXPECT_EQ(widget.inputMethodQuery(Qt::ImSurroundingText).toString(), u("€ x"));
}

TEST_F(MemoExCodePageTest, RefusedTextLeavesTheSelectionInPlace)
{
    setText("keep this");
    memo.setSelStart(0);
    memo.setSelLength(4);
    commit(u("✓"));
    QApplication::clipboard()->setText(u("a✓"));
    memo.pasteEx();
    EXPECT_EQ(memo.textBytes(), QByteArray("keep this"));
    EXPECT_EQ(memo.selLength(), 4);
}

TEST_F(MemoExCodePageTest, ClipboardCarriesTheTableCharacters)
{
    setText("a\x80\x96\x9a");
    memo.setSelStart(1);
    memo.setSelLength(3);
    memo.copyEx();
    EXPECT_EQ(QApplication::clipboard()->text(), u("€–š"));
    // Scintilla's own copy command takes the same road.
    QApplication::clipboard()->clear();
    MemoExProbe::scintilla(memo).SendScintilla(Sci::SCI_COPY);
    EXPECT_EQ(QApplication::clipboard()->text(), u("€–š"));

    QApplication::clipboard()->setText(u("Ÿ™"));
    memo.setCaret(4, 0);
    memo.pasteEx();
    EXPECT_EQ(memo.textBytes(), QByteArray("a\x80\x96\x9a\x9f\x99"));
    // Scintilla's paste command as well.
    QApplication::clipboard()->setText(u("€"));
    MemoExProbe::scintilla(memo).SendScintilla(Sci::SCI_PASTE);
    EXPECT_EQ(memo.textBytes(), QByteArray("a\x80\x96\x9a\x9f\x99\x80"));
    QApplication::clipboard()->setText(u("✓"));
    MemoExProbe::scintilla(memo).SendScintilla(Sci::SCI_PASTE);
    EXPECT_EQ(memo.textBytes(), QByteArray("a\x80\x96\x9a\x9f\x99\x80"));
}

TEST_F(MemoExCodePageTest, DroppedTextGoesInAsTableBytesOrIsRefused)
{
    setText("x");
    EXPECT_TRUE(drop(u("€–")));
    EXPECT_EQ(memo.textBytes(), QByteArray("x\x80\x96"));
    EXPECT_FALSE(drop(u("a✓")));
    EXPECT_EQ(memo.textBytes(), QByteArray("x\x80\x96"));
}

TEST_F(MemoExCodePageTest, LargeAndOddPastesNeitherCrashNorSubstitute)
{
    // A megabyte of mixed text with characters outside the table: refused whole.
    QString mixed;
    const QString piece = u("a€–✓日") + QChar(0) + u("😀\r\n");
    while (mixed.size() < (1 << 20))
        mixed += piece;
    setText("before");
    QApplication::clipboard()->setText(mixed);
    memo.pasteEx();
    EXPECT_EQ(memo.textBytes(), QByteArray("before"));

    // A megabyte the table holds, NUL characters included, goes in byte for byte.
    QString good;
    const QString goodPiece = u("a€–") + QChar(0) + u("é\r\n");
    while (good.size() < (1 << 20))
        good += goodPiece;
    setText("");
    QApplication::clipboard()->setText(good);
    memo.pasteEx();
    const QByteArray bytes = memo.textBytes();
    EXPECT_EQ(bytes.size(), good.size());
    EXPECT_EQ(bytes, platform::cp1252::fromUnicode(good));
    EXPECT_FALSE(bytes.contains('?'));
}

// A capital's accent is drawn inside its line, above the capital, as the font draws it:
// in the cells Scintilla draws (É À Ñ) and in those the control paints itself (Š Ž Ÿ),
// at the default size and a larger one.
TEST_F(MemoExCodePageTest, AccentsAboveCapitalsAreDrawnWithinTheLine)
{
    const struct {
        unsigned char accented, plain;
    } pairs[] = {{0xC9, 'E'}, {0xC0, 'A'}, {0xD1, 'N'}, {0x8A, 'S'}, {0x8E, 'Z'}, {0x9F, 'Y'}};
    // Inked pixels of each row of an area.
    const auto inkRows = [](const QImage &image, const QRect &area) {
        std::vector<int> rows;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            int inked = 0;
            for (int x = area.left(); x <= area.right(); ++x)
                inked += qGray(image.pixel(x, y)) < 160;
            rows.push_back(inked);
        }
        return rows;
    };
    // The ink of the accented letter above the top of the plain one.
    const auto accentInk = [](const std::vector<int> &accented, const std::vector<int> &plain) {
        const auto top = std::find_if(plain.begin(), plain.end(), [](int n) { return n > 0; }) - plain.begin();
        return std::accumulate(accented.begin(), accented.begin() + std::min<std::ptrdiff_t>(top, accented.size()), 0);
    };
    for (const int size : {9, 16}) {
        memo.setTextAppearance(size, Qt::black, Qt::white);
        const QFont font = memo.textFont();
        for (const auto &pair : pairs) {
            SCOPED_TRACE(testing::Message() << size << " pt, byte " << std::hex << int(pair.accented));
            // The two letters as the font alone draws them, with room all around.
            QImage reference(200, 200, QImage::Format_RGB32);
            reference.fill(Qt::white);
            QPainter p(&reference);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(QPointF(10, 100), QString(platform::cp1252::charFor(pair.accented)));
            p.drawText(QPointF(110, 100), QString(QChar(pair.plain)));
            p.end();
            const int expected = accentInk(inkRows(reference, QRect(0, 0, 100, 200)),
                                           inkRows(reference, QRect(100, 0, 100, 200)));
            ASSERT_GE(expected, 2);

            // Below a line of its own, so that the line above cannot lend it pixels.
            setText(QByteArray("x\r\n") + char(pair.accented) + ' ' + char(pair.plain));
            memo.setCaret(0, 0);
            const QImage shown = rendered();
            EXPECT_GE(accentInk(inkRows(shown, cell(3)), inkRows(shown, cell(5))), expected * 8 / 10) << expected;
        }
    }
}
