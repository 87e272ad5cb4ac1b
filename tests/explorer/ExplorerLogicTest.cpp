#include "explorer/ExplorerLogic.h"
#include "support/CacheHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/OddFiles.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace explorer;

namespace {

// Writes raw bytes with no line-end conversion, so each case controls exactly what the reader
// sees.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Returns a marker instead of empty bytes, so a missing file never equals an empty one.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

} // namespace

TEST(FolderHistory, WalkBackForwardThenNewFolderDropsTheForwardPart)
{
    FolderHistory h;
    // An empty history has index -1, and every move from it fails.
    EXPECT_EQ(h.index(), -1);
    EXPECT_FALSE(h.canGoBack());
    EXPECT_FALSE(h.canGoForward());
    EXPECT_FALSE(h.stepBack());

    h.add("/A");
    h.add("/B");
    h.add("/C");
    ASSERT_TRUE(h.stepBack());
    EXPECT_EQ(h.current(), "/B");
    EXPECT_TRUE(h.canGoBack());
    EXPECT_TRUE(h.canGoForward());
    ASSERT_TRUE(h.stepBack());
    EXPECT_EQ(h.current(), "/A");
    EXPECT_FALSE(h.canGoBack());
    EXPECT_TRUE(h.canGoForward());
    EXPECT_FALSE(h.stepBack());
    ASSERT_TRUE(h.stepForward());
    EXPECT_EQ(h.current(), "/B");
    // Adding after stepping back to /B drops /C, the part ahead of the current entry, and makes /D
    // the last entry at index 2.
    h.add("/D");
    EXPECT_EQ(h.entries(), QStringList({"/A", "/B", "/D"}));
    EXPECT_EQ(h.index(), 2);
    EXPECT_FALSE(h.canGoForward());
    EXPECT_FALSE(h.stepForward());
}

TEST(FolderHistory, SamePathTwiceGivesOneEntryComparedWithCase)
{
    FolderHistory h;
    h.add("/A");
    // Adding the current path again is ignored. The comparison is case-sensitive, so /a becomes a
    // new entry.
    h.add("/A");
    EXPECT_EQ(h.entries(), QStringList({"/A"}));
    h.add("/a");
    EXPECT_EQ(h.entries(), QStringList({"/A", "/a"}));
    h.clear();
    EXPECT_EQ(h.index(), -1);
    EXPECT_TRUE(h.entries().isEmpty());
}

TEST(CommandLine, SwitchesAndFolderText)
{
    struct Case {
        QStringList args;
        std::optional<bool> showTree;
        QString folder;
    };
    const Case cases[] = {
        {{}, std::nullopt, ""},
        {{"-HT", "/srv/Scripts"}, false, "/srv/Scripts"},
        {{"-St"}, true, ""},
        {{"-st", "/x"}, true, "/x"},
        {{"-ht", "-st"}, false, "-st"},
        {{"/srv/Scripts", "-ht"}, std::nullopt, "/srv/Scripts -ht"},
        {{"/srv/My", "Scripts"}, std::nullopt, "/srv/My Scripts"},
        {{"/srv/My  Scripts"}, std::nullopt, "/srv/My  Scripts"},
        {{"\t/srv/x\n"}, std::nullopt, "/srv/x"},
        {{"-hT", " ", ""}, false, ""},
        {{"--ht"}, std::nullopt, "--ht"},
    };
    // Only the first argument can be a switch: -ht or -st in any letter case, hiding or showing
    // the tree. The remaining arguments are joined by single spaces and the result is trimmed,
    // while spaces inside one argument stay. Thus {"-ht", "-st"} gives showTree false and the
    // folder "-st". {"-hT", " ", ""} joins to two spaces, which trim to empty. A switch after the
    // folder, or "--ht", is plain folder text.
    for (const Case &c : cases) {
        const CommandLine line = parseCommandLine(c.args);
        EXPECT_EQ(line.showTree, c.showTree) << c.args.join('|').toStdString();
        EXPECT_EQ(line.folderText, c.folder) << c.args.join('|').toStdString();
    }
}

TEST(NewFolderName, FirstFreeNameFromTwo)
{
    QTemporaryDir dir;
    // Tries "New Folder", then "(2)", "(3)" and so on, taking the first name nothing in the folder
    // uses. A taken later number such as (4) does not matter.
    EXPECT_EQ(newFolderName(dir.path()), "New Folder");
    QDir(dir.path()).mkdir("New Folder");
    EXPECT_EQ(newFolderName(dir.path()), "New Folder (2)");
    // A file of that name takes the name as well.
    writeBytes(dir.filePath("New Folder (2)"), "x");
    QDir(dir.path()).mkdir("New Folder (4)");
    EXPECT_EQ(newFolderName(dir.path()), "New Folder (3)");
}

