// The highlighter's line function serving the edit control's lexer, as the editor window
// wires them.
#include "editor/SyntaxHighlighter.h"
#include "platform/MemoExLexer.h"

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

using Sci = QsciScintillaBase;

namespace {

class HighlightedEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        sci.SendScintilla(Sci::SCI_SETCODEPAGE, 0);
        sci.SendScintilla(Sci::SCI_SETEOLMODE, Sci::SC_EOL_CRLF);
        lexer = new platform::MemoExLexer(&sci);
        lexer->setGetLineAttr([this](QByteArrayView line, int, platform::TLineAttr *attrs) {
            MemoGetLineAttr(line, styles, attrs);
        });
        sci.setLexer(lexer);
        applySettings(TEditorSettings());
    }

    void applySettings(const TEditorSettings &s)
    {
        styles = TSyntaxStyles::fromSettings(s);
        QFont font(QStringLiteral("Courier New"));
        font.setPointSize(s.FontSize);
        lexer->setPlain(font, s.FontColor, s.Color);  // recolours everything
    }

    void setText(const QByteArray &text)
    {
        sci.SendScintilla(Sci::SCI_CLEARALL);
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
        return std::abs(sci.SendScintilla(Sci::SCI_STYLEGETWEIGHT, (unsigned long)style)) > QFont::Normal;
    }
    bool italicAt(int pos)
    {
        const long style = sci.SendScintilla(Sci::SCI_GETSTYLEAT, (unsigned long)pos);
        return sci.SendScintilla(Sci::SCI_STYLEGETITALIC, (unsigned long)style) != 0;
    }

    QsciScintilla sci;
    platform::MemoExLexer *lexer = nullptr;
    TSyntaxStyles styles;
};

TEST_F(HighlightedEdit, ShowsEachClassInItsSettingsColour)
{
    setText("begin\r\n  x := \"a\" + 12; // end");
    const TEditorSettings d;
    EXPECT_EQ(foreAt(0), d.KeywordColor);
    EXPECT_TRUE(boldAt(0));
    EXPECT_FALSE(boldAt(7));
    EXPECT_EQ(foreAt(7), d.FontColor);
    EXPECT_EQ(foreAt(14), d.StringColor);
    EXPECT_EQ(foreAt(20), d.NumbersColor);
    EXPECT_EQ(foreAt(24), d.CommentColor);
    EXPECT_TRUE(italicAt(28));  // the reserved word inside the comment
}

TEST_F(HighlightedEdit, NewSettingsRecolourAndHighlightingOffShowsFontColour)
{
    setText("x := 12;");
    TEditorSettings s;
    s.NumbersColor = 0x00FF00;
    s.FontColor = 0x333333;
    applySettings(s);
    sci.SendScintilla(Sci::SCI_COLOURISE, 0, -1);
    EXPECT_EQ(foreAt(5), 0x00FF00);
    EXPECT_EQ(foreAt(0), 0x333333);

    s.SyntaxHighlighting = false;
    applySettings(s);
    sci.SendScintilla(Sci::SCI_COLOURISE, 0, -1);
    EXPECT_EQ(foreAt(5), 0x333333);
}

} // namespace
