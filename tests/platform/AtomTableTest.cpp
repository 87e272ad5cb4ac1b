/*
 * Tests the atom table reader and writer in platform::AtomTable. The tests check which lines are
 * served, that serialize() gives back the parsed bytes until something changes, how counts of any
 * length count up and down, and that lines outside the format survive rewrites. Each test parses
 * bytes, calls text, add or release, and compares what serialize writes. The last test feeds
 * randomly damaged tables to atomoracle::check, which compares the reader with an independent
 * regular-expression reading.
 */
#include "AtomTableOracle.h"

#include "platform/MessageLayerAtomTable.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using platform::AtomTable;

namespace {

// One line of table content, the atom its first four bytes name, and the text the table must serve
// for that atom.
struct LineCase {
    const char *why;
    QByteArray line;
    quint16 atom;
    std::optional<QByteArray> text; // nothing: not served
};

// Takes an explicit length so that embedded NUL bytes stay in the data; building a QByteArray from
// a bare char pointer stops at the first NUL.
QByteArray bytes(const char *s, size_t n)
{
    return QByteArray(s, qsizetype(n));
}

} // namespace

TEST(AtomTableTest, OnlyLinesInTheFormatAreServed)
{
    // 255 bytes give 510 hex digits, the most the format allows; the "256 bytes" case at the end
    // is one byte over and must not be served.
    const QByteArray longest = QByteArray(255, 'z').toHex();
    const LineCase cases[] = {
        {"LF", "C005 2 616263\n", 0xC005, "abc"},
        {"CR LF", "C005 2 616263\r\n", 0xC005, "abc"},
        {"last line without its end", "C005 2 616263", 0xC005, "abc"},
        {"lowest atom", "C000 1 61\n", 0xC000, "a"},
        {"highest atom", "FFFF 1 61\n", 0xFFFF, "a"},
        {"count of 2^31", "C005 2147483648 61\n", 0xC005, "a"},
        {"count beyond 64 bits", "C005 123456789012345678901234567890 61\n", 0xC005, "a"},
        {"count with a leading zero", "C005 01 61\n", 0xC005, "a"},
        {"255 bytes", "C005 1 " + longest + "\n", 0xC005, QByteArray(255, 'z')},
        {"every byte value in hex", "C005 1 00ff0d0a20\n", 0xC005, bytes("\0\xff\r\n ", 5)},
        {"lower-case atom", "c005 1 61\n", 0xC005, {}},
        {"lower-case hex digit in the atom", "C00a 1 61\n", 0xC00A, {}},
        {"atom below C000", "BFFF 1 61\n", 0xBFFF, {}},
        {"five-digit atom", "C0050 1 61\n", 0xC005, {}},
        {"count 0", "C005 0 61\n", 0xC005, {}},
        {"count 00", "C005 00 61\n", 0xC005, {}},
        {"count with a sign", "C005 +1 61\n", 0xC005, {}},
        {"negative count", "C005 -1 61\n", 0xC005, {}},
        {"count with NUL and junk", bytes("C005 1\0junk 61\n", 15), 0xC005, {}},
        {"count not a number", "C005 x 61\n", 0xC005, {}},
        {"tab after the atom", "C005\t1 61\n", 0xC005, {}},
        {"tab after the count", "C005 1\t61\n", 0xC005, {}},
        {"two blanks", "C005  1 61\n", 0xC005, {}},
        {"leading blank", " C005 1 61\n", 0xC005, {}},
        {"trailing blank", "C005 1 61 \n", 0xC005, {}},
        {"fourth field", "C005 1 61 62\n", 0xC005, {}},
        {"lone CR as the line end", "C005 1 61\r", 0xC005, {}},
        {"two CRs before LF", "C005 1 61\r\r\n", 0xC005, {}},
        {"upper-case hex text", "C005 1 6A\n", 0xC005, {}},
        {"odd hex", "C005 1 616\n", 0xC005, {}},
        {"not hex", "C005 1 zz\n", 0xC005, {}},
        {"no text", "C005 1\n", 0xC005, {}},
        {"empty text", "C005 1 \n", 0xC005, {}},
        {"256 bytes", "C005 1 " + QByteArray(256, 'z').toHex() + "\n", 0xC005, {}},
    };
    // Each case checks four things: the served text, a byte-exact write-back, a release that
    // succeeds only for served atoms, and agreement with the oracle.
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.why);
        AtomTable table = AtomTable::parse(c.line);
        EXPECT_EQ(table.text(c.atom), c.text);
        EXPECT_EQ(table.serialize(), c.line) << "read and written back unchanged";
        EXPECT_EQ(table.release(c.atom), c.text.has_value());
        EXPECT_EQ(atomoracle::check(c.line), std::string());
    }
}

