#include "widgets/memo/MemoExLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QTest>

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <set>
#include <vector>

using widgets::MemoExLexer;
using widgets::TLineAttr;
using Sci = QsciScintillaBase;

namespace {

constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kGrey = 0x808080;

struct Call {
    QByteArray line;
    int index;
    std::vector<TLineAttr> preset;
};

// A bare edit control in 8-bit mode with CR LF line ends, coloured by a test handler:
// digits red and bold, x blue and italic, everything else left plain.
class MemoExLexerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sci.SendScintilla(Sci::SCI_SETCODEPAGE, 0);
        sci.SendScintilla(Sci::SCI_SETEOLMODE, Sci::SC_EOL_CRLF);
        lexer = new MemoExLexer(&sci);
        lexer->setPlain(QFont(QStringLiteral("Courier New"), 11), kGrey, 0xFFFFFF);
        lexer->setGetLineAttr([this](QByteArrayView line, int index, TLineAttr *attrs) {
            calls.push_back({line.toByteArray(), index, std::vector<TLineAttr>(attrs, attrs + line.size() + 1)});
            for (qsizetype i = 0; i < line.size(); ++i) {
                if (line[i] >= '0' && line[i] <= '9') {
                    attrs[i].FC = kRed;
                    attrs[i].Style = widgets::fsBold;
                } else if (line[i] == 'x') {
                    attrs[i].FC = kBlue;
                    attrs[i].Style = widgets::fsItalic;
                }
            }
        });
        sci.setLexer(lexer);
    }

    void setText(const QByteArray &text)
    {
        sci.SendScintilla(Sci::SCI_CLEARALL);
        sci.SendScintilla(Sci::SCI_ADDTEXT, (uintptr_t)text.size(), text.constData());
        calls.clear();
    }

    // Shows the control and paints it once, as the screen would.
    void paint()
    {
        if (!sci.isVisible()) {
            sci.resize(400, 200);
            sci.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&sci));
        }
        sci.grab();
    }

    void colourAll() { sci.SendScintilla(Sci::SCI_COLOURISE, 0, -1); }

    int styleAt(int pos) { return int(sci.SendScintilla(Sci::SCI_GETSTYLEAT, (unsigned long)pos)); }
    int32_t foreAt(int pos) { return int32_t(sci.SendScintilla(Sci::SCI_STYLEGETFORE, (unsigned long)styleAt(pos))); }
    int32_t backAt(int pos) { return int32_t(sci.SendScintilla(Sci::SCI_STYLEGETBACK, (unsigned long)styleAt(pos))); }
    bool italicAt(int pos) { return sci.SendScintilla(Sci::SCI_STYLEGETITALIC, (unsigned long)styleAt(pos)) != 0; }
    // QScintilla hands Qt's font weight to Scintilla as a negative number.
    bool boldAt(int pos)
    {
        const long weight = sci.SendScintilla(Sci::SCI_STYLEGETWEIGHT, (unsigned long)styleAt(pos));
        return std::abs(weight) > QFont::Normal;
    }

    QsciScintilla sci;
    MemoExLexer *lexer = nullptr;
    std::vector<Call> calls;
};

TEST_F(MemoExLexerTest, ColoursEachCharacterAsTheHandlerSays)
{
    setText("a1x\r\n\r\nx\xE9"
            "2");
    colourAll();

    struct Expect {
        int pos;
        int32_t fore;
        bool bold;
        bool italic;
    } expected[] = {
        {0, kGrey, false, false}, {1, kRed, true, false},   {2, kBlue, false, true},
        {3, kGrey, false, false}, {4, kGrey, false, false}, // line end
        {7, kBlue, false, true},  {8, kGrey, false, false}, {9, kRed, true, false},
    };
    for (const auto &e : expected) {
        EXPECT_EQ(foreAt(e.pos), e.fore) << e.pos;
        EXPECT_EQ(boldAt(e.pos), e.bold) << e.pos;
        EXPECT_EQ(italicAt(e.pos), e.italic) << e.pos;
        EXPECT_EQ(backAt(e.pos), 0xFFFFFF) << e.pos;
    }
    EXPECT_EQ(styleAt(0), 0);
    EXPECT_EQ(styleAt(3), 0);
    EXPECT_EQ(styleAt(1), styleAt(9)) << "equal attributes share a style";
    EXPECT_NE(styleAt(1), styleAt(2));
    EXPECT_EQ(lexer->stylesInUse(), 3);
    EXPECT_EQ(lexer->styleAttr(styleAt(1)), (TLineAttr{kRed, 0xFFFFFF, widgets::fsBold, 0}));

    // The empty line is not handed out; the others come as bytes without their line ends.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].line, QByteArray("a1x"));
    EXPECT_EQ(calls[0].index, 0);
    EXPECT_EQ(calls[1].line, QByteArray("x\xE9"
                                        "2"));
    EXPECT_EQ(calls[1].index, 2);
    for (const TLineAttr &a : calls[1].preset)
        EXPECT_EQ(a, (TLineAttr{kGrey, 0xFFFFFF, 0, 0}));
    EXPECT_EQ(calls[1].preset.size(), 4u);
}

