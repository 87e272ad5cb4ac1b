/*
 * Checks the cp1252 conversion functions: that all 256 bytes survive toUnicode then fromUnicode,
 * that some bytes map to fixed characters, and how upper() changes single bytes.
 */
#include "platform/Cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(platform::cp1252::fromUnicode(platform::cp1252::toUnicode(all)), all);
}

TEST(Cp1252, MapsTheWesternTable)
{
    EXPECT_EQ(platform::cp1252::toUnicode("\x80"), QString(QChar(0x20AC)));
    EXPECT_EQ(platform::cp1252::toUnicode("\x8a\x9f"), QString::fromUtf8("\xc5\xa0\xc5\xb8"));
    // 0x81 has no character in the table and comes through as U+0081, which is what keeps the
    // round trip lossless.
    EXPECT_EQ(platform::cp1252::toUnicode("\x81"), QString(QChar(0x81)));
}

TEST(Cp1252, UpperCaseStaysInTheTable)
{
    struct Case {
        unsigned char in, out;
    } cases[] = {
        {'a', 'A'},   {'Z', 'Z'},   {0xE0, 0xC0}, {0x9A, 0x8A}, {0xFF, 0x9F},
        {0xDF, 0xDF}, {0xB5, 0xB5}, {'1', '1'},   {0x9C, 0x8C},
    };
    // A byte whose upper case is not in the table, such as 0xDF or 0xB5, comes back unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(platform::cp1252::upper(c.in), c.out) << int(c.in);
}
