#include "common/DescriptionHeader.h"

#include <gtest/gtest.h>

namespace {

TEST(DescriptionHeader, ReadsTheTextBehindTheMarker)
{
    struct Case {
        const char *firstLine;
        bool header;
        const char *description;
    } cases[] = {
        {"   //*  Moon  ", true, "Moon"},
        {"//*", true, ""},
        {"// abc", false, ""},
        {"//**", true, "*"},
        {"//*abc", true, "abc"},
        {"\t \x01//* a  b \r", true, "a  b"},
        {"/ /* x", false, ""},
        {"x //* y", false, ""},
        {"", false, ""},
    };
    for (const auto &c : cases) {
        const QString line = QString::fromLatin1(c.firstLine);
        EXPECT_EQ(header::isHeaderLine(line), c.header) << c.firstLine;
        EXPECT_EQ(header::descriptionOf(line), QString::fromLatin1(c.description)) << c.firstLine;
        EXPECT_EQ(header::hasHeader(QStringList{line, "second"}), c.header) << c.firstLine;
        EXPECT_EQ(header::descriptionOf(QStringList{line}), QString::fromLatin1(c.description));
    }
}

TEST(DescriptionHeader, OnlyTheFirstLineCounts)
{
    EXPECT_FALSE(header::hasHeader({}));
    EXPECT_EQ(header::descriptionOf(QStringList{}), QString());
    EXPECT_FALSE(header::hasHeader({"begin", "//* late"}));
    EXPECT_EQ(header::descriptionOf(QStringList{"begin", "//* late"}), QString());
}

TEST(DescriptionHeader, TrimsCodesUpToBlankOnly)
{
    // The length 6 keeps the leading NUL in the string, and codes 0 through 32 are stripped from
    // both ends, leaving "a".
    EXPECT_EQ(header::trimmed(QString::fromLatin1("\x00\x1f a \x20", 6)), QStringLiteral("a"));
    // Code 160 (no-break space) is kept.
    EXPECT_EQ(header::trimmed(QStringLiteral("\u00a0a\u00a0")), QStringLiteral("\u00a0a\u00a0"));
    EXPECT_EQ(header::trimmed(QStringLiteral("  ")), QString());
}

TEST(DescriptionHeader, WritesMarkerBlankAndText)
{
    EXPECT_EQ(header::headerLine("abc"), QStringLiteral("//* abc"));
    EXPECT_EQ(header::headerLine(""), QStringLiteral("//* "));
    // Written as given; the editor trims before, the explorer does not.
    EXPECT_EQ(header::headerLine("  x "), QStringLiteral("//*   x "));
}

TEST(DescriptionHeader, ReplacesAHeaderOrInsertsOne)
{
    struct Case {
        QStringList before;
        QStringList after;
    } cases[] = {
        {{}, {"//* abc"}},
        {{"//*abc"}, {"//* abc"}},
        {{"  //*  old text  ", "begin"}, {"//* abc", "begin"}},
        {{"// abc", "end."}, {"//* abc", "// abc", "end."}},
        {{""}, {"//* abc", ""}},
    };
    // A first line without a marker, an empty one included, stays below the inserted header, and a
    // marker glued to its text is rewritten as marker, one blank and the new text.
    for (const auto &c : cases)
        EXPECT_EQ(header::withHeader(c.before, "abc"), c.after) << c.before.join('|').toStdString();
}

} // namespace