TEST_F(MemoExLexerTest, PlainAttributesGiveFontAndColours)
{
    QFont font(QStringLiteral("Courier New"), 14);
    font.setItalic(true);
    lexer->setPlain(font, 0x00FF00, 0x000080);
    setText("ab1");
    colourAll();
    EXPECT_EQ(foreAt(0), 0x00FF00);
    EXPECT_EQ(backAt(0), 0x000080);
    EXPECT_TRUE(italicAt(0));
    EXPECT_EQ(sci.SendScintilla(Sci::SCI_STYLEGETSIZE, 0UL), 14);
    EXPECT_EQ(sci.SendScintilla(Sci::SCI_STYLEGETSIZE, (unsigned long)styleAt(2)), 14);
    EXPECT_EQ(sci.SendScintilla(Sci::SCI_STYLEGETBACK, (unsigned long)Sci::STYLE_DEFAULT), 0x000080);
    // The handler's record for the digit is bold only: its italic comes from nowhere.
    EXPECT_TRUE(boldAt(2));
    EXPECT_FALSE(italicAt(2));
    EXPECT_EQ(backAt(2), 0x000080);
}

TEST_F(MemoExLexerTest, ColouringOffShowsEverythingPlainWithoutAsking)
{
    setText("x1\r\n2");
    colourAll();
    EXPECT_NE(styleAt(0), 0);
    calls.clear();

    lexer->setColouring(false);
    colourAll();
    EXPECT_TRUE(calls.empty());
    for (int pos = 0; pos < 5; ++pos)
        EXPECT_EQ(styleAt(pos), 0) << pos;
    EXPECT_EQ(foreAt(1), kGrey);

    lexer->setColouring(true);
    colourAll();
    EXPECT_EQ(foreAt(1), kRed);
}

TEST_F(MemoExLexerTest, RecolourAllAsksAgainForEveryLine)
{
    setText("1\r\n2\r\n3");
    paint();
    EXPECT_EQ(calls.size(), 3u);
    calls.clear();
    paint(); // nothing changed: Scintilla keeps the styling
    EXPECT_TRUE(calls.empty());

    sci.SendScintilla(Sci::SCI_SETSAVEPOINT);
    sci.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    lexer->recolourAll();
    EXPECT_FALSE(sci.SendScintilla(Sci::SCI_GETMODIFY)) << "recolouring is no edit";
    EXPECT_FALSE(sci.SendScintilla(Sci::SCI_CANUNDO));
    EXPECT_EQ(sci.SendScintilla(Sci::SCI_GETENDSTYLED), 0);
    EXPECT_EQ(styleAt(0), 0);
    paint();
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(foreAt(3), kRed);
}

TEST_F(MemoExLexerTest, AnEditRecolorsFromTheChangedLine)
{
    setText("a\r\nb\r\nc\r\nd");
    paint();
    calls.clear();
    sci.SendScintilla(Sci::SCI_INSERTTEXT, 6UL, "7"); // start of line 2
    paint();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().index, 2);
    EXPECT_EQ(calls.front().line, QByteArray("7c"));
    EXPECT_EQ(foreAt(6), kRed);
}

TEST_F(MemoExLexerTest, PaintingStylesOnlyTheLinesShown)
{
    QByteArray text;
    for (int i = 0; i < 2000; ++i)
        text += "line x " + QByteArray::number(i) + "\r\n";
    setText(text);
    paint();
    ASSERT_FALSE(calls.empty());
    int highest = 0;
    for (const Call &c : calls)
        highest = std::max(highest, c.index);
    EXPECT_LT(highest, 100);
    const long pos = sci.SendScintilla(Sci::SCI_POSITIONFROMLINE, 1UL) + 5; // "line x 1", the x
    EXPECT_EQ(foreAt(int(pos)), kBlue);
    EXPECT_TRUE(italicAt(int(pos)));

    // Scrolled to the end, the lines there are asked for and shown coloured.
    calls.clear();
    sci.SendScintilla(Sci::SCI_DOCUMENTEND);
    paint();
    ASSERT_FALSE(calls.empty());
    const long last = sci.SendScintilla(Sci::SCI_POSITIONFROMLINE, 1999UL) + 7; // "1999"
    EXPECT_EQ(foreAt(int(last)), kRed);
}

