#include "widgets/memo/EditingRules.h"

#include <gtest/gtest.h>

TEST(EditingRules, CompletionSelectsTheFirstNameInListOrderThatBeginsWithTheWord)
{
    // List order, not sorted order: "VarArrayCreate" stands after "VymMode" here.
    const QStringList names{"abs", "VymMode", "VarArrayCreate", "val", "Écart"};
    const struct {
        const char *word;
        qsizetype index;
    } cases[] = {
        {"", -1},  {"a", 0},   {"ABS", 0}, {"absx", -1}, {"v", 1},
        {"va", 2}, {"VAL", 3}, {"x", -1},  {"é", 4},     {"vymmode", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(widgets::editrules::completionIndex(names, QString::fromUtf8(c.word)), c.index) << c.word;
    EXPECT_EQ(widgets::editrules::completionIndex({}, QStringLiteral("a")), -1);
}

TEST(EditingRules, EveryTabBecomesFourBlanks)
{
    const struct {
        QByteArray text, expanded;
    } cases[] = {
        {"", ""},           {"abc", "abc"},       {"\t", "    "},
        {"a\tb", "a    b"}, {"\t\t", "        "}, {"x\r\n\ty\t", "x\r\n    y    "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(widgets::editrules::expandTabs(c.text), c.expanded) << c.text.constData();
}

TEST(EditingRules, LeadingBlanksCountOnlyBlanks)
{
    const struct {
        const char *line;
        int blanks;
    } cases[] = {{"", 0}, {"x", 0}, {"   ", 3}, {"  x  ", 2}, {"\t x", 0}, {"    begin", 4}};
    for (const auto &c : cases)
        EXPECT_EQ(widgets::editrules::leadingBlanks(c.line), c.blanks) << c.line;
}

TEST(EditingRules, BackspaceUnindentsToAWordStartOfALineAbove)
{
    const QList<QByteArray> above{"begin", "    if x then", "        y := 1;", "", "  z"};
    const auto lineAt = [&above](int n) { return above.at(n); };
    const int line = int(above.size()); // the line below them all
    const struct {
        const char *text;
        int column;
        std::optional<int> target;
    } cases[] = {
        {"        ", 8, 2},         // "  z" has a word at 2, the nearest line that has one left of 8
        {"   ", 3, 2},              // the same line, left of 3
        {"  ", 2, 0},               // left of 2 only "begin" has a word start, at 0
        {"          x", 10, 2},     // blanks only left of the caret
        {"    x", 5, std::nullopt}, // a letter left of the caret
        {"    ", 0, std::nullopt},  // the line's start
        {"", 0, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(widgets::editrules::backspaceUnindentColumn(c.text, c.column, line, lineAt), c.target)
            << '"' << c.text << "\" at " << c.column;

    // The first line has nothing above: back to column 0.
    EXPECT_EQ(widgets::editrules::backspaceUnindentColumn("      ", 6, 0, lineAt), 0);
    // "    if x then": "if" at 4, "x" at 7, "then" at 9; from column 9 the nearest start left of it is 7.
    const auto ifLine = [](int) { return QByteArray("    if x then"); };
    EXPECT_EQ(widgets::editrules::backspaceUnindentColumn("         ", 9, 1, ifLine), 7);
    EXPECT_EQ(widgets::editrules::backspaceUnindentColumn("       ", 7, 1, ifLine), 4);
}
