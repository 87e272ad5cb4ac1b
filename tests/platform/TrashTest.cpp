// The trash as another program reads it: trash-cli lists and restores what moveToTrash put
// there. Every test has a home and data folder of its own.
#include "platform/Trash.h"
#include "support/ScopedEnvironment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        work = tmp.path() + "/work";
        ASSERT_TRUE(QDir().mkpath(work));
        ASSERT_TRUE(QDir().mkpath(home));
        if (QStandardPaths::findExecutable("trash-list").isEmpty()
            || QStandardPaths::findExecutable("trash-restore").isEmpty())
            GTEST_SKIP() << "trash-cli is not installed";
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Runs a trash-cli command in the work folder with the test's home; gives its output.
    QByteArray client(const QString &program, const QStringList &args = {}, const QByteArray &input = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home);
        environment.insert("XDG_DATA_HOME", dataHome);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(work);
        process.start(program, args);
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
        return process.readAllStandardOutput();
    }

    // The entries trash-restore offers for the path; the number it gives the entry whose
    // original path is exactly that, or -1.
    int restoreNumber(const QString &path)
    {
        const QByteArray listing = client("trash-restore", {path});
        const qsizetype at = listing.indexOf(" " + QFile::encodeName(path) + "\n");
        if (at < 0)
            return -1;
        const qsizetype lineStart = listing.lastIndexOf('\n', at) + 1;
        bool ok = false;
        const int n = listing.mid(lineStart).trimmed().split(' ').value(0).toInt(&ok);
        return ok ? n : -1;
    }

    QStringList infoFiles() const
    {
        return QDir(dataHome + "/Trash/info").entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir tmp;
    QString work;
    const QString home = tmp.path() + "/home";
    const QString dataHome = home + "/.local/share";
    ScopedEnvironment env;

public:
    TrashTest()
    {
        env.set("HOME", QFile::encodeName(home));
        env.set("XDG_DATA_HOME", QFile::encodeName(dataHome));
    }
};

// Names with blanks, "%", escapes that a reader would decode, line breaks, non-ASCII
// letters, and the same name twice: the client lists each original path exactly and
// restores each item at its name.
TEST_F(TrashTest, TrashClientListsAndRestoresEveryNameExactly)
{
    ASSERT_TRUE(QDir().mkpath(work + "/sub"));
    const QStringList names = {
        "plain.qvs",
        "a b%c.qvs",
        "x%41.qvs",
        "line\nbreak.qvs",
        "cr\rand tab\t.qvs",
        "caf\u00e9.qvs",
        "#hash?&=+;,.qvs",
        "sub/plain.qvs",
        // 254 bytes: the trashed name is cut, between characters, to leave room for ".trashinfo".
        QString(125, QChar(0xe9)) + ".qvs",
    };
    for (const QString &name : names)
        writeFile(work + "/" + name, name.toUtf8());
    const QString folder = work + "/folder %20 x";
    ASSERT_TRUE(QDir().mkpath(folder + "/inner"));
    writeFile(folder + "/inner/s.qvs", "s\r\n");

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QStringList paths;
    for (const QString &name : names)
        paths << work + "/" + name;
    paths << folder;
    for (const QString &path : paths) {
        const platform::Result<> trashed = platform::moveToTrash(path);
        EXPECT_TRUE(trashed) << path.toStdString() << ": " << trashed.error().toStdString();
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    }
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    EXPECT_EQ(infoFiles().size(), paths.size());

    // trash-list: "date time path" for each item, the date the deletion's local time.
    const QByteArray list = client("trash-list");
    for (const QString &path : paths) {
        const qsizetype at = list.indexOf(" " + QFile::encodeName(path) + "\n");
        ASSERT_GE(at, 19) << path.toStdString() << " not in:\n" << list.toStdString();
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(list.mid(at - 19, 19)), "yyyy-MM-dd hh:mm:ss");
        EXPECT_TRUE(when >= before.addSecs(-1) && when <= after) << list.mid(at - 19, 19).toStdString();
    }
    EXPECT_FALSE(list.contains("/xA.qvs"));

    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const int n = restoreNumber(path);
        ASSERT_GE(n, 0);
        client("trash-restore", {path}, QByteArray::number(n) + "\n");
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    for (const QString &name : names)
        EXPECT_EQ(readFile(work + "/" + name), name.toUtf8()) << name.toStdString();
    EXPECT_EQ(readFile(folder + "/inner/s.qvs"), QByteArray("s\r\n"));
    EXPECT_TRUE(infoFiles().isEmpty());
    EXPECT_TRUE(
        QDir(dataHome + "/Trash/files").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

// A move that fails leaves the item where it is and no record in the trash.
TEST_F(TrashTest, FailedMoveLeavesNoRecord)
{
    writeFile(work + "/a.qvs", "a");
    const platform::Result<> trashed = platform::moveToTrash(work + "/a.qvs");
    ASSERT_TRUE(trashed) << trashed.error().toStdString();
    const QStringList records = infoFiles();

    // The folder holding the trash cannot go into it.
    const platform::Result<> trashHome = platform::moveToTrash(home);
    ASSERT_FALSE(trashHome);
    EXPECT_FALSE(trashHome.error().isEmpty());
    EXPECT_TRUE(QFileInfo(home).isDir());
    // Nor can an item that is not there.
    const platform::Result<> missing = platform::moveToTrash(work + "/missing.qvs");
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().isEmpty());
    EXPECT_EQ(infoFiles(), records);
    const QByteArray list = client("trash-list");
    EXPECT_TRUE(list.contains(" " + QFile::encodeName(work) + "/a.qvs\n")) << list.toStdString();
    EXPECT_FALSE(list.contains(QFile::encodeName(home) + "\n")) << list.toStdString();
}

