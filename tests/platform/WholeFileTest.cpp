/*
 * Checks writeWholeFile, which saves a whole text over a file. A plain save replaces the file and
 * keeps its mode. A file with a second name, or in a folder that takes no new file, is written in
 * place, and its old bytes go to a kept copy in platform::keptCopyFolder, which must be empty once
 * the save ends. Failures come from a FileSizeLimit guard, a fifo, modes without the owner's write
 * bit and other users' links in sticky folders. Tests that need another user fork a child that
 * drops to nobody and compare save's exit code.
 */
#include "platform/WholeFile.h"

#include "support/CacheHome.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::DirectWrite;
using platform::writeWholeFile;

namespace {

// Numeric ids that the root-only tests chown files and links to; chown and lchown take bare
// numbers, so no account with these ids has to exist.
constexpr uid_t kOwner = 60010; // owns the shared files
constexpr uid_t kStranger = 60030;
constexpr gid_t kStaff = 60001; // a group the owner and nobody share
// The child in inChild switches its uid and gid to this number.
constexpr uid_t kNobody = 65534;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Gives "<missing>" when the file cannot be opened, so a missing file never compares equal to an
// expected empty text, as in the empty save of ReplacesTheFileAndKeepsItsPermissions.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// ASSERT macros return only from this helper, so a failed write here does not stop the calling
// test.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

struct stat statOf(const QString &path)
{
    struct stat st {};
    ::stat(encoded(path).constData(), &st);
    return st;
}

// Keeps the permission bits with setuid, setgid and sticky and drops the file-type bits, so a
// 06750 file compares equal to 06750.
unsigned modeOf(const QString &path)
{
    return statOf(path).st_mode & 07777;
}

// Runs work in a child process, as nobody (also a member of kStaff) when asked; returns its
// exit code, or -1 when it did not end by itself.
int inChild(bool asNobody, const std::function<int()> &work, const std::function<void(pid_t)> &meanwhile = {})
{
    const pid_t pid = ::fork();
    // In the child, _exit ends the process without running the parent's exit handlers or gtest's
    // teardown, and work's return value becomes the exit code.
    if (pid == 0) {
        const gid_t groups[] = {kStaff};
        // setgroups and setgid must come before setuid, because once the uid is nobody the process
        // may no longer change its groups; exit code 3 marks a failed switch and differs from
        // save's 0 and 1.
        if (asNobody && (::setgroups(1, groups) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(3);
        ::_exit(work());
    }
    // meanwhile runs in the parent while the child works, which lets a test time the child or kill
    // it.
    if (meanwhile)
        meanwhile(pid);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal, as in the kill test, yields -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Turns the save's result into an exit code for inChild: 0 when it succeeded, 1 when not.
int save(const QString &file, const QByteArray &bytes)
{
    return writeWholeFile(file, bytes, DirectWrite::Fallback).has_value() ? 0 : 1;
}

// The copies of old bytes that in-place writes keep go to a cache folder of the test's own,
// open to the second user too.
class WholeFileTest : public ::testing::Test {
protected:
    // Opens the test folder to 0755 so a child running as nobody can reach files in it.
    // keptCopyFolder must lie inside the CacheHome folder, which shows that the guard took effect.
    // Every folder from it up to that home is made 0777 so nobody can store kept copies: with home
    // /h and kept /h/a/b, the loop changes /h/a/b, /h/a and /h, then stops at /, which is shorter
    // than /h.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(encoded(dir.path()).constData(), 0755), 0);
        kept = platform::keptCopyFolder();
        ASSERT_TRUE(kept.startsWith(home.path() + QLatin1Char('/')));
        ASSERT_TRUE(QDir().mkpath(kept));
        for (QString folder = kept; folder.size() >= home.path().size(); folder = QFileInfo(folder).path())
            ASSERT_EQ(::chmod(encoded(folder).constData(), 0777), 0);
    }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Hidden and system entries are listed too, so a leftover temporary file whose name starts
    // with a dot is counted.
    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    QStringList entries() const { return entries(dir.path()); }
    QStringList keptCopies() const { return entries(kept); }

    // Gives the test its own HOME and cache folder while the fixture lives; the kept copies land
    // beneath it.
    CacheHome home;
    QTemporaryDir dir;
    QString kept;
};

bool isRoot()
{
    return ::geteuid() == 0;
}

} // namespace

// Off shortens 5000 bytes to "new\r\n" and Fallback then empties the file; each save must keep
// mode 0640, leave no other entry and keep no copy, and a missing file is created.
TEST_F(WholeFileTest, ReplacesTheFileAndKeepsItsPermissions)
{
    const QString file = path("a.qvs");
    writeAll(file, QByteArray(5000, 'o'));
    ASSERT_EQ(::chmod(encoded(file).constData(), 0640), 0);
    for (DirectWrite direct : {DirectWrite::Off, DirectWrite::Fallback}) {
        const QByteArray bytes = direct == DirectWrite::Off ? "new\r\n" : "";
        EXPECT_TRUE(writeWholeFile(file, bytes, direct));
        EXPECT_EQ(readAll(file), bytes);
        EXPECT_EQ(entries(), QStringList{QStringLiteral("a.qvs")});
        EXPECT_EQ(modeOf(file), 0640u);
    }
    EXPECT_TRUE(writeWholeFile(path("new.qvs"), "x", DirectWrite::Off));
    EXPECT_EQ(readAll(path("new.qvs")), QByteArray("x"));
    EXPECT_TRUE(keptCopies().isEmpty());
}

// A full disk: the bytes that do not fit may fail at once or only when a buffer goes out.
TEST_F(WholeFileTest, FailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    struct Case {
        const char *name;
        rlim_t limit;   // bytes that fit
        qsizetype size; // bytes written
        bool existing;
        bool linked; // a second link: written in place
        DirectWrite direct;
    } cases[] = {
        {"nothing fits, small text", 0, 2320, true, false, DirectWrite::Fallback},
        {"part fits, small text", 1000, 2320, true, false, DirectWrite::Fallback},
        {"one byte too many", 2319, 2320, true, false, DirectWrite::Off},
        {"large text", 4096, 100000, true, false, DirectWrite::Off},
        {"new file", 0, 10, false, false, DirectWrite::Off},
        {"new file, part fits", 5, 10, false, false, DirectWrite::Fallback},
        {"in place, part fits", 1000, 2320, true, true, DirectWrite::Fallback},
        {"in place, large text", 4096, 100000, true, true, DirectWrite::Fallback},
    };
    const QByteArray old = "old script\r\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("s.qvs");
        // Starts every case from a clean folder by removing the previous case's file and its
        // second name.
        QFile::remove(file);
        QFile::remove(path("t.qvs"));
        if (c.existing)
            writeAll(file, old);
        if (c.linked) {
            ASSERT_EQ(::link(encoded(file).constData(), encoded(path("t.qvs")).constData()), 0);
        }
        platform::Result<> written;
        {
            // The limit lives only in this block, so reading the file back and listing the folder
            // below run without it.
            const FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.active());
            written = writeWholeFile(file, QByteArray(c.size, 'n'), c.direct);
        }
        ASSERT_FALSE(written);
        // The reason must be the system's message for EFBIG, whichever mode and size failed.
        EXPECT_EQ(written.error(), qt_error_string(EFBIG));
        // Cases with an existing file keep its old text; new-file cases leave no file at all.
        EXPECT_EQ(readAll(file), c.existing ? old : QByteArray("<missing>"));
        QStringList names;
        if (c.existing)
            names << QStringLiteral("s.qvs");
        if (c.linked)
            names << QStringLiteral("t.qvs");
        // Only the names that existed before may remain: no temporary file survives the failure,
        // whether the write was in place or not.
        EXPECT_EQ(entries(), names);
        EXPECT_TRUE(keptCopies().isEmpty());
    }
}

