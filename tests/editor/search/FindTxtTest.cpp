/*
 * Checks FindTextPosition, which returns the 1-based position of a pattern in a byte text at or
 * behind a 1-based start, or -1, optionally ignoring Windows-1252 letter case and optionally
 * asking for whole words. A table of fixed cases covers argument ranges, case pairs and
 * separators. A loop over all 256 bytes pins down isWordSeparator and its effect on a match.
 * Random texts are compared with literalFind, which states the rule directly on upper-cased
 * copies.
 */
#include "editor/search/FindTxt.h"

#include "platform/Cp1252.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// One table row: the arguments for FindTextPosition and the position it must return, with name
// streamed on failure to tell the rows apart.
struct FindCase {
    const char *name;
    QByteArray text;
    QByteArray pattern;
    qsizetype from;
    bool caseSensitive;
    bool wholeWord;
    qsizetype expected;
};

// Positions count from 1, so from 0 is out of range while from equal to the size is the last byte;
// in "abcab" from 4 only two bytes remain for "abc", hence -1, and in "abc abc" from 2 passes the
// first hit and returns 5.
const FindCase kCases[] = {
    // Arguments out of range.
    {"from zero", "abc", "a", 0, false, false, -1},
    {"from past the end", "abc", "c", 4, false, false, -1},
    {"from on the last byte", "abc", "c", 3, false, false, 3},
    {"empty pattern", "abc", "", 1, false, false, -1},
    {"pattern longer than text", "ab", "abc", 1, false, false, -1},
    {"pattern no longer fits behind from", "abcab", "abc", 4, false, false, -1},
    // Plain scanning.
    {"occurrence right at from", "xx abc", "abc", 4, false, false, 4},
    {"occurrence before from is passed", "abc abc", "abc", 2, false, false, 5},
    {"pattern equals text", "abc", "abc", 1, true, true, 1},
    {"no further occurrence", "abc abd", "abd", 6, false, false, -1},
    // Letter case within Windows-1252.
    {"ascii ignoring case", "Begin bEGIN", "BEGIN", 1, false, false, 1},
    {"ascii with case", "Begin bEGIN begin", "begin", 1, true, false, 13},
    {"a grave matches A grave", "x \xe0la", "\xc0LA", 1, false, false, 3},
    {"s caron matches S caron",
     "\x8a"
     "ab",
     "\x9a"
     "AB",
     1, false, false, 1},
    {"y diaeresis matches Y diaeresis", "\xff", "\x9f", 1, false, false, 1},
    {"accents keep case when asked", "\xe0", "\xc0", 1, true, false, -1},
    {"sharp s has no upper case", "\xdf", "SS", 1, false, false, -1},
    // Whole words: separators on both sides, or the text's ends.
    {"inside a longer word is passed", "xabc abc", "abc", 1, false, true, 6},
    {"only inside longer words", "xabc abcx", "abc", 1, false, true, -1},
    {"at the start and at the end", "abc", "abc", 1, false, true, 1},
    {"end of the text frees the right", "x abc", "abc", 1, false, true, 3},
    {"brackets", "(abc)", "abc", 1, false, true, 2},
    {"operators", "1+abc-2", "abc", 1, false, true, 3},
    {"line ends", "x\r\nabc\r\n", "abc", 1, false, true, 4},
    {"square and curly brackets", "[abc]{abc}", "abc", 1, false, true, 2},
    {"byte 96 separates", "`abc`", "abc", 1, false, true, 2},
    {"bytes 58 and 64 separate", ":abc@", "abc", 1, false, true, 2},
    {"bytes 94 and 126 separate", "^abc~", "abc", 1, false, true, 2},
    {"NUL separates", QByteArray("\0abc", 4), "abc", 1, false, true, 2},
    {"a digit joins on the left", "1abc", "abc", 1, false, true, -1},
    {"a digit joins on the right", "abc9", "abc", 1, false, true, -1},
    {"a letter joins", "abcZ", "abc", 1, false, true, -1},
    {"an underscore joins", "_abc abc_", "abc", 1, false, true, -1},
    {"byte 127 joins",
     "\x7f"
     "abc",
     "abc", 1, false, true, -1},
    {"byte 128 joins", "abc\x80", "abc", 1, false, true, -1},
    {"an accented letter joins",
     "\xe9"
     "abc abc\xe9",
     "abc", 1, false, true, -1},
    {"byte 255 joins", "abc\xff abc", "abc", 1, false, true, 6},
    {"left side looks before from", "xabc abc", "abc", 2, false, true, 6},
    {"whole word ignoring case", "x_Abc ABC", "abc", 1, false, true, 7},
};

} // namespace

