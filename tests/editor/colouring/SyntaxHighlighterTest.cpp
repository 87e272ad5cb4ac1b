/*
 * Tests MemoGetLineAttr, which colours one line of script by writing per-character attribute
 * records, together with SetClassAttr, FindWholeWord, the reserved-word table and TSyntaxStyles
 * built from the editor settings. Each class gets a colour of its own, so a line's colouring reads
 * as a short string such as ".....sss" and is compared as one. The classes are applied in a fixed
 * order (strings, then numbers, then reserved words, then comments), and each pass overwrites the
 * ones before it, as the reference namespace spells out step by step. The last test checks the
 * real function and FindWholeWord against that reference on 20000 random lines from a fixed seed.
 */
#include "editor/colouring/SyntaxHighlighter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using widgets::TLineAttr;

namespace {

// These are the foreground and background given to every record before colouring. A record that
// still holds kPlain was not touched by any class.
constexpr int32_t kPlain = 0x999999;
constexpr int32_t kBack = 0x123456;

// Each class in a colour of its own, so a line's colouring reads as one letter per character:
// . plain, s string, n number, k reserved word, c comment.
TSyntaxStyles classStyles(int32_t style = 0)
{
    // Colours 1 to 4 differ from kPlain, so classesOf can tell each class apart. All four classes
    // take the same style code.
    TSyntaxStyles s;
    s.StringStyle = s.NumbersStyle = s.KeywordStyle = s.CommentStyle = style;
    s.StringColor = 1;
    s.NumbersColor = 2;
    s.KeywordColor = 3;
    s.CommentColor = 4;
    return s;
}

// Every record, including the one past the end, is pre-filled with kPlain, kBack and the given
// style, so a test can see exactly which fields the colouring changed.
std::vector<TLineAttr> attrsFor(const QByteArray &line, const TSyntaxStyles &styles, uint8_t plainStyle = 0)
{
    // One record more than the line has characters, as the control hands them out.
    std::vector<TLineAttr> attrs(size_t(line.size()) + 1, TLineAttr{kPlain, kBack, plainStyle, 0});
    MemoGetLineAttr(line, styles, attrs.data());
    return attrs;
}

std::string classesOf(const QByteArray &line)
{
    const auto attrs = attrsFor(line, classStyles());
    // The record after the last character must stay as it was filled, which shows the function
    // writes no further than the line's length.
    EXPECT_EQ(attrs.back(), (TLineAttr{kPlain, kBack, 0, 0})) << "record behind the line";
    std::string shown;
    for (qsizetype i = 0; i < line.size(); ++i) {
        EXPECT_EQ(attrs[size_t(i)].BC, kBack);
        switch (attrs[size_t(i)].FC) {
        case kPlain: shown += '.'; break;
        case 1: shown += 's'; break;
        case 2: shown += 'n'; break;
        case 3: shown += 'k'; break;
        case 4: shown += 'c'; break;
        // '?' marks a foreground that no class uses, and it makes the comparison fail.
        default: shown += '?'; break;
        }
    }
    return shown;
}

struct Case {
    QByteArray line;
    const char *shown;
};

void expectClasses(const std::vector<Case> &cases)
{
    for (const auto &c : cases)
        EXPECT_EQ(classesOf(c.line), c.shown) << "line: " << c.line.toStdString();
}

// A string runs from a quote to the next quote, both included, or to the end of the line if it is
// never closed. A comment starts at the first "//" outside a string and runs to the end of the
// line. In the second case, the quotes after the "//" are coloured as comment. In "\"a\"\"b\"",
// every quote toggles the string state and is itself coloured, so the run is unbroken.
TEST(SyntaxHighlighter, StringsAndComments)
{
    expectClasses({
        {"a := \"x // y\";", ".....ssssssss."},
        {"x := \"a\" // c \"b\"", ".....sss.cccccccc"},
        {"s := \"abc // d", ".....sssssssss"},
        {"\"", "s"},
        {"\"\"\"", "sss"},
        {"\"a\"\"b\"x", "ssssss."},
        {"x//", ".cc"},
        {"/", "."},
        {"a / b // c", "......cccc"},
        {"// begin 12 \"s\"", "ccccccccccccccc"},
        {"\"12 begin\"", "ssssssssss"},
        {"   ", "..."},
    });
}

// Matching ignores case. A reserved word counts only when no lowercase letter, digit, '_' or '$'
// touches it on either side; a '.' blocks it only from the left. A blocked match is passed over,
// and a coloured one is blanked, which frees its neighbour: in "dodo" both halves colour, while in
// "xdodo" only the last "do" does.
TEST(SyntaxHighlighter, ReservedWords)
{
    expectClasses({
        {"begin", "kkkkk"},
        {"BEGIN", "kkkkk"},
        {"Begin", "kkkkk"},
        {"end.", "kkk."},
        {"x.end", "....."},
        {"$end", "...."},
        {"end$", "...."},
        {"_end", "...."},
        {"end_", "...."},
        {"end1", "...."},
        {"1end", "nn.."}, // 1e is a number; the digit blocks the word
        {"aend", "...."},
        {"endx", "...."},
        {"do.x", "kk.."},
        {"a.do", "...."},
        {"if(x)then", "kk...kkkk"},
        {"downto", "kkkkkk"},
        {"1 to 5", "n.kk.n"},
        {"for i := 1 downto 0 do", "kkk......n.kkkkkk.n.kk"},
        {"dodo", "kkkk"},
        {"ifif", "kkkk"},
        {"dododo", "kkkkkk"},
        {"xdodo", "...kk"},
        {"dodox", "....."},
        {"elselse", "......."},
        {"a and not b", "..kkk.kkk.."},
        {"x shl 2 xor y", "..kkk.n.kkk.."},
    });
}

// Bytes from 128 up, and NUL, are neither blockers nor identifier characters, so they leave
// neighbouring words free and end a number.
TEST(SyntaxHighlighter, BytesFrom128SeparateWordsAndEndNumbers)
{
    expectClasses({
        {"\xE9"
         "end"
         "\xE9",
         ".kkk."},
        {"\xC0"
         "BEGIN",
         ".kkkkk"},
        {"1\xB2", "n."},
        {"\xB2"
         "1",
         ".n"},
        {"\xFF"
         "12"
         "\xFF",
         ".nn."},
        {QByteArray("end\0end", 7), "kkk.kkk"},
        {QByteArray("\0\"\0\"\0", 5), ".sss."},
    });
}

// A digit is a number unless it follows an identifier character, so in "x1.5" only the 5 colours.
// An e, E or '.' right after a number part joins the number. A sign joins the number when it
// follows an exponent letter or stands before a digit, but never at the first or last position:
// "-5" gives ".n" and "5-" gives "n.".
TEST(SyntaxHighlighter, Numbers)
{
    expectClasses({
        {"12", "nn"},       {"3.5", "nnn"},
        {"1e5", "nnn"},     {"3.5e-3", "nnnnnn"},
        {"2E+10", "nnnnn"}, {"a1", ".."},
        {"1a", "n."},       {".5", ".n"},
        {"x-5", ".nn"},     {" -5", ".nn"},
        {"-5", ".n"},       {" + ", "..."},
        {"+", "."},         {"5-", "n."},
        {"--5", ".nn"},     {" --5", "..nn"},
        {"1.2.3", "nnnnn"}, {"e5", ".."},
        {"x1.5", "...n"},   {"....", "...."},
        {"+-+-", "...."},   {"a := b-1;", "......nn."},
    });
}

// SetClassAttr always replaces the foreground. Codes 0, 1 and 2 replace the whole Style field with
// none, bold or italic, wiping flags such as underline; any other code, like 7 or -1 here, keeps
// the earlier style. For example, code 1 over italic|underline gives bold alone.
TEST(SyntaxHighlighter, StyleCodesZeroToTwoSetTheStyleOthersKeepIt)
{
    struct StyleCase {
        int32_t code;
        uint8_t plain;
        uint8_t expected;
    } cases[] = {
        {0, widgets::fsBold | widgets::fsItalic, 0}, {1, widgets::fsItalic | widgets::fsUnderline, widgets::fsBold},
        {2, widgets::fsBold, widgets::fsItalic},     {7, widgets::fsUnderline, widgets::fsUnderline},
        {-1, widgets::fsBold, widgets::fsBold},
    };
    for (const auto &c : cases) {
        const auto attrs = attrsFor("begin", classStyles(c.code), c.plain);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(attrs[size_t(i)].Style, c.expected) << "code " << c.code;
            EXPECT_EQ(attrs[size_t(i)].FC, 3) << "code " << c.code;
        }
        TLineAttr one{kPlain, kBack, c.plain, 0};
        SetClassAttr(one, c.code, 77);
        EXPECT_EQ(one, (TLineAttr{77, kBack, c.expected, 0})) << "code " << c.code;
    }
}