// A path under missing folders and a path naming a folder both fail with a non-empty reason and
// create nothing.
TEST_F(WholeFileTest, OpenErrorsGiveTheReason)
{
    const platform::Result<> noFolder = writeWholeFile(path("no/such/folder/a.qvs"), "x", DirectWrite::Fallback);
    ASSERT_FALSE(noFolder);
    EXPECT_FALSE(noFolder.error().isEmpty());
    const platform::Result<> aFolder = writeWholeFile(dir.path(), "x", DirectWrite::Fallback);
    ASSERT_FALSE(aFolder);
    EXPECT_FALSE(aFolder.error().isEmpty());
    EXPECT_TRUE(entries().isEmpty());
    // A pipe in the file's place is refused at once, and stays a pipe.
    const QString pipe = path("p.qvs");
    ASSERT_EQ(::mkfifo(encoded(pipe).constData(), 0666), 0);
    // Opening a fifo for writing with no reader would block, so the call returning shows the
    // refusal; the fifo must also not be replaced by a regular file.
    for (DirectWrite direct : {DirectWrite::Off, DirectWrite::Fallback}) {
        const platform::Result<> written = writeWholeFile(pipe, "x", direct);
        ASSERT_FALSE(written);
        EXPECT_FALSE(written.error().isEmpty());
        EXPECT_TRUE(S_ISFIFO(statOf(pipe).st_mode));
    }
}