TEST(FindTextPosition, FollowsTheRulesOfPositionsCaseAndWords)
{
    for (const auto &c : kCases)
        EXPECT_EQ(FindTextPosition(c.text, c.pattern, c.from, c.caseSensitive, c.wholeWord), c.expected) << c.name;
}

TEST(FindTextPosition, SeparatorsAreExactlyTheListedBytes)
{
    for (int b = 0; b < 256; ++b) {
        // The separators are bytes 0 to 47, 58 to 64, 91 to 94, 96 and 123 to 126; digits,
        // letters, the underscore (95) and every byte from 127 up join a word.
        const bool listed = (b <= 47) || (b >= 58 && b <= 64) || (b >= 91 && b <= 94) || b == 96
                         || (b >= 123 && b <= 126);
        EXPECT_EQ(isWordSeparator(static_cast<unsigned char>(b)), listed) << b;
        QByteArray text("ab");
        text.append(static_cast<char>(b));
        // In "ab" plus byte b, searched with case, the left side is the text's start, so the one
        // whole-word hit at 1 stands or falls with b: a blank gives 1, a '9' gives -1.
        EXPECT_EQ(FindTextPosition(text, "ab", 1, true, true), listed ? 1 : -1) << b;
    }
}

TEST(FindTextPosition, LeavesTheCallersTextAsItIs)
{
    const QByteArray text("begin End");
    const QByteArray copy = text;
    // Ignoring case makes "END" match "End" at 7, while the caller's array, compared afterwards,
    // must still hold its own bytes.
    EXPECT_EQ(FindTextPosition(text, "END", 1, false, true), 7);
    EXPECT_EQ(text, copy);
}

// The rule as stated, on upper-cased copies and position by position.
static qsizetype literalFind(QByteArray text, QByteArray pattern, qsizetype from, bool cs, bool ww)
{
    // Same argument rules as the table's first group: from must lie in 1..size, and the pattern
    // must be non-empty and fit in the text.
    if (from < 1 || from > text.size() || pattern.isEmpty() || pattern.size() > text.size())
        return -1;
    // Ignoring case is modelled by upper-casing both by-value copies with the Windows-1252 table,
    // so the caller's arrays stay as they were.
    if (!cs) {
        text = platform::cp1252::upper(text);
        pattern = platform::cp1252::upper(pattern);
    }
    // last is the final start at which the pattern still fits: a text of 5 bytes and a pattern of
    // 3 give 3.
    const qsizetype last = text.size() - pattern.size() + 1;
    for (qsizetype p = from; p <= last; ++p) {
        // mid takes 0-based offsets, hence p - 1.
        if (text.mid(p - 1, pattern.size()) != pattern)
            continue;
        if (!ww)
            return p;
        // The left neighbour sits at 0-based p - 2; p == 1 means the text starts there, which
        // frees the left side.
        const bool left = p == 1 || isWordSeparator(static_cast<unsigned char>(text[p - 2]));
        // p == last means the match ends the text; otherwise the byte right after it decides. For
        // "abc9" and "abc", last is 2, p is 1, and the byte at offset 3 is '9', which joins.
        const bool right = p == last || isWordSeparator(static_cast<unsigned char>(text[p - 1 + pattern.size()]));
        if (left && right)
            return p;
    }
    return -1;
}

TEST(FindTextPosition, AgreesWithTheRuleOnRandomTexts)
{
    // A fixed seed keeps every run on the same 3000 cases.
    std::mt19937 random(11);
    // The alphabet holds the case pairs named in the table, a blank that separates, an underscore
    // and a digit that join, and a byte with no upper case.
    const char alphabet[] = {'a', 'A', 'b', ' ', '_', '1', '\xe0', '\xc0', '\x9a', '\x8a', '\xff', '\x9f', '\xdf'};
    auto randomText = [&](int minLength, int maxLength) {
        QByteArray t;
        const int n = std::uniform_int_distribution<int>(minLength, maxLength)(random);
        for (int i = 0; i < n; ++i)
            t.append(alphabet[std::uniform_int_distribution<int>(0, sizeof alphabet - 1)(random)]);
        return t;
    };
    for (int round = 0; round < 3000; ++round) {
        const QByteArray text = randomText(0, 24);
        const QByteArray pattern = randomText(0, 3);
        // from spans 0 to size + 1, so both out-of-range ends are drawn as well; pattern lengths
        // include 0.
        const qsizetype from = std::uniform_int_distribution<int>(0, text.size() + 1)(random);
        // The two low bits of round cycle through all four combinations of the options.
        const bool cs = round & 1, ww = round & 2;
        ASSERT_EQ(FindTextPosition(text, pattern, from, cs, ww), literalFind(text, pattern, from, cs, ww))
            << "text '" << text.toHex().constData() << "' pattern '" << pattern.toHex().constData() << "' from " << from
            << " cs " << cs << " ww " << ww;
    }
}