TEST(AtomTableTest, RewriteKeepsOtherLinesAsTheyStand)
{
    // Mixes served and unserved lines: a lower-case atom, a tab, a second line for C005, an empty
    // line, a lone CR that joins two entries into one line, a NUL in a count, and a served last
    // line without a line end.
    const QByteArray content = QByteArray("c006 1 646566\r\n"
                                          "C005 2 616263\r\n"
                                          "C007 1\tjunk\n"
                                          "C005 1 787878\n" // a second line for C005: not served
                                          "\n"
                                          "C008 1 6868\rC009 1 6969\n")
                             + bytes("C00A 1\0x 61\n", 12) + "C00B 3 6b6b"; // served, but without a line end
    AtomTable table = AtomTable::parse(content);
    EXPECT_EQ(table.text(0xC005), QByteArray("abc"));
    EXPECT_EQ(table.text(0xC00B), QByteArray("kk"));
    for (const quint16 atom : {0xC006, 0xC007, 0xC008, 0xC009, 0xC00A})
        EXPECT_EQ(table.text(atom), std::nullopt) << std::hex << atom;

    // "ABC" matches the served "abc" without regard to case, so C005 counts up from 2 to 3 instead
    // of taking a new atom.
    EXPECT_EQ(table.add("ABC"), 0xC005);
    // The lowest atom not served is C000, because none of the lines naming it or c006 are in the
    // format.
    EXPECT_EQ(table.add("def"), 0xC000) << "an unserved line's text is not matched";
    // C00B goes from 3 to 2. In the expected bytes it gains a line end so that the new C000 line
    // can follow it.
    EXPECT_TRUE(table.release(0xC00B));
    EXPECT_FALSE(table.release(0xC006));
    // Only the rewritten entries change form: C005 loses its CR and ends in LF. Every unserved
    // line keeps its bytes and its place.
    EXPECT_EQ(table.serialize(), QByteArray("c006 1 646566\r\n"
                                            "C005 3 616263\n"
                                            "C007 1\tjunk\n"
                                            "C005 1 787878\n"
                                            "\n"
                                            "C008 1 6868\rC009 1 6969\n")
                                     + bytes("C00A 1\0x 61\n", 12) + "C00B 2 6b6b\n" + "C000 1 646566\n");

    // The entry goes at 0; the second line for its atom stays, and is read at the next turn.
    EXPECT_TRUE(table.release(0xC005));
    // After the add above the count was 3: the first release leaves 2, this one 1, and the next 0.
    EXPECT_TRUE(table.release(0xC005));
    EXPECT_TRUE(table.release(0xC005));
    // This table object does not move on to the second C005 line; only a fresh parse of the
    // written bytes serves it.
    EXPECT_EQ(table.text(0xC005), std::nullopt);
    const QByteArray after = table.serialize();
    EXPECT_FALSE(after.contains("616263"));
    EXPECT_EQ(AtomTable::parse(after).text(0xC005), QByteArray("xxx"));
}

TEST(AtomTableTest, LineWithoutItsEndStaysLastAndUnchanged)
{
    // The last line is lower-case and has no line end, so it is not served and C001 counts as
    // free. The new line is put in before it, so it stays last.
    AtomTable table = AtomTable::parse("C000 1 61\nc001 1 62");
    EXPECT_EQ(table.add("new"), 0xC001);
    EXPECT_EQ(table.serialize(), QByteArray("C000 1 61\nC001 1 6e6577\nc001 1 62"));
}