// A file its owner may not write is read-only for every user, root included.
TEST_F(WholeFileTest, FileWithoutTheOwnersWriteBitIsRefused)
{
    const QString file = path("ro.qvs");
    writeAll(file, "keep\r\n");
    // 0464 and 0466 give the group, or everyone, the write bit while the owner lacks it; all three
    // modes must fail with EACCES and leave the text and mode as they were, even when the test
    // runs as root.
    for (mode_t mode : {0444, 0464, 0466}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(encoded(file).constData(), mode), 0);
        const platform::Result<> written = writeWholeFile(file, "new\r\n", DirectWrite::Fallback);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), qt_error_string(EACCES));
        EXPECT_EQ(readAll(file), QByteArray("keep\r\n"));
        EXPECT_EQ(modeOf(file), unsigned(mode));
    }
    EXPECT_EQ(entries(), QStringList{QStringLiteral("ro.qvs")});
    EXPECT_TRUE(keptCopies().isEmpty());
}

// Every name of a file with a second link shows the new text: the file is written in place.
TEST_F(WholeFileTest, HardLinkedFileStaysOneFile)
{
    const QString file = path("a.qvs");
    const QString other = path("b.qvs");
    writeAll(file, QByteArray(3000, 'o'));
    ASSERT_EQ(::link(encoded(file).constData(), encoded(other).constData()), 0);
    // An unchanged inode for the second name and a link count of 2 show that the file was
    // rewritten, not replaced by a new file.
    const ino_t inode = statOf(file).st_ino;
    // Longer, shorter, then empty texts, so the in-place write must both grow the file and cut it
    // short.
    for (const QByteArray &bytes : {QByteArray(10000, 'n'), QByteArray("short\r\n"), QByteArray()}) {
        const platform::Result<> written = writeWholeFile(file, bytes, DirectWrite::Fallback);
        EXPECT_TRUE(written) << written.error().toStdString();
        EXPECT_EQ(readAll(file), bytes);
        EXPECT_EQ(readAll(other), bytes);
        EXPECT_EQ(statOf(other).st_ino, inode);
        EXPECT_EQ(statOf(file).st_nlink, nlink_t(2));
    }
    EXPECT_TRUE(keptCopies().isEmpty());
}

