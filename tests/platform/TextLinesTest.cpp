/*
 * Tests platform::splitLines and joinLinesCrLf. CR, LF and CRLF each end a line, a final line end
 * adds no empty line, and an empty text gives no lines. LF followed by CR counts as two ends, as
 * does CR followed by CRLF. Joining puts CRLF after every line, the last one included, and an
 * empty list gives an empty text.
 */
#include "platform/TextLines.h"

#include <gtest/gtest.h>

TEST(TextLines, SplitsAtEveryKindOfLineEnd)
{
    struct Case {
        const char *text;
        QList<QByteArray> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\n", {"a", "b", "c"}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::splitLines(c.text), c.lines) << c.text;
}

TEST(TextLines, JoinsWithCrLfAfterEveryLine)
{
    EXPECT_EQ(platform::joinLinesCrLf({}), QByteArray());
    EXPECT_EQ(platform::joinLinesCrLf({"a", "", "b"}), QByteArray("a\r\n\r\nb\r\n"));
}
