#include "platform/WholeFile.h"

#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::DirectWrite;
using platform::writeWholeFile;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

unsigned modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class WholeFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(WholeFileTest, ReplacesTheFileAndKeepsItsPermissions)
{
    const QString file = path("a.qvs");
    writeAll(file, QByteArray(5000, 'o'));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    for (DirectWrite direct : {DirectWrite::Off, DirectWrite::Fallback}) {
        const QByteArray bytes = direct == DirectWrite::Off ? "new\r\n" : "";
        QString reason = QStringLiteral("untouched");
        EXPECT_TRUE(writeWholeFile(file, bytes, direct, &reason));
        EXPECT_EQ(readAll(file), bytes);
        EXPECT_EQ(entries(), QStringList{QStringLiteral("a.qvs")});
        EXPECT_EQ(modeOf(file), 0640u);
    }
    EXPECT_TRUE(writeWholeFile(path("new.qvs"), "x", DirectWrite::Off));
    EXPECT_EQ(readAll(path("new.qvs")), QByteArray("x"));
}

// A full disk: the bytes that do not fit may fail at once or only when a buffer goes out.
TEST_F(WholeFileTest, FailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    struct Case {
        const char *name;
        rlim_t limit;       // bytes that fit
        qsizetype size;     // bytes written
        bool existing;
        DirectWrite direct;
    } cases[] = {
        {"nothing fits, small text", 0, 2320, true, DirectWrite::Fallback},
        {"part fits, small text", 1000, 2320, true, DirectWrite::Fallback},
        {"one byte too many", 2319, 2320, true, DirectWrite::Off},
        {"large text", 4096, 100000, true, DirectWrite::Off},
        {"new file", 0, 10, false, DirectWrite::Off},
        {"new file, part fits", 5, 10, false, DirectWrite::Fallback},
    };
    const QByteArray old = "old script\r\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("s.qvs");
        QFile::remove(file);
        if (c.existing)
            writeAll(file, old);
        bool written = true;
        QString reason;
        {
            const FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.active());
            written = writeWholeFile(file, QByteArray(c.size, 'n'), c.direct, &reason);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(reason, qt_error_string(EFBIG));
        EXPECT_EQ(readAll(file), c.existing ? old : QByteArray("<missing>"));
        EXPECT_EQ(entries(), c.existing ? QStringList{QStringLiteral("s.qvs")} : QStringList{});
    }
}

TEST_F(WholeFileTest, OpenErrorsGiveTheReason)
{
    QString reason;
    EXPECT_FALSE(writeWholeFile(path("no/such/folder/a.qvs"), "x", DirectWrite::Fallback, &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(writeWholeFile(dir.path(), "x", DirectWrite::Fallback, &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(entries().isEmpty());
}

// In a folder that takes no new file the file is written in place; a failure there puts the
// old bytes back. Root may create files anywhere, so the write runs in a child as nobody.
TEST_F(WholeFileTest, InPlaceWriteInAClosedFolderPutsTheOldBytesBack)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to write as another user";
    const QString folder = path("closed");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString file = folder + QStringLiteral("/s.qvs");
    const QByteArray old(1000, 'o');
    writeAll(file, old);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);

    auto asNobody = [](const QString &file, rlim_t limit, const QByteArray &bytes) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            const FileSizeLimit guard(limit);
            ::_exit(writeWholeFile(file, bytes, DirectWrite::Fallback) ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(asNobody(file, 2000, QByteArray(5000, 'n')), 1);
    EXPECT_EQ(readAll(file), old);
    // Through a link in an open folder: the closed folder of its target decides.
    ASSERT_TRUE(QDir().mkdir(path("open")));
    ASSERT_EQ(::chmod(QFile::encodeName(path("open")).constData(), 0777), 0);
    const QString link = path("open/link.qvs");
    ASSERT_TRUE(QFile::link(file, link));
    EXPECT_EQ(asNobody(link, 2000, QByteArray(5000, 'n')), 1);
    EXPECT_EQ(readAll(file), old);
    EXPECT_EQ(asNobody(file, RLIM_INFINITY, "in place"), 0);
    EXPECT_EQ(readAll(file), QByteArray("in place"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("s.qvs")});
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}