TEST(AtomTableTest, CountsOfAnySizeCountUpAndDown)
{
    // One count as written in the table, followed by the texts expected after one add and after
    // one release.
    struct Case {
        QByteArray count;
        QByteArray up;
        QByteArray down; // empty: the entry goes
    };
    // The counts cross the 32-bit and 64-bit limits and go beyond them, so they are worked on as
    // decimal text. Leading zeros are dropped on rewrite: "0010" becomes "11" or "9".
    const Case cases[] = {
        {"1", "2", ""},
        {"9", "10", "8"},
        {"10", "11", "9"},
        {"0010", "11", "9"},
        {"2147483647", "2147483648", "2147483646"},
        {"4294967295", "4294967296", "4294967294"},
        {"18446744073709551615", "18446744073709551616", "18446744073709551614"},
        {"99999999999999999999999", "100000000000000000000000", "99999999999999999999998"},
        {"100000000000000000000000", "100000000000000000000001", "99999999999999999999999"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count.constData());
        AtomTable up = AtomTable::parse("D000 " + c.count + " 7878\n");
        // "XX" matches the stored "xx" without regard to case, so this is a count-up of D000 and
        // not a new atom.
        EXPECT_EQ(up.add("XX"), 0xD000);
        EXPECT_EQ(up.serialize(), "D000 " + c.up + " 7878\n");
        AtomTable down = AtomTable::parse("D000 " + c.count + " 7878\n");
        EXPECT_TRUE(down.release(0xD000));
        // A release from 1 removes the only line, which leaves an empty table.
        EXPECT_EQ(down.serialize(), c.down.isEmpty() ? QByteArray() : "D000 " + c.down + " 7878\n");
    }
}

TEST(AtomTableTest, RandomTablesAreReadAsTheFormatSays)
{
    // Valid lines, then bytes changed, inserted or removed at random; a fixed seed keeps
    // a failure reproducible.
    QRandomGenerator random(20261216);
    // The characters that sit at the format's edges: hex digits of both cases, the atom's lead
    // letter, blank, tab, CR, LF, signs, NUL and 0xFF.
    const QByteArray alphabet = QByteArray("0123456789abcdefABCDEFCcx \t\r\n+-") + bytes("\0\xff", 2);
    for (int round = 0; round < 400; ++round) {
        QByteArray content;
        const int lines = random.bounded(1, 8);
        for (int i = 0; i < lines; ++i) {
            // Atoms C000 to C005, and in about a quarter of the lines FFF0 to FFF5, near the top
            // of the range.
            const quint32 atom = 0xC000 + random.bounded(6) + (random.bounded(4) == 0 ? 0x3FF0 : 0);
            // About a third of the counts are random 64-bit values, which may be 0 (not served);
            // the rest are 1 to 3.
            const quint64 count = random.bounded(3) == 0 ? random.generate64() : random.bounded(1, 4);
            QByteArray text(random.bounded(1, 5), Qt::Uninitialized);
            for (char &c : text)
                c = char(random.bounded(256));
            // Starts from a well-formed line, ended by CR LF or LF at random.
            content += QByteArray::number(atom, 16).toUpper() + ' ' + QByteArray::number(count) + ' ' + text.toHex()
                     + (random.bounded(2) ? "\r\n" : "\n");
        }
        // Up to three single-byte changes: a byte replaced, a byte inserted, or a byte removed at
        // a random place.
        const int changes = random.bounded(4);
        for (int i = 0; i < changes && !content.isEmpty(); ++i) {
            const qsizetype at = random.bounded(content.size());
            const char c = alphabet[random.bounded(alphabet.size())];
            switch (random.bounded(3)) {
            case 0: content[at] = c; break;
            case 1: content.insert(at, c); break;
            default: content.remove(at, 1); break;
            }
        }
        const std::string failure = atomoracle::check(content);
        // Prints the content as hex so a failure can be rebuilt. The loop stops at the first
        // failure so the report stays short.
        EXPECT_EQ(failure, std::string()) << content.toHex().constData();
        if (!failure.empty())
            break;
    }
}