TEST(ItemActions, FollowTheExtensionOfTheName)
{
    struct Case {
        QString name;
        QString ext;
        bool run, edit, description;
    };
    const Case cases[] = {
        {"a.qvs", ".qvs", true, true, true},    {"X.QVS", ".qvs", true, true, true},
        {"old.qvs", ".qvs", true, true, true}, // a folder is not told apart
        {"t.tpl", ".tpl", false, true, false},  {"T.TpL", ".tpl", false, true, false},
        {"a.txt", ".txt", false, false, false}, {"a.qvs.bak", ".bak", false, false, false},
        {"noext", "", false, false, false},     {"/", "", false, false, false},
        {"", "", false, false, false},
    };
    // The extension is the part from the last dot, lower-cased, so a.qvs.bak gives .bak. A .qvs
    // name allows run, edit and description, .tpl allows edit only, and anything else allows
    // nothing. Only the name is looked at, so a folder called old.qvs counts as a script.
    for (const Case &c : cases) {
        EXPECT_EQ(fileExtension(c.name), c.ext) << c.name.toStdString();
        const ItemActions a = itemActionsFor(c.name);
        EXPECT_EQ(a.run, c.run) << c.name.toStdString();
        EXPECT_EQ(a.edit, c.edit) << c.name.toStdString();
        EXPECT_EQ(a.description, c.description) << c.name.toStdString();
    }
}

TEST(ReadFileDescription, FirstLineByTheHeaderRule)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        QByteArray bytes;
        QString description;
    };
    const Case cases[] = {
        {"head.qvs", "//* Moon phases\r\nbegin\r\n", "Moon phases"},
        {"blanks.qvs", "   //*  Moon  \nx", "Moon"},
        {"cr.qvs", "//*Sun\rline", "Sun"},
        {"star.qvs", "//**", "*"},
        {"marker.qvs", "//*", ""},
        {"code.qvs", "// no header\r\n//* later\r\n", ""},
        {"empty.qvs", "", ""},
        {"second.qvs", "\r\n//* not first\r\n", ""},
        {"high.qvs", "//* Caf\xe9 \x80\r\n", QString::fromUtf8("Café €")},
    };
    for (const Case &c : cases) {
        writeBytes(dir.filePath(c.name), c.bytes);
        EXPECT_EQ(readFileDescription(dir.filePath(c.name)), c.description) << c.name;
    }
}

TEST(ReadFileDescription, HugeFirstLineBinaryAndUnreadableAreSafe)
{
    QTemporaryDir dir;
    // The whole first line counts, however far the marker or the line's end lies.
    writeBytes(dir.filePath("far.qvs"), QByteArray(5000, ' ') + "//* after blanks\r\nx\r\n");
    EXPECT_EQ(readFileDescription(dir.filePath("far.qvs")), "after blanks");
    // 9000 d's plus " end" is 9004 characters, below the read limit, so the text comes back whole.
    const QByteArray longText = QByteArray(9000, 'd') + " end";
    writeBytes(dir.filePath("long.qvs"), "//* " + longText + "\nx\n");
    const QString longDescription = readFileDescription(dir.filePath("long.qvs"));
    EXPECT_TRUE(longDescription == QString::fromLatin1(longText)) << longDescription.size() << " characters";
    // A first line above the bound is cut there, and still forms a header.
    writeBytes(dir.filePath("huge.qvs"), "//* " + QByteArray(1 << 20, 'a') + "\r\nx\r\n");
    const QString huge = readFileDescription(dir.filePath("huge.qvs"));
    EXPECT_TRUE(huge.startsWith("aaaa"));
    EXPECT_EQ(huge.size(), kDescriptionReadLimit - 4);

    QByteArray binary;
    // Builds 300000 bytes with no line end: each i*7 % 256 that equals '\n' is written as 0, for
    // example i = 38 gives 266 % 256 = 10. The first byte is 0, so the first line is no header and
    // the result is empty.
    for (int i = 0; i < 300000; ++i)
        binary.append(char(i * 7 % 256 == '\n' ? 0 : i * 7 % 256));
    writeBytes(dir.filePath("binary.qvs"), binary);
    EXPECT_EQ(readFileDescription(dir.filePath("binary.qvs")), "");

    // A missing file, a folder and a pipe each give an empty description rather than an error.
    EXPECT_EQ(readFileDescription(dir.filePath("missing.qvs")), "");
    QDir(dir.path()).mkdir("folder.qvs");
    EXPECT_EQ(readFileDescription(dir.filePath("folder.qvs")), "");
    // A pipe would block a read until a writer came.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.qvs")).constData(), 0600), 0);
    EXPECT_EQ(readFileDescription(dir.filePath("pipe.qvs")), "");
    // For a pipe, readScriptLines returns no value at all rather than an empty list.
    EXPECT_FALSE(readScriptLines(dir.filePath("pipe.qvs")).has_value());
}