// An item on another file system goes to that file system's trash, its path recorded from the
// file system's top folder. The test runs itself again in a mount namespace of its own, on a
// file system mounted there for it alone.
TEST_F(TrashTest, ItemOnAnotherFileSystemGoesToThatFileSystemsTrash)
{
    const QByteArray volumeVar = "QV_TEST_TRASH_VOLUME";
    if (!qEnvironmentVariableIsSet(volumeVar.constData())) {
        const QStringList nameSpace = {"--user", "--map-root-user", "--mount"};
        if (QStandardPaths::findExecutable("unshare").isEmpty()
            || QProcess::execute("unshare", nameSpace + QStringList{"true"}) != 0)
            GTEST_SKIP() << "no mount namespace for the test";
        const QString volume = tmp.path() + "/volume";
        ASSERT_TRUE(QDir().mkpath(volume));
        QProcess inner;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(volumeVar), volume);
        inner.setProcessEnvironment(environment);
        inner.setProcessChannelMode(QProcess::MergedChannels);
        // 77: no file system could be mounted.
        inner.start("unshare",
                    nameSpace
                        + QStringList{"sh", "-c",
                                      "mount -t tmpfs tmpfs \"$1\" || exit 77; exec \"$0\" --gtest_filter=\"$2\"",
                                      QCoreApplication::applicationFilePath(), volume,
                                      "TrashTest.ItemOnAnotherFileSystemGoesToThatFileSystemsTrash"});
        ASSERT_TRUE(inner.waitForFinished(120000));
        const QByteArray output = inner.readAll();
        if (inner.exitCode() == 77)
            GTEST_SKIP() << "no mount namespace: " << output.toStdString();
        EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();
        return;
    }

    const QString volume = qEnvironmentVariable(volumeVar.constData());
    work = volume + "/work dir";
    ASSERT_TRUE(QDir().mkpath(work + "/folder"));
    const QString uid = QString::number(::getuid());
    const struct {
        const char *name;
        bool adminTrash; // an administrator's $topdir/.Trash, sticky
        QString trash;   // where the item is to go
    } cases[] = {
        {"a b%c.qvs", false, volume + "/.Trash-" + uid},
        {"x%41.qvs", true, volume + "/.Trash/" + uid},
        {"folder", true, volume + "/.Trash/" + uid},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = work + "/" + c.name;
        if (!QFileInfo(path).isDir())
            writeFile(path, c.name);
        if (c.adminTrash && !QFileInfo::exists(volume + "/.Trash")) {
            ASSERT_TRUE(QDir().mkdir(volume + "/.Trash"));
            ASSERT_EQ(::chmod(QFile::encodeName(volume + "/.Trash").constData(), 01777), 0);
        }
        const platform::Result<> trashed = platform::moveToTrash(path);
        ASSERT_TRUE(trashed) << trashed.error().toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(QFileInfo::exists(c.trash + "/files/" + c.name));
        const QByteArray info = readFile(c.trash + "/info/" + c.name + ".trashinfo");
        EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=work%20dir/")) << info.toStdString();

        const QByteArray list = client("trash-list");
        EXPECT_TRUE(list.contains(" " + QFile::encodeName(path) + "\n")) << list.toStdString();
        const int n = restoreNumber(path);
        ASSERT_GE(n, 0);
        client("trash-restore", {path}, QByteArray::number(n) + "\n");
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_FALSE(QFileInfo::exists(c.trash + "/info/" + c.name + ".trashinfo"));
    }
    EXPECT_FALSE(QFileInfo::exists(dataHome + "/Trash"));
}

} // namespace