// Another user's link in a sticky, world-writable folder is not followed.
TEST_F(WholeFileTest, AnotherUsersLinkInAStickyFolderIsRefused)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root to own a link as another user";
    const QString notes = path("notes.txt");
    writeAll(notes, "my notes\n");
    const QString shared = path("tmp");
    ASSERT_TRUE(QDir().mkdir(shared));
    // The folder belongs to kOwner and is sticky and world-writable, like a shared temporary
    // folder; the symlink inside it points at the test's notes.
    ASSERT_EQ(::chown(encoded(shared).constData(), kOwner, gid_t(-1)), 0);
    ASSERT_EQ(::chmod(encoded(shared).constData(), 01777), 0);
    const QString link = shared + QStringLiteral("/report.qvs");
    ASSERT_TRUE(QFile::link(notes, link));
    // lchown changes the owner of the link itself, not of notes.
    ASSERT_EQ(::lchown(encoded(link).constData(), kStranger, gid_t(-1)), 0);
    // Both modes must fail with EACCES, leave the target's text alone and keep the link a symlink.
    for (DirectWrite direct : {DirectWrite::Off, DirectWrite::Fallback}) {
        const platform::Result<> written = writeWholeFile(link, "script\r\n", direct);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), qt_error_string(EACCES));
        EXPECT_EQ(readAll(notes), QByteArray("my notes\n"));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    // The folder's owner's link is followed, as the kernel would.
    ASSERT_EQ(::lchown(encoded(link).constData(), kOwner, gid_t(-1)), 0);
    EXPECT_TRUE(writeWholeFile(link, "script\r\n", DirectWrite::Fallback));
    EXPECT_EQ(readAll(notes), QByteArray("script\r\n"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// Whoever saves a file, it keeps its owner, group and mode, and is refused where it is read-only.
TEST_F(WholeFileTest, SavedFileKeepsItsOwnerGroupAndMode)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root to save as another user";
    struct Case {
        const char *name;
        mode_t folderMode;
        mode_t fileMode;
        bool byNobody; // else by root
        bool written;
    } cases[] = {
        {"group-shared, saved by a member", 0777, 0660, true, true},
        {"group-writable in a sticky folder", 01777, 0664, true, true},
        {"setuid and setgid, saved by root", 0755, 06750, false, true},
        {"only the group may write", 0777, 0460, true, false},
        {"read-only, saved by root", 0755, 0444, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = path("shared");
        const QString file = folder + QStringLiteral("/s.qvs");
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkdir(folder));
        writeAll(file, "old\r\n");
        // The file belongs to kOwner and kStaff; the child running as nobody also belongs to
        // kStaff, so the group bits decide what it may write.
        ASSERT_EQ(::chown(encoded(file).constData(), kOwner, kStaff), 0);
        ASSERT_EQ(::chmod(encoded(file).constData(), c.fileMode), 0);
        ASSERT_EQ(::chmod(encoded(folder).constData(), c.folderMode), 0);
        const QByteArray bytes = "new\r\n";
        // Case 0460 expects a refusal even from a group member, because the owner lacks the write
        // bit.
        EXPECT_EQ(inChild(c.byNobody, [&] { return save(file, bytes); }), c.written ? 0 : 1);
        EXPECT_EQ(readAll(file), c.written ? bytes : QByteArray("old\r\n"));
        // Owner, group and every bit of the mode, setuid and setgid of 06750 included, must
        // survive the save, whoever ran it.
        const struct stat st = statOf(file);
        EXPECT_EQ(st.st_uid, kOwner);
        EXPECT_EQ(st.st_gid, kStaff);
        EXPECT_EQ(st.st_mode & 07777, c.fileMode);
        EXPECT_EQ(entries(folder), QStringList{QStringLiteral("s.qvs")});
        EXPECT_TRUE(keptCopies().isEmpty());
    }
    QDir(path("shared")).removeRecursively();
}

// In a folder that takes no new file the file is written in place; a failure there puts the
// old bytes back. Root may create files anywhere, so the write runs in a child as nobody.
TEST_F(WholeFileTest, InPlaceWriteInAClosedFolderPutsTheOldBytesBack)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root to write as another user";
    const QString folder = path("closed");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString file = folder + QStringLiteral("/s.qvs");
    const QByteArray old(1000, 'o');
    writeAll(file, old);
    ASSERT_EQ(::chmod(encoded(file).constData(), 0666), 0);
    // 0555 lets nobody enter the folder but not create anything in it, so the save must write the
    // file itself, which mode 0666 permits.
    ASSERT_EQ(::chmod(encoded(folder).constData(), 0555), 0);

    // Runs save in a child as nobody under a file size limit of limit bytes; the limit is set
    // inside the child, so the parent stays unlimited.
    auto limited = [](const QString &target, rlim_t limit, const QByteArray &bytes) {
        return inChild(true, [&] {
            const FileSizeLimit guard(limit);
            return save(target, bytes);
        });
    };
    // 5000 bytes exceed the 2000-byte limit, so the save returns 1, and the file must hold its
    // 1000 old bytes again.
    EXPECT_EQ(limited(file, 2000, QByteArray(5000, 'n')), 1);
    EXPECT_EQ(readAll(file), old);
    // Through a link in an open folder: the closed folder of its target decides.
    ASSERT_TRUE(QDir().mkdir(path("open")));
    ASSERT_EQ(::chmod(encoded(path("open")).constData(), 0777), 0);
    const QString link = path("open/link.qvs");
    ASSERT_TRUE(QFile::link(file, link));
    EXPECT_EQ(limited(link, 2000, QByteArray(5000, 'n')), 1);
    EXPECT_EQ(readAll(file), old);
    // Without a limit the in-place save succeeds and cuts the file from 1000 bytes to 8.
    EXPECT_EQ(limited(file, RLIM_INFINITY, "in place"), 0);
    EXPECT_EQ(readAll(file), QByteArray("in place"));
    // Neither the failed saves nor the successful one may leave a temporary file in the closed
    // folder or a kept copy.
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("s.qvs")});
    EXPECT_TRUE(keptCopies().isEmpty());
    ::chmod(encoded(folder).constData(), 0755);
}