// Code 7 keeps what is already there: the "//" keeps the plain italic, and the "end" inside the
// comment keeps the bold from the keyword pass. Only its colour changes to the comment colour.
TEST(SyntaxHighlighter, CommentKeepsAnEarlierStyleWhenItsCodeIsOutOfRange)
{
    TSyntaxStyles styles = classStyles();
    styles.KeywordStyle = 1;
    styles.CommentStyle = 7;
    const auto attrs = attrsFor("// end", styles, widgets::fsItalic);
    EXPECT_EQ(attrs[0], (TLineAttr{4, kBack, widgets::fsItalic, 0}));
    for (size_t i = 3; i < 6; ++i)
        EXPECT_EQ(attrs[i], (TLineAttr{4, kBack, widgets::fsBold, 0})) << i;
}

// With Highlight off, no record changes at all, neither its style nor the record past the end.
TEST(SyntaxHighlighter, HighlightingOffLeavesEveryCharacterPlain)
{
    TSyntaxStyles styles = classStyles(1);
    styles.Highlight = false;
    const QByteArray line = "begin x := \"s\" + 12; // c";
    const auto attrs = attrsFor(line, styles, widgets::fsUnderline);
    for (const auto &a : attrs)
        EXPECT_EQ(a, (TLineAttr{kPlain, kBack, widgets::fsUnderline, 0}));
}

