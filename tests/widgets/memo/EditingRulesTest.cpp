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
