/*
 * Tests the script checker and the error report builder of standin. check turns each error of
 * standin::checkScript into a (line, message) pair, so a table of scripts and their expected
 * errors can be compared with a single EXPECT_EQ per case. A second test fixes the exact report
 * text and its cut at 255 bytes.
 */
#include "tools/qv/ScriptCheck.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    QList<QByteArray> script;
    QList<std::pair<int, QByteArray>> errors;
};

// Keeps the order in which checkScript returns the errors; the table below expects them in the
// order of their lines.
QList<std::pair<int, QByteArray>> check(const QList<QByteArray> &script)
{
    QList<std::pair<int, QByteArray>> out;
    for (const auto &e : standin::checkScript(script))
        out.append({e.line, e.message});
    return out;
}

} // namespace

TEST(StandInScriptCheck, FindsOpenStringsAndUnbalancedBlocks)
{
    const Case cases[] = {
        {{}, {}},
        {{"x := 1;"}, {}},
        {{"begin", "  writeln(\"hi\");", "end"}, {}},
        {{"BEGIN", "End"}, {}},
        {{"s := \"a", "t := \"\""}, {{1, "Unterminated string"}}},
        {{"s := \"\"\"", "x", "y := \"\"\"\""}, {{1, "Unterminated string"}}},
        // Quotes and block words inside comments do not count, inside strings neither.
        {{"// \"open", "x := 1; // begin"}, {}},
        {{"s := \"// begin\"", "t := \"end\""}, {}},
        {{"begin", "  x := 1"}, {{2, "'end' expected"}}},
        {{"begin begin", "end", "", ""}, {{4, "'end' expected"}}},
        {{"end"}, {{1, "'end' without 'begin'"}}},
        // Only whole words: beginner, endless and _end are names.
        {{"beginner := endless + _end + end2"}, {}},
        {{"begin", "s := \"x", "x"}, {{2, "Unterminated string"}, {3, "'end' expected"}}},
    };
    // On failure the script's lines, joined with "|", name the case that broke.
    for (const auto &c : cases)
        EXPECT_EQ(check(c.script), c.errors) << c.script.join("|").constData();
}

TEST(StandInScriptCheck, ReportFitsAnAtom)
{
    EXPECT_EQ(standin::errorReport(26, 3, "'end' expected"),
              QByteArray("Torvane Orbitarum Error Message\r\n26\r\n3\r\n'end' expected"));
    // A 400-byte message makes the report 255 bytes: the heading, run and line fields stay whole
    // and only the message is cut.
    const QByteArray report = standin::errorReport(1, 1, QByteArray(400, 'm'));
    EXPECT_EQ(report.size(), 255);
    EXPECT_TRUE(report.startsWith("Torvane Orbitarum Error Message\r\n1\r\n1\r\nmmm"));
}