// fromSettings copies the switch, each colour and each style code unchanged, including a code such
// as 5 that keeps the earlier style when applied.
TEST(SyntaxHighlighter, StylesFollowTheSettingsRecord)
{
    TEditorSettings settings;
    settings.SyntaxHighlighting = false;
    settings.StringStyle = 1;
    settings.StringColor = 11;
    settings.CommentStyle = 0;
    settings.CommentColor = 12;
    settings.KeywordStyle = 2;
    settings.KeywordColor = 13;
    settings.NumbersStyle = 5;
    settings.NumbersColor = 14;
    const TSyntaxStyles s = TSyntaxStyles::fromSettings(settings);
    EXPECT_EQ(s, (TSyntaxStyles{false, 1, 11, 0, 12, 2, 13, 5, 14}));

    // A new window before ApplySettings: numbers bold, the rest as the settings' defaults.
    EXPECT_EQ(TSyntaxStyles(), (TSyntaxStyles{true, 0, 128, 2, 8421504, 1, 0, 1, 16711680}));
    TSyntaxStyles fromDefaults = TSyntaxStyles::fromSettings(TEditorSettings());
    EXPECT_EQ(fromDefaults.NumbersStyle, 0);
}

// The reference searches the words in this order and blanks each coloured match before the next
// word is searched, so the order can decide what later words still find.
TEST(SyntaxHighlighter, ReservedWordTableOrder)
{
    const std::vector<std::string_view> expected = {"for",   "to",  "downto", "do",   "while", "repeat", "until",
                                                    "begin", "end", "if",     "then", "else",  "and",    "div",
                                                    "mod",   "not", "or",     "shl",  "shr",   "xor"};
    EXPECT_EQ(std::vector<std::string_view>(ReservedWords.begin(), ReservedWords.end()), expected);
}

