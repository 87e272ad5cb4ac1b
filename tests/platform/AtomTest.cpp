#include "PlatformPeer.h"

#include "platform/MessageLayer.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

using platform::globalAddAtom;
using platform::globalDeleteAtom;
using platform::globalGetAtomName;

namespace {

class AtomTest : public SessionFolderTest {
protected:
    QString tablePath() const { return platform::sessionDir() + QStringLiteral("/atoms"); }
    QByteArray table() const
    {
        QFile file(tablePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void setTable(const QByteArray &content) const
    {
        QFile file(tablePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
};

} // namespace

TEST_F(AtomTest, AddGetDeleteWithReferenceCount)
{
    const quint16 hello = globalAddAtom("Hello");
    EXPECT_EQ(hello, 0xC000);
    EXPECT_EQ(globalAddAtom("second"), 0xC001);
    EXPECT_EQ(globalGetAtomName(hello, 256), QByteArray("Hello"));
    EXPECT_EQ(table(), QByteArray("C000 1 48656c6c6f\nC001 1 7365636f6e64\n"));

    // ASCII letters match without case; the first text stays.
    EXPECT_EQ(globalAddAtom("hELLO"), hello);
    EXPECT_EQ(globalGetAtomName(hello, 256), QByteArray("Hello"));
    EXPECT_TRUE(table().startsWith("C000 2 48656c6c6f\n"));
    // Letters beyond ASCII do not: e-acute and E-acute are two atoms.
    EXPECT_NE(globalAddAtom("\xe9"), globalAddAtom("\xc9"));

    globalDeleteAtom(hello);
    EXPECT_EQ(globalGetAtomName(hello, 256), QByteArray("Hello")) << "one reference left";
    globalDeleteAtom(hello);
    EXPECT_TRUE(globalGetAtomName(hello, 256).isEmpty());
    globalDeleteAtom(hello);       // unknown by now: ignored
    globalDeleteAtom(0x1234);
    EXPECT_EQ(globalAddAtom("new"), 0xC000) << "the lowest free atom";
    EXPECT_EQ(globalGetAtomName(0xC001, 256), QByteArray("second"));
}

TEST_F(AtomTest, LengthLimitsAndBuffer)
{
    EXPECT_EQ(globalAddAtom(QByteArray()), 0);
    EXPECT_EQ(globalAddAtom(QByteArray(256, 'x')), 0);
    const QByteArray longest(255, 'y');
    const quint16 atom = globalAddAtom(longest);
    ASSERT_NE(atom, 0);
    EXPECT_EQ(globalGetAtomName(atom, 1024), longest);
    EXPECT_EQ(globalGetAtomName(atom, 256), longest);
    EXPECT_EQ(globalGetAtomName(atom, 4), QByteArray("yyy"));
    EXPECT_TRUE(globalGetAtomName(atom, 1).isEmpty());
    EXPECT_TRUE(globalGetAtomName(atom, 0).isEmpty());
    // Every byte value travels, line breaks included.
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    const quint16 binary = globalAddAtom(all);
    EXPECT_EQ(globalGetAtomName(binary, 256), all);
}

TEST_F(AtomTest, TableWrittenByOthersIsReadTolerantly)
{
    static const char content[] =
             "C005 2 616263\r\n"      // CR LF lines
             "c006 1 646566\n"        // lower-case atom
             "C005 1 787878\n"        // second line for one atom: the first counts
             "BFFF 1 6161\n"          // below C000
             "C007 0 6262\n"          // count 0
             "C008 x 6363\n"          // count not a number
             "C009 1 6\n"             // odd hex
             "C00A 1 zz\n"            // not hex
             "C00B 1\n"               // no text
             "garbage \xff\x00\n"
             "C00C 1 6868 extra\n"
             "C00D 1 646566";         // no final line end
    setTable(QByteArray(content, sizeof content - 1));
    EXPECT_EQ(globalGetAtomName(0xC005, 256), QByteArray("abc"));
    EXPECT_EQ(globalGetAtomName(0xC006, 256), QByteArray("def"));
    EXPECT_EQ(globalGetAtomName(0xC00D, 256), QByteArray("def"));
    for (const quint16 atom : {0xBFFF, 0xC007, 0xC008, 0xC009, 0xC00A, 0xC00B, 0xC00C})
        EXPECT_TRUE(globalGetAtomName(atom, 256).isEmpty()) << std::hex << atom;
    EXPECT_EQ(globalAddAtom("ABC"), 0xC005);
    EXPECT_EQ(globalAddAtom("new"), 0xC000);
    // The rewritten table holds the valid entries only, in the exact format.
    EXPECT_EQ(table(), QByteArray("C000 1 6e6577\nC005 3 616263\nC006 1 646566\nC00D 1 646566\n"));
}

TEST_F(AtomTest, FullTableRefusesNewTexts)
{
    QByteArray content;
    for (int atom = 0xC000; atom <= 0xFFFF; ++atom)
        content += QByteArray::number(atom, 16).toUpper() + " 1 " + QByteArray::number(atom).toHex() + "\n";
    setTable(content);
    EXPECT_EQ(globalAddAtom("fresh"), 0);
    EXPECT_EQ(globalAddAtom(QByteArray::number(0xD000)), 0xD000) << "an existing text still counts up";
    globalDeleteAtom(0xC123);
    EXPECT_EQ(globalAddAtom("fresh"), 0xC123);
    EXPECT_EQ(globalAddAtom("other"), 0);
}

TEST_F(AtomTest, TwoProcessesAddingAtOnceLoseNothing)
{
    constexpr int count = 150;
    Peer peer({QStringLiteral("addatoms"), QStringLiteral("peer"), QString::number(count)});
    QSet<quint16> mine;
    for (int i = 0; i < count; ++i)
        mine.insert(globalAddAtom("mine" + QByteArray::number(i)));
    ASSERT_TRUE(peer.finish(30000));
    EXPECT_EQ(mine.size(), count);
    EXPECT_FALSE(mine.contains(0));
    QSet<quint16> theirs;
    for (quint16 atom = 0xC000; atom < 0xC000 + 2 * count; ++atom) {
        const QByteArray text = globalGetAtomName(atom, 256);
        EXPECT_FALSE(text.isEmpty()) << std::hex << atom;
        if (text.startsWith("peer"))
            theirs.insert(atom);
    }
    EXPECT_EQ(theirs.size(), count);
    EXPECT_TRUE(globalGetAtomName(quint16(0xC000 + 2 * count), 256).isEmpty());
}