TEST_F(MemoExLexerTest, ManyDistinctAttributesStayWithinScintillasStyles)
{
    lexer->setGetLineAttr([](QByteArrayView line, int index, TLineAttr *attrs) {
        for (qsizetype i = 0; i < line.size(); ++i)
            attrs[i].FC = int32_t(index * 1000 + i + 1);
    });
    QByteArray text;
    for (int i = 0; i < 3; ++i)
        text += QByteArray(200, 'a') + "\r\n";
    setText(text);
    colourAll();
    std::set<int> seen;
    const long length = sci.SendScintilla(Sci::SCI_GETLENGTH);
    for (int pos = 0; pos < length; ++pos) {
        const int style = styleAt(pos);
        EXPECT_FALSE(style >= Sci::STYLE_DEFAULT && style <= Sci::STYLE_LASTPREDEFINED) << pos;
        seen.insert(style);
    }
    EXPECT_EQ(seen.size(), 248u); // every usable number, plain included
    EXPECT_EQ(foreAt(0), 1);
    EXPECT_EQ(styleAt(int(length) - 3), 0) << "beyond the last number: plain";
}

TEST_F(MemoExLexerTest, HandlesALineOf100000Bytes)
{
    QByteArray line(100000, 'a');
    line[99999] = '9';
    line[50000] = '\0';
    setText(line);
    colourAll();
    EXPECT_EQ(foreAt(99999), kRed);
    EXPECT_EQ(foreAt(50000), kGrey);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].line.size(), 100000);
}

// What the test handler gives a line, byte by byte: digits red, x blue, the rest plain.
int32_t expectedFore(char c)
{
    return c >= '0' && c <= '9' ? kRed : c == 'x' ? kBlue : kGrey;
}

class MemoExLexerScreenTest : public MemoExLexerTest {
protected:
    static QByteArray numberedLines(int count)
    {
        QByteArray text;
        text.reserve(qsizetype(count) * 14);
        for (int i = 0; i < count; ++i)
            text += "line x " + QByteArray::number(i) + "\r\n";
        return text;
    }

    int firstShown() { return int(sci.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE)); }
    int lastShown() { return firstShown() + int(sci.SendScintilla(Sci::SCI_LINESONSCREEN)); }
    void scrollTo(int line) { sci.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, (unsigned long)line); }

    // Every character of every line on screen shows as the handler colours its line now.
    void expectShownColoursRight()
    {
        const int lines = int(sci.SendScintilla(Sci::SCI_GETLINECOUNT));
        for (int line = firstShown(); line <= std::min(lastShown(), lines - 1); ++line) {
            const long start = sci.SendScintilla(Sci::SCI_POSITIONFROMLINE, (unsigned long)line);
            const long end = sci.SendScintilla(Sci::SCI_GETLINEENDPOSITION, (unsigned long)line);
            for (long pos = start; pos < end; ++pos) {
                const char c = char(sci.SendScintilla(Sci::SCI_GETCHARAT, (unsigned long)pos));
                ASSERT_EQ(foreAt(int(pos)), expectedFore(c)) << "line " << line << " column " << pos - start;
            }
        }
    }

    std::set<int> calledLines() const
    {
        std::set<int> lines;
        for (const Call &c : calls)
            lines.insert(c.index);
        return lines;
    }
};

