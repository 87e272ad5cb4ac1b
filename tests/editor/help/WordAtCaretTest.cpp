#include "editor/help/WordAtCaret.h"

#include <gtest/gtest.h>

TEST(WordAtCaret, TableOfCases)
{
    struct Case {
        const char *line;
        int column; // from 0: the caret stands left of this character
        const char *word;
    } cases[] = {
        {"x := JDRise(jd, 1);", 5, "JDRise"},  // on the first letter
        {"x := JDRise(jd, 1);", 8, "JDRise"},  // inside
        {"x := JDRise(jd, 1);", 10, "JDRise"}, // on the last letter
        {"x := JDRise(jd, 1);", 11, ""},       // just behind: a bracket follows
        {"my_var2 := 0", 3, "my_var2"},        // letters, digits and underscore
        {"_a1 b", 0, "_a1"},
        {"abc", 3, ""},         // just behind, end of line
        {"abc ", 3, ""},        // just behind, a blank follows
        {"x := 12345;", 7, ""}, // on a number
        {"x := 2abc;", 7, ""},  // word beginning with a digit
        {"x := a2bc;", 6, "a2bc"},
        {"Body.Name", 5, "Name"}, // caret on the N
        {"Body.Name", 2, "Body"},
        {"Body.Name", 4, ""}, // on the full stop
        {"a+b", 2, "b"},
        {"", 0, ""},     // empty line
        {"abc", 10, ""}, // behind the end of the line
        {"abc", -1, ""},
        {"caf\xe9x", 0, "caf"}, // accented letters are no identifier characters
    };
    for (const Case &c : cases) {
        EXPECT_EQ(wordAtCaret(QString::fromLatin1(c.line), c.column), QString::fromLatin1(c.word))
            << '"' << c.line << "\" column " << c.column;
    }
}