// Another user keeps turning the name into a pipe and back, as a refresh reads it: each read
// gives the description or nothing, and none waits for the pipe.
TEST(ReadFileDescription, APipeSwappedInAfterTheNameWasLookedAtIsNeverWaitedFor)
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.qvs");
    SwappingPipe swapping(path, "//* shared\r\n");
    ASSERT_TRUE(swapping.ready());
    // If the loop is still running after 20 s, the watchdog's callback releases the pipe path so a
    // stuck read can return; finish() then reports the stall.
    Watchdog watchdog(20s, [&] { releasePipe(swapping.pipePath()); });
    // Each pass reads the name in both ways. Either the file's content or nothing is accepted,
    // never anything else.
    for (int i = 0; i < 3000 && !watchdog.expired(); ++i) {
        const QString description = readFileDescription(path);
        EXPECT_TRUE(description == "shared" || description.isEmpty()) << description.toStdString();
        const auto lines = readScriptLines(path);
        EXPECT_TRUE(!lines || *lines == QList<QByteArray>{"//* shared"});
    }
    EXPECT_TRUE(watchdog.finish()) << "a read waited for the pipe";
}

// Making another user's link needs root.
TEST(ReadFileDescription, AnotherUsersLinkInAStickyFolderIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making another user's link needs root";
    QTemporaryDir dir;
    writeBytes(dir.filePath("notes.qvs"), "//* private\r\n");
    const QString shared = dir.filePath("tmp");
    ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 0700), 0);
    // 01777 gives read, write and search to everyone plus the sticky bit, as on a shared temporary
    // folder.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString link = shared + "/report.qvs";
    ASSERT_TRUE(makeLink(dir.filePath("notes.qvs"), link));
    // lchown changes the link itself rather than its target, handing it to another uid and leaving
    // the group as it is. The target stays owned by the user running the test.
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, gid_t(-1)), 0);
    // Both readers return nothing through such a link, even though its target is readable.
    EXPECT_EQ(readFileDescription(link), "");
    EXPECT_FALSE(readScriptLines(link).has_value());
}

TEST(DescriptionLines, HeaderReplacedOrInsertedUntrimmed)
{
    using Lines = QList<QByteArray>;
    struct Case {
        Lines lines;
        QString text;
        Lines expected;
    };
    const Case cases[] = {
        {{"x := 1", "y"}, "New", {"//* New", "x := 1", "y"}},
        {{"//* old", "x"}, "new", {"//* new", "x"}},
        {{"  //*old  "}, "new", {"//* new"}},
        {{}, "abc", {"//* abc"}},
        {{"x"}, "  two  ", {"//*   two  ", "x"}},
        {{"//* old"}, "", {"//* "}},
        {{"// plain"}, "z", {"//* z", "// plain"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(linesWithHeader(c.lines, c.text), c.expected) << c.text.toStdString();
    // dialogDescription reads the header only from the first line and trims it, as
    // readFileDescription does.
    EXPECT_EQ(dialogDescription({"  //*  Moon  ", "x"}), "Moon");
    EXPECT_EQ(dialogDescription({"x", "//* no"}), "");
    EXPECT_EQ(dialogDescription({}), "");
}

TEST(WriteScriptLines, WritesCrLfAndKeepsEveryByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.qvs");
    writeBytes(path, "old\n");
    const auto lines = readScriptLines(path);
    ASSERT_TRUE(lines.has_value());
    // Each line gets CRLF, the last one included, and bytes such as 0x81 and 0xFF are written
    // unchanged.
    ASSERT_TRUE(writeScriptLines(path, {"//* \x81\x8d\xff", "\ttab", ""}));
    EXPECT_EQ(readBytes(path), QByteArray("//* \x81\x8d\xff\r\n\ttab\r\n\r\n"));
}

// The header goes into the script itself: its other name shows the new description too.
TEST(WriteScriptLines, ScriptWithASecondNameStaysOneFile)
{
    const CacheHome home;
    QTemporaryDir dir;
    const QString path = dir.filePath("a.qvs");
    const QString other = dir.filePath("b.qvs");
    writeBytes(path, "x := 1\n");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    // Passes only if the bytes go into the existing file. A new file renamed over a.qvs would
    // leave b.qvs on the old content.
    ASSERT_TRUE(writeScriptLines(path, {"//* Moon", "x := 1"}));
    EXPECT_EQ(readBytes(other), QByteArray("//* Moon\r\nx := 1\r\n"));
}

TEST(WriteScriptLines, ReadOnlyOrMissingFileIsRefusedAndUnchanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ro.qvs");
    writeBytes(path, "keep\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    // A file without owner write permission is refused and keeps its bytes, and a missing file is
    // not created.
    EXPECT_FALSE(writeScriptLines(path, {"//* x", "keep"}));
    EXPECT_EQ(readBytes(path), QByteArray("keep\n"));
    EXPECT_FALSE(writeScriptLines(dir.filePath("missing.qvs"), {"x"}));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.qvs")));
}
