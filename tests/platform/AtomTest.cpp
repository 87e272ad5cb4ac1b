#include "PlatformPeer.h"

#include "platform/MessageLayer.h"
#include "platform/MessageLayerAtomTable.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <unistd.h>

using platform::globalAddAtom;
using platform::globalDeleteAtom;
using platform::globalGetAtomName;

namespace {

class AtomTest : public SessionFolderTest {
protected:
    QString tablePath() const { return platform::sessionDir().value() + QStringLiteral("/atoms"); }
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
    globalDeleteAtom(hello); // unknown by now: ignored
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

TEST_F(AtomTest, TableWrittenByOthersIsReadExactlyAndItsOtherLinesKept)
{
    static const char content[] = "C005 2 616263\r\n"          // CR LF lines
                                  "c006 1 646566\n"            // lower-case atom
                                  "C005 1 787878\n"            // second line for one atom: the first counts
                                  "BFFF 1 6161\n"              // below C000
                                  "C007 0 6262\n"              // count 0
                                  "C008 1\0junk 6363\n"        // count with a NUL
                                  "C009\t1 6464\n"             // tab
                                  "C00A 1 6565\rC00B 1 6666\n" // lone CR
                                  "C00C 1 6868 extra\n"
                                  "C00E 2147483648 6969\n" // count of 2^31
                                  "C00D 1 646566";         // no final line end
    setTable(QByteArray(content, sizeof content - 1));
    EXPECT_EQ(globalGetAtomName(0xC005, 256), QByteArray("abc"));
    EXPECT_EQ(globalGetAtomName(0xC00D, 256), QByteArray("def"));
    EXPECT_EQ(globalGetAtomName(0xC00E, 256), QByteArray("ii"));
    for (const quint16 atom : {0xBFFF, 0xC006, 0xC007, 0xC008, 0xC009, 0xC00A, 0xC00B, 0xC00C})
        EXPECT_TRUE(globalGetAtomName(atom, 256).isEmpty()) << std::hex << atom;
    globalDeleteAtom(0xC006); // not served: nothing changes
    EXPECT_EQ(table(), QByteArray(content, sizeof content - 1));

    EXPECT_EQ(globalAddAtom("ABC"), 0xC005);
    EXPECT_EQ(globalAddAtom("II"), 0xC00E);
    EXPECT_EQ(globalAddAtom("new"), 0xC000);
    // Only the changed entries are written anew; every other line stands as it was.
    static const char rewritten[] = "C005 3 616263\n"
                                    "c006 1 646566\n"
                                    "C005 1 787878\n"
                                    "BFFF 1 6161\n"
                                    "C007 0 6262\n"
                                    "C008 1\0junk 6363\n"
                                    "C009\t1 6464\n"
                                    "C00A 1 6565\rC00B 1 6666\n"
                                    "C00C 1 6868 extra\n"
                                    "C00E 2147483649 6969\n"
                                    "C000 1 6e6577\n"
                                    "C00D 1 646566";
    EXPECT_EQ(table(), QByteArray(rewritten, sizeof rewritten - 1));
}

TEST_F(AtomTest, HeldTableLockMakesEveryCallFailInsteadOfWaiting)
{
    setTable("C000 1 6f6c64\n");
    // A peer that keeps the lock: flock locks belong to the open file, so another open of
    // the file in this process meets this one as a peer's would.
    const QByteArray lockPath = QFile::encodeName(platform::sessionDir().value() + QStringLiteral("/atoms.lock"));
    const int peerFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(peerFd, 0);
    ASSERT_EQ(::flock(peerFd, LOCK_EX), 0);

    // Each call runs on a thread of its own, so that a call that would wait for ever fails
    // the test instead of hanging it; releasing the lock at the end lets it finish.
    auto added = std::async(std::launch::async, [] { return globalAddAtom("text"); });
    auto name = std::async(std::launch::async, [] { return globalGetAtomName(0xC000, 256); });
    auto deleted = std::async(std::launch::async, [] { globalDeleteAtom(0xC000); });
    const auto limit = std::chrono::seconds(15);
    const bool addReturned = added.wait_for(limit) == std::future_status::ready;
    const bool nameReturned = name.wait_for(limit) == std::future_status::ready;
    const bool deleteReturned = deleted.wait_for(limit) == std::future_status::ready;
    ::close(peerFd);
    EXPECT_TRUE(addReturned);
    EXPECT_TRUE(nameReturned);
    EXPECT_TRUE(deleteReturned);
    const quint16 atom = added.get();
    const QByteArray text = name.get();
    deleted.wait();
    if (addReturned && nameReturned && deleteReturned) {
        EXPECT_EQ(atom, 0) << "a failed add";
        EXPECT_TRUE(text.isEmpty()) << "an unreadable atom";
        EXPECT_EQ(table(), QByteArray("C000 1 6f6c64\n")) << "nothing was written meanwhile";
    }

    // Once the lock is free again, every call works.
    EXPECT_EQ(globalGetAtomName(0xC000, 256), QByteArray("old"));
    EXPECT_EQ(globalAddAtom("text"), 0xC001);
}

TEST_F(AtomTest, WindowReadingAnAtomUnderAHeldLockGoesOnWithTheNextMessage)
{
    Peer window({QStringLiteral("window"), QStringLiteral("TQVEditorForm"), QStringLiteral("Editor")});
    ASSERT_TRUE(window.waitForLine(QStringLiteral("ready")));
    const quint16 atom = globalAddAtom("report");
    ASSERT_NE(atom, 0);
    const QByteArray lockPath = QFile::encodeName(platform::sessionDir().value() + QStringLiteral("/atoms.lock"));
    const int peerFd = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(peerFd, 0);
    ASSERT_EQ(::flock(peerFd, LOCK_EX), 0);
    ASSERT_TRUE(platform::postMessage(QStringLiteral("TQVEditorForm"), 3129, atom, 0));
    ASSERT_TRUE(platform::postMessage(QStringLiteral("TQVEditorForm"), 3133, 1, 2));
    const bool answered = window.waitForLine(QStringLiteral("msg 3133 1 2"), 15000);
    ::close(peerFd);
    EXPECT_TRUE(answered) << window.lines().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(window.lines().contains(QStringLiteral("atom "))) << "the atom read as an empty text";
    ASSERT_TRUE(platform::postMessage(QStringLiteral("TQVEditorForm"), 9999, 0, 0));
    EXPECT_TRUE(window.finish());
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

TEST_F(AtomTest, TableLargerThanTheLargestValidTableIsRefused)
{
    // The largest valid table: every atom, each with a count of 32 digits and a text of
    // 255 bytes, CR LF ended.
    const QByteArray count(platform::AtomTable::kMaxCountDigits, '9');
    QByteArray largest;
    for (int atom = 0xC000; atom <= 0xFFFF; ++atom)
        largest += QByteArray::number(atom, 16).toUpper() + ' ' + count + ' '
                 + QByteArray(255, char((atom & 0x7F) | 0x20)).toHex() + "\r\n";
    ASSERT_EQ(largest.size(), platform::AtomTable::kMaxTableSize);
    setTable(largest);
    EXPECT_EQ(globalGetAtomName(0xC041, 256), QByteArray(255, 'a'));
    // Its counts are at their last digit: counting one up fails, as a full table does.
    EXPECT_EQ(globalAddAtom(QByteArray(255, 'a')), 0);

    // One byte more is no table: every call fails and nothing is written.
    setTable(largest + "\n");
    EXPECT_TRUE(globalGetAtomName(0xC041, 256).isEmpty());
    EXPECT_EQ(globalAddAtom("text"), 0);
    globalDeleteAtom(0xC041);
    EXPECT_EQ(table(), largest + "\n");

    // Nor is a file of a gigabyte, which is not read (it holds no blocks on disk).
    setTable("C000 1 6f6c64\n");
    ASSERT_TRUE(QFile::resize(tablePath(), qint64(1) << 30));
    EXPECT_TRUE(globalGetAtomName(0xC000, 256).isEmpty());
    EXPECT_EQ(globalAddAtom("text"), 0);
    EXPECT_EQ(QFileInfo(tablePath()).size(), qint64(1) << 30);

    // A count of more digits than any count has is a line of another form: kept, not served.
    setTable("C000 " + QByteArray(platform::AtomTable::kMaxCountDigits + 1, '1') + " 6f6c64\n");
    EXPECT_TRUE(globalGetAtomName(0xC000, 256).isEmpty());
    EXPECT_EQ(globalAddAtom("new"), 0xC000);
    EXPECT_EQ(globalGetAtomName(0xC000, 256), QByteArray("new"));
    EXPECT_TRUE(table().startsWith("C000 " + QByteArray(platform::AtomTable::kMaxCountDigits + 1, '1') + " 6f6c64\n"));
}
