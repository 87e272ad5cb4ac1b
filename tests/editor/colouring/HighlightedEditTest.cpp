// The highlighter's line function serving the edit control's lexer, as the editor window
// wires them.
#include "editor/colouring/SyntaxHighlighter.h"
#include "support/MemoExProbe.h"
#include "widgets/memo/MemoEx.h"
#include "widgets/memo/MemoExLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QTest>

#include <gtest/gtest.h>

#include <set>

using Sci = QsciScintillaBase;

namespace {

// The fixture connects a bare QsciScintilla to MemoExLexer, whose line callback runs
// MemoGetLineAttr with the fixture's styles member. Because the lambda captures this, styles
// replaced in applySettings are used by the next colouring without connecting the callback again.
class HighlightedEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Code page 0 makes Scintilla treat the text as single bytes, so a position is a plain
        // byte index, as foreAt and the other readers expect. CRLF line ends match the "\r\n" in
        // the tests' text.
        sci.SendScintilla(Sci::SCI_SETCODEPAGE, 0);
        sci.SendScintilla(Sci::SCI_SETEOLMODE, Sci::SC_EOL_CRLF);
        lexer = new widgets::MemoExLexer(&sci);
        lexer->setGetLineAttr(
            [this](QByteArrayView line, int, widgets::TLineAttr *attrs) { MemoGetLineAttr(line, styles, attrs); });
        sci.setLexer(lexer);
        applySettings(TEditorSettings());
    }

    void applySettings(const TEditorSettings &s)
    {
        styles = TSyntaxStyles::fromSettings(s);
        QFont font(QStringLiteral("Courier New"));
        font.setPointSize(s.FontSize);
        lexer->setPlain(font, s.FontColor, s.Color); // recolours everything
    }

    void setText(const QByteArray &text)
    {
        sci.SendScintilla(Sci::SCI_CLEARALL);
        // SCI_ADDTEXT is given a byte count, so the bytes go in exactly as written. SCI_COLOURISE
        // from 0 to -1 then styles the whole document right away instead of waiting for a paint.
        sci.SendScintilla(Sci::SCI_ADDTEXT, (uintptr_t)text.size(), text.constData());
        sci.SendScintilla(Sci::SCI_COLOURISE, 0, -1);
    }

    int32_t foreAt(int pos)
    {
        const long style = sci.SendScintilla(Sci::SCI_GETSTYLEAT, (unsigned long)pos);
        return int32_t(sci.SendScintilla(Sci::SCI_STYLEGETFORE, (unsigned long)style));
    }
    // QScintilla hands Qt's font weight to Scintilla as a negative number.
    bool boldAt(int pos)
    {
        const long style = sci.SendScintilla(Sci::SCI_GETSTYLEAT, (unsigned long)pos);
        // abs undoes the negative sign, and any weight above QFont::Normal counts as bold.
        return std::abs(sci.SendScintilla(Sci::SCI_STYLEGETWEIGHT, (unsigned long)style)) > QFont::Normal;
    }
    bool italicAt(int pos)
    {
        const long style = sci.SendScintilla(Sci::SCI_GETSTYLEAT, (unsigned long)pos);
        return sci.SendScintilla(Sci::SCI_STYLEGETITALIC, (unsigned long)style) != 0;
    }

    QsciScintilla sci;
    widgets::MemoExLexer *lexer = nullptr;
    TSyntaxStyles styles;
};

TEST_F(HighlightedEdit, ShowsEachClassInItsSettingsColour)
{
    // Offsets count CR LF as two bytes: 7 is the first indent space, 14 the opening quote, 20 the
    // '1' of 12 and 24 the first slash of the comment.
    setText("begin\r\n  x := \"a\" + 12; // end");
    const TEditorSettings d;
    EXPECT_EQ(foreAt(0), d.KeywordColor);
    EXPECT_TRUE(boldAt(0));
    EXPECT_FALSE(boldAt(7));
    EXPECT_EQ(foreAt(7), d.FontColor);
    EXPECT_EQ(foreAt(14), d.StringColor);
    EXPECT_EQ(foreAt(20), d.NumbersColor);
    EXPECT_EQ(foreAt(24), d.CommentColor);
    EXPECT_TRUE(italicAt(28)); // the reserved word inside the comment
}