// Killed at any point of an in-place write, the file holds the old or the new bytes, or the
// kept copy holds the old ones. Half the kills fall anywhere in the save, half after the copy
// is complete, where the file itself is being written.
TEST_F(WholeFileTest, KilledInPlaceWriteLosesNothing)
{
    struct Case {
        const char *name;
        bool closedFolder; // as nobody, else through a second link
    } cases[] = {
        {"second link", false},
        {"closed folder, as nobody", true},
    };
    // kill % 2 picks which text is larger and kill % 4 >= 2 picks a kill after the copy, so each
    // of the four combinations gets 4 of the 16 kills.
    constexpr int kKills = 16;
    // 4 << 20 is 4194304 bytes (4 MiB) and kSmall 2 MiB, so a save takes long enough for kills to
    // land inside it.
    constexpr qsizetype kLarge = 4 << 20;
    constexpr qsizetype kSmall = 2 << 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The closed-folder case needs root to switch to nobody and is skipped otherwise.
        if (c.closedFolder && !isRoot())
            continue;
        const QString folder = path("f");
        const QString file = folder + QStringLiteral("/s.qvs");
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkdir(folder));
        // Opens the folder again to rebuild the file with the old bytes and mode 0666. It then
        // either closes the folder to 0555 or adds the second name t.qvs, and either one forces an
        // in-place write.
        auto prepare = [&](const QByteArray &old) {
            ::chmod(encoded(folder).constData(), 0755);
            const QString other = folder + QStringLiteral("/t.qvs");
            QFile::remove(file);
            QFile::remove(other);
            writeAll(file, old);
            ::chmod(encoded(file).constData(), 0666);
            if (c.closedFolder)
                ::chmod(encoded(folder).constData(), 0555);
            else
                ASSERT_EQ(::link(encoded(file).constData(), encoded(other).constData()), 0);
        };
        // Waits until the child has copied size old bytes, or has ended.
        auto copied = [&](pid_t pid, qsizetype size) {
            for (;;) {
                siginfo_t info{};
                // WNOWAIT leaves an ended child unreaped, so inChild's waitpid still collects it;
                // a failing call or a nonzero si_pid means the child is gone.
                if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
                    return;
                const QStringList copies = keptCopies();
                // Only the first kept copy is checked; once its size equals size, the copy of the
                // old bytes is complete.
                if (!copies.isEmpty() && QFileInfo(kept + QLatin1Char('/') + copies.constFirst()).size() == size)
                    return;
                ::usleep(100);
            }
        };
        // A first save of 4 MiB over 4 MiB, not killed, measures how long a save takes and how
        // much of that time comes after the copy.
        QElapsedTimer timer;
        qint64 whole = 0; // microseconds
        qint64 tail = 0;  // of which after the copy
        prepare(QByteArray(kLarge, 'o'));
        const QByteArray first(kLarge, 'n');
        timer.start();
        ASSERT_EQ(inChild(
                      c.closedFolder, [&] { return save(file, first); },
                      [&](pid_t pid) {
                          copied(pid, kLarge);
                          tail = timer.nsecsElapsed() / 1000;
                      }),
                  0);
        // Both spans are in microseconds and at least 1000, so the random delay keeps a range even
        // on a fast save: a copy complete at 30000 and an end at 50000 give whole 50000 and tail
        // 20000.
        whole = std::max<qint64>(timer.nsecsElapsed() / 1000, 1000);
        tail = std::max<qint64>(whole - tail, 1000);
        int between = 0;
        for (int kill = 0; kill < kKills; ++kill) {
            // Larger and smaller new texts: the file grows or is cut short.
            const QByteArray old(kill % 2 ? kSmall : kLarge, 'o');
            const QByteArray bytes(kill % 2 ? kLarge : kSmall, 'n');
            prepare(old);
            // Kills 2, 3, 6, 7, 10, 11, 14 and 15 first wait for the complete copy.
            const bool afterCopy = kill % 4 >= 2;
            // The delay is drawn below 5/4 of the window, so some kills land after the save has
            // already ended: a tail of 20000 gives delays under 25000 microseconds.
            const auto killLater = [&](pid_t pid) {
                if (afterCopy)
                    copied(pid, old.size());
                ::usleep(useconds_t(QRandomGenerator::global()->bounded((afterCopy ? tail : whole) * 5 / 4)));
                ::kill(pid, SIGKILL);
            };
            inChild(
                c.closedFolder, [&] { return save(file, bytes); }, killLater);
            const QByteArray now = readAll(file);
            const QStringList copies = keptCopies();
            // A file holding neither text counts as torn. Then exactly one kept copy must exist,
            // named after the file's canonical path with each '/' turned into '%', followed by a
            // '.', and it must hold the old bytes.
            if (now != old && now != bytes) {
                ++between;
                ASSERT_EQ(copies.size(), 1) << "kill " << kill;
                const QString name = QFileInfo(file).canonicalFilePath().replace(QLatin1Char('/'), QLatin1Char('%'));
                EXPECT_TRUE(copies.constFirst().startsWith(name + QLatin1Char('.')));
                EXPECT_TRUE(readAll(kept + QLatin1Char('/') + copies.constFirst()) == old) << "kill " << kill;
            }
            // Kept copies are deleted after every kill, so the next copied() and the next count
            // start from an empty folder.
            for (const QString &copy : copies)
                QFile::remove(kept + QLatin1Char('/') + copy);
            // No temporary file may remain beside the file: one entry when the folder is closed,
            // two with the second name.
            EXPECT_EQ(entries(folder).size(), c.closedFolder ? 1 : 2);
        }
        // Reports in gtest's output style how many kills tore the file; the count is not asserted.
        std::printf("[          ] %s: %d of %d kills left the file between old and new\n", c.name, between, kKills);
        ::chmod(encoded(folder).constData(), 0755);
    }
}