TEST_F(MemoExLexerScreenTest, JumpToTheEndLeavesTheLinesBetweenUncoloured)
{
    constexpr int kLines = 100000;
    setText(numberedLines(kLines));
    paint();
    const int screen = int(sci.SendScintilla(Sci::SCI_LINESONSCREEN)) + 1;
    sci.SendScintilla(Sci::SCI_DOCUMENTEND);
    paint();
    expectShownColoursRight();

    // The handler saw the first screen and the last one, each line once, nothing between.
    const std::set<int> asked = calledLines();
    EXPECT_EQ(asked.size(), calls.size()) << "a line coloured twice";
    for (const int line : asked)
        EXPECT_TRUE(line < screen || line >= kLines - screen) << line;
    EXPECT_TRUE(asked.count(0) && asked.count(kLines - 1));
    EXPECT_FALSE(lexer->isColoured(kLines / 2));
    EXPECT_LE(lexer->colouredLineCount(), 2 * screen + 1);

    // A line scrolled into view afterwards is coloured then, and has its colours.
    calls.clear();
    scrollTo(kLines / 2);
    paint();
    EXPECT_TRUE(calledLines().count(kLines / 2));
    for (const int line : calledLines())
        EXPECT_TRUE(line >= kLines / 2 && line < kLines / 2 + screen) << line;
    expectShownColoursRight();
    const long pos = sci.SendScintilla(Sci::SCI_POSITIONFROMLINE, (unsigned long)(kLines / 2));
    EXPECT_EQ(foreAt(int(pos) + 5), kBlue);
    EXPECT_TRUE(italicAt(int(pos) + 5));
    EXPECT_EQ(foreAt(int(pos) + 7), kRed);
    EXPECT_TRUE(boldAt(int(pos) + 7));

    // New settings: the lines shown are asked again, the others when they are shown.
    calls.clear();
    lexer->recolourAll();
    paint();
    for (const int line : calledLines())
        EXPECT_TRUE(line >= kLines / 2 && line < kLines / 2 + screen) << line;
    EXPECT_FALSE(lexer->isColoured(kLines - 1));

    // Whoever needs a line's styles off screen has it coloured.
    calls.clear();
    lexer->colourLines(70000, 70000);
    EXPECT_EQ(calledLines(), std::set<int>{70000});
    const long far = sci.SendScintilla(Sci::SCI_POSITIONFROMLINE, 70000UL);
    EXPECT_EQ(foreAt(int(far) + 7), kRed);
}

TEST_F(MemoExLexerScreenTest, AnEditRecoloursOnlyTheLinesItTouched)
{
    setText(numberedLines(1000));
    paint();
    sci.SendScintilla(Sci::SCI_DOCUMENTEND);
    paint();
    calls.clear();

    // Off screen: nothing is asked, the lines shown keep their colours though they moved.
    sci.SendScintilla(Sci::SCI_INSERTTEXT, 14UL, "x\r\n9"); // line 1 becomes "linex", "9 x 1"
    paint();
    EXPECT_TRUE(calls.empty());
    expectShownColoursRight();

    // Shown again: the two lines that the edit made are coloured, the others kept theirs.
    scrollTo(0);
    paint();
    EXPECT_EQ(calledLines(), (std::set<int>{1, 2}));
    expectShownColoursRight();

    // A removed line break joins two lines into one that is coloured anew.
    calls.clear();
    const long joint = sci.SendScintilla(Sci::SCI_GETLINEENDPOSITION, 4UL);
    sci.SendScintilla(Sci::SCI_DELETERANGE, (unsigned long)joint, 2L);
    paint();
    EXPECT_EQ(calledLines(), std::set<int>{4});
    expectShownColoursRight();

    // Undone, both edits are coloured where they show.
    calls.clear();
    sci.SendScintilla(Sci::SCI_UNDO);
    sci.SendScintilla(Sci::SCI_UNDO);
    paint();
    expectShownColoursRight();
    EXPECT_LE(calls.size(), 4u);
}

// Edits of every kind (line ends CR LF, CR and LF alone, pieces of them) at random places,
// undone now and then, with the view moving about: each time, every line shown has the
// colours of its text.
TEST_F(MemoExLexerScreenTest, ShownColoursFollowAnyEdit)
{
    setText(numberedLines(300));
    std::mt19937 random(24);
    const char *pieces[] = {"x", "7", "\r\n", "\r", "\n", "a\r\n1", "\r\nx\r\n", "2\n\r"};
    for (int step = 0; step < 150; ++step) {
        const long length = sci.SendScintilla(Sci::SCI_GETLENGTH);
        const long pos = long(random() % unsigned(length + 1));
        switch (random() % 4) {
        case 0:
        case 1: sci.SendScintilla(Sci::SCI_INSERTTEXT, (unsigned long)pos, pieces[random() % std::size(pieces)]); break;
        case 2:
            sci.SendScintilla(Sci::SCI_DELETERANGE, (unsigned long)pos, std::min(long(random() % 30), length - pos));
            break;
        default: sci.SendScintilla(Sci::SCI_UNDO); break;
        }
        const int lines = int(sci.SendScintilla(Sci::SCI_GETLINECOUNT));
        if (random() % 3 == 0)
            scrollTo(int(random() % unsigned(lines)));
        paint();
        SCOPED_TRACE(step);
        expectShownColoursRight();
    }
}

} // namespace