TEST_F(HighlightedEdit, NewSettingsRecolourAndHighlightingOffShowsFontColour)
{
    setText("x := 12;");
    TEditorSettings s;
    s.NumbersColor = 0x00FF00;
    s.FontColor = 0x333333;
    applySettings(s);
    // The text is coloured again before reading, so the check does not depend on when the control
    // would next restyle it.
    sci.SendScintilla(Sci::SCI_COLOURISE, 0, -1);
    EXPECT_EQ(foreAt(5), 0x00FF00);
    EXPECT_EQ(foreAt(0), 0x333333);

    s.SyntaxHighlighting = false;
    applySettings(s);
    sci.SendScintilla(Sci::SCI_COLOURISE, 0, -1);
    // With highlighting off, the number shows the plain font colour given through setPlain.
    EXPECT_EQ(foreAt(5), 0x333333);
}

// The editor window's edit control on a long script, coloured by the highlighter.
TEST(HighlightedMemo, JumpToTheEndColoursOnlyWhatIsShown)
{
    constexpr int kLines = 200000;
    const TSyntaxStyles styles;
    std::set<int> asked;
    size_t calls = 0;
    widgets::MemoEx memo;
    // The callback records every line index it is asked for and counts the calls. A set smaller
    // than the count means some line was coloured more than once.
    memo.setGetLineAttr([&](QByteArrayView line, int index, widgets::TLineAttr *attrs) {
        asked.insert(index);
        ++calls;
        MemoGetLineAttr(line, styles, attrs);
    });
    QByteArray text;
    for (int i = 0; i < kLines; ++i)
        text += "x := " + QByteArray::number(i) + "; // note\r\n";
    memo.setTextBytes(text);
    memo.resize(600, 300);
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    // grab() forces a paint, so the lines on screen are coloured before anything is checked.
    memo.grab();
    // The extra line allows for a partly shown line at the bottom of the view.
    const int screen = memo.linesOnScreen() + 1;

    QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
    memo.grab();
    // The text ends in CR LF, so after Ctrl+End the caret rests on the empty line kLines, which
    // follows the last text line kLines - 1.
    ASSERT_EQ(memo.caretY(), kLines);
    const auto attrAt = [&memo](int line, int column) { return memo.attrAt(memo.lineStart(line) + column); };
    EXPECT_EQ(attrAt(kLines - 1, 5).FC, styles.NumbersColor);  // "199999"
    EXPECT_EQ(attrAt(kLines - 1, 13).FC, styles.CommentColor); // "// note"
    EXPECT_EQ(asked.size(), calls) << "a line coloured twice";
    // Every line asked for lies in the first screen or the last screen, so the jump coloured
    // nothing in between.
    for (const int line : asked)
        EXPECT_TRUE(line < screen || line >= kLines - screen) << line;
    // MemoExProbe reads the lexer's per-line state, and the middle line must still be uncoloured
    // at this point.
    EXPECT_FALSE(MemoExProbe::lexer(memo).isColoured(kLines / 2));

    // Scrolled into view afterwards, a line between has its colours.
    memo.setCaret(0, kLines / 2);
    memo.ensureCursorVisible();
    memo.grab();
    // The middle line is asked for only once it has been scrolled into view.
    EXPECT_TRUE(asked.count(kLines / 2));
    // Column 0 holds the 'x', which keeps the plain colour.
    EXPECT_EQ(attrAt(kLines / 2, 0).FC, memo.plainAttr().FC);
    EXPECT_EQ(attrAt(kLines / 2, 5).FC, styles.NumbersColor);
    // Column 13 starts the comment, and the default comment style code 2 gives italic.
    EXPECT_TRUE(attrAt(kLines / 2, 13).Style & widgets::fsItalic);
}

} // namespace