// FindWholeWord returns the 1-based position of the first unblocked match, or 0 if there is none.
// It does not fold case itself, so "END" finds nothing, and an upper-case letter does not block. A
// blocked match is passed over: "to" in "downto to" is found at 8. An empty word gives 0. With "
// a", the left test looks at the byte before the space.
TEST(SyntaxHighlighter, FindWholeWord)
{
    struct WordCase {
        QByteArray word;
        QByteArray line;
        int pos;
    } cases[] = {
        {"end", "end", 1},
        {"end", "end.", 1},
        {"end", "x.end", 0},
        {"end", "$end end", 6},
        {"end", "END", 0},
        {"end", "Aend", 2}, // upper case is no blocker
        {"end", "endA", 1},
        {"do", "dodo", 3},
        {"do", "xdodo", 4},
        {"to", "downto", 0},
        {"to", "downto to", 8},
        {"end",
         "\xE9"
         "end",
         2},
        {"end", QByteArray("\0end", 4), 2},
        {"", "abc", 0},
        {"abc", "ab", 0},
        {"else", "elselse", 0},
        {" a", "x a", 0},
        {" a", "( a", 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindWholeWord(c.word, c.line), c.pos) << c.word.toStdString() << " in " << c.line.toStdString();
}

TEST(SyntaxHighlighter, LongLinesAreColouredWhole)
{
    // Each block checks that a line of 100000 characters is coloured right up to its last
    // character.
    const qsizetype n = 100000;
    {
        const QByteArray line = QByteArray("do").repeated(n / 2);
        const auto attrs = attrsFor(line, classStyles());
        EXPECT_EQ(attrs.front().FC, 3);
        EXPECT_EQ(attrs[size_t(n - 1)].FC, 3);
        // The trailing record is left out of the count, so all n characters of the repeated "do"
        // are keywords.
        EXPECT_EQ(std::count_if(attrs.begin(), attrs.end() - 1, [](const TLineAttr &a) { return a.FC == 3; }), n);
    }
    {
        // Every do is blocked by its x but the last, which the doubled word frees.
        const QByteArray line = QByteArray("xdo").repeated(n / 3) + "do";
        const auto attrs = attrsFor(line, classStyles());
        // The count of 2 covers the two letters of the single freed "do".
        EXPECT_EQ(std::count_if(attrs.begin(), attrs.end() - 1, [](const TLineAttr &a) { return a.FC == 3; }), 2);
        EXPECT_EQ(attrs[size_t(line.size() - 1)].FC, 3);
    }
    {
        const QByteArray line = QByteArray("1e-5+").repeated(n / 5);
        const auto attrs = attrsFor(line, classStyles());
        // Index n - 2 is 99998, which falls on the '5' of the last repeat (99998 mod 5 is 3), so
        // the exponent form is still recognised at the far end.
        EXPECT_EQ(attrs[size_t(n - 2)].FC, 2);
    }
    {
        // 100000 quotes close every string they open, so the "//" after them lies outside any
        // string and starts a comment at index n. The record past the end stays plain.
        QByteArray line(n, '"');
        line += "//";
        EXPECT_EQ(attrsFor(line, classStyles()).back().FC, kPlain);
        EXPECT_EQ(attrsFor(line, classStyles())[size_t(n)].FC, 4);
        // Long runs of dots, minus signs or NUL bytes form no class anywhere.
        EXPECT_EQ(attrsFor(QByteArray(n, '.'), classStyles())[size_t(n / 2)].FC, kPlain);
        EXPECT_EQ(attrsFor(QByteArray(n, '-'), classStyles())[size_t(n / 2)].FC, kPlain);
        EXPECT_EQ(attrsFor(QByteArray(n, '\0'), classStyles())[size_t(n / 2)].FC, kPlain);
    }
}

// The handler as its steps read, without the shortcuts of the real one: repeated searches
// from the start, copies, markers written into the working copy.
namespace reference {

// A '.' is a blocker only on the left, which is why "x.end" stays plain while "end." colours.
bool leftBlocker(unsigned char c)
{
    return c == '$' || c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

bool rightBlocker(unsigned char c)
{
    return c == '$' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

// The line is taken by value, so a blocked match can be blanked with spaces in this copy, letting
// indexOf find the next one. The result is 1-based, or 0 when no match is free.
int findWholeWord(const QByteArray &word, QByteArray line)
{
    int result = 0;
    while (result == 0) {
        const qsizetype i = line.indexOf(word);
        if (i < 0)
            break;
        const qsizetype n = word.size();
        const bool left = i == 0 || !leftBlocker(uchar(line[i - 1]));
        const bool right = i + n == line.size() || !rightBlocker(uchar(line[i + n]));
        if (left && right)
            result = int(i + 1);
        else
            line.replace(i, n, QByteArray(n, ' '));
    }
    return result;
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
bool isSign(unsigned char c)
{
    return c == '+' || c == '-';
}
bool isIdent(unsigned char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The passes run in order and each overwrites the last, so comments win over keywords, keywords
// over numbers and numbers over strings.
void getLineAttr(const QByteArray &line, const TSyntaxStyles &st, TLineAttr *attrs)
{
    if (!st.Highlight)
        return;
    // Only ASCII letters are lowered; bytes from 128 up are left as they are.
    QByteArray w = line;
    for (auto &c : w)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    // Inside a string every byte becomes '_', which is an identifier character and a blocker, so
    // no number, keyword or "//" can be found there. The quotes themselves stay.
    bool in = false;
    for (auto &c : w) {
        if (c == '"')
            in = !in;
        else if (in)
            c = '_';
    }
    in = false;
    // The state is toggled before the test, so both the opening and the closing quote get the
    // string colour.
    for (qsizetype i = 0; i < w.size(); ++i) {
        if (w[i] == '"')
            in = !in;
        if (w[i] == '"' || in)
            SetClassAttr(attrs[i], st.StringStyle, st.StringColor);
    }
    // The number pass overwrites w with class letters, and saved brings back the string-masked
    // text for the keyword pass.
    const QByteArray saved = w;
    if (!w.isEmpty()) {
        // Classes: N digit, S sign, C identifier. Each following character is classed by looking
        // at the class already given to the one before it.
        const auto c0 = uchar(w[0]);
        if (isDigit(c0))
            w[0] = 'N';
        else if (isSign(c0))
            w[0] = 'S';
        else if (isIdent(c0))
            w[0] = 'C';
        for (qsizetype j = 1; j < w.size(); ++j) {
            const auto c = uchar(w[j]);
            const char p = w[j - 1];
            if (isDigit(c) && p != 'C')
                w[j] = 'N';
            else if ((c == 'e' || c == 'E') && p == 'N')
                w[j] = 'E';
            else if (isSign(c))
                w[j] = 'S';
            else if (c == '.' && p == 'N')
                w[j] = 'P';
            else if (isIdent(c))
                w[j] = 'C';
        }
        // A sign becomes a number after an exponent letter or before a digit. This loop never
        // changes the first or last position.
        for (qsizetype j = 1; j + 1 < w.size(); ++j)
            if (w[j] == 'S' && (w[j - 1] == 'E' || w[j + 1] == 'N'))
                w[j] = 'N';
        for (qsizetype j = 0; j < w.size(); ++j)
            if (w[j] == 'N' || w[j] == 'E' || w[j] == 'P')
                SetClassAttr(attrs[j], st.NumbersStyle, st.NumbersColor);
    }
    w = saved;
    // Each coloured keyword is blanked in w, so the next search for the same word moves on and
    // later words cannot use its letters.
    for (const auto word : ReservedWords) {
        const QByteArray wd(word.data(), qsizetype(word.size()));
        for (int j; (j = findWholeWord(wd, w)) > 0;) {
            for (qsizetype k = j - 1; k < j - 1 + wd.size(); ++k) {
                w[k] = ' ';
                SetClassAttr(attrs[k], st.KeywordStyle, st.KeywordColor);
            }
        }
    }
    // "//" is searched in w, where string contents are masked and keywords are blanked, so neither
    // can supply it.
    const qsizetype c = w.indexOf("//");
    if (c >= 0)
        for (qsizetype k = c; k < w.size(); ++k)
            SetClassAttr(attrs[k], st.CommentStyle, st.CommentColor);
}

} // namespace reference

TEST(SyntaxHighlighter, AgreesWithTheStepByStepHandlerOnRandomLines)
{
    // Pieces that meet at word borders, numbers, strings and comments.
    const std::vector<QByteArray> pieces = {
        "do", "to",   "downto", "end",  "END",
        "if", "else", "lse",    "e",    "E",
        "1",  "5",    ".",      "$",    "_",
        "-",  "+",    " ",      "\"",   "/",
        "//", "x",    "n",      "\xE9", QByteArray(1, '\0'),
        "Do", "or",   "xor",    "shl",  "3.5e-3",
        "a",
    };
    // The codes cover the three that set a style and one that keeps the earlier style.
    const int32_t codes[] = {0, 1, 2, 7};
    // The fixed seed makes every failing line reproducible, and the failure message prints that
    // line.
    std::mt19937 rng(12345);
    for (int round = 0; round < 20000; ++round) {
        QByteArray line;
        const int count = 1 + int(rng() % 12);
        for (int i = 0; i < count; ++i)
            line += pieces[rng() % pieces.size()];
        TSyntaxStyles styles = classStyles();
        styles.StringStyle = codes[rng() % 4];
        styles.NumbersStyle = codes[rng() % 4];
        styles.KeywordStyle = codes[rng() % 4];
        styles.CommentStyle = codes[rng() % 4];
        const uint8_t plain = uint8_t(rng() % 16);
        std::vector<TLineAttr> expected(size_t(line.size()) + 1, TLineAttr{kPlain, kBack, plain, 0});
        reference::getLineAttr(line, styles, expected.data());
        ASSERT_EQ(attrsFor(line, styles, plain), expected) << "line: " << line.toStdString();
        // rng() % 6 picks from the first six pieces, all reserved words or "END", as the word to
        // search for.
        const QByteArray word = pieces[rng() % 6];
        ASSERT_EQ(FindWholeWord(word, line), reference::findWholeWord(word, line))
            << word.toStdString() << " in " << line.toStdString();
    }
}

} // namespace
