/*
 * Tests TScriptDocument, which holds the script's folder and name, whether it is the unnamed
 * default, whether the loaded file was exactly one empty line, and whether the last save failed.
 * Loading goes through platform::RegularFile: the helper opens the path, then passes the open
 * result, the path and a sink for editor text to load. write takes editor text, and fileBytes
 * shows what a save would put on disk. textEdited, setUnnamed and loading another file end the
 * one-empty-line state, a failed load leaves the document unnamed, and a failed save keeps it as
 * it was.
 */
#include "editor/document/ScriptDocument.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A program folder that the tests only compare as a string.
const QString kApp = QStringLiteral("/opt/qv/");

class ScriptDocumentTest : public ::testing::Test {
protected:
    // Without the temporary folder, every path below would point nowhere.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // The file is closed when the QFile goes out of scope, before the path is returned.
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }

    static QByteArray readFile(const QString &at)
    {
        QFile file(at);
        // A missing file reads as "<missing>", so it cannot match expected empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Loads at into document; the editor text the sink was given.
    static QByteArray load(TScriptDocument &document, const QString &at, bool *ok = nullptr, QString *error = nullptr)
    {
        // load gets the open result even when the open failed, and returns its own error then.
        platform::RegularFile file;
        const platform::Result<> opened = file.open(at);
        QByteArray text;
        const platform::Result<> loaded = document.load(file, opened, at,
                                                        [&text](QByteArrayView piece) { text.append(piece); });
        if (ok)
            *ok = loaded.has_value();
        if (error && !loaded)
            *error = loaded.error();
        return text;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ScriptDocumentTest, ANewDocumentIsUnnamedInTheProgramFolder)
{
    const TScriptDocument document(kApp);
    EXPECT_EQ(document.FileName(), QStringLiteral("unnamed.qvs"));
    EXPECT_EQ(document.FileDir(), kApp);
    EXPECT_EQ(document.filePath(), kApp + QStringLiteral("unnamed.qvs"));
    EXPECT_TRUE(document.isUnnamed());
    // A new document is neither one empty line nor a failed save.
    EXPECT_FALSE(document.emptyLine());
    EXPECT_FALSE(document.saveFailed());
}

TEST_F(ScriptDocumentTest, APathSplitsIntoFolderAndName)
{
    const struct {
        const char *path;
        const char *dir;
        const char *name;
        bool unnamed;
    } cases[] = {
        {"/home/ann/moon.qvs", "/home/ann/", "moon.qvs", false},
        {"/moon.qvs", "/", "moon.qvs", false},
        {"/a/b.c/sun.tpl.txt", "/a/b.c/", "sun.tpl.txt", false},
        {"/a/b c/ name .qvs", "/a/b c/", " name .qvs", false},
        // A file of that name in any folder counts as unnamed, its folder kept.
        {"/scripts/unnamed.qvs", "/scripts/", "unnamed.qvs", true},
        {"/scripts/Unnamed.qvs", "/scripts/", "Unnamed.qvs", false},
        {"/scripts/unnamed.QVS", "/scripts/", "unnamed.QVS", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        TScriptDocument document(kApp);
        document.setPath(QString::fromUtf8(c.path));
        EXPECT_EQ(document.FileDir(), QString::fromUtf8(c.dir));
        EXPECT_EQ(document.FileName(), QString::fromUtf8(c.name));
        EXPECT_EQ(document.filePath(), QString::fromUtf8(c.path));
        // Only the exact lowercase "unnamed.qvs" counts; both capitalised variants are named
        // files.
        EXPECT_EQ(document.isUnnamed(), c.unnamed);
        // setUnnamed drops the folder as well as the name, going back to the program folder.
        document.setUnnamed();
        EXPECT_EQ(document.filePath(), kApp + QStringLiteral("unnamed.qvs"));
    }
}

TEST_F(ScriptDocumentTest, OnlyAnExistingFileIsLoaded)
{
    // A folder with a script's name, to show that the .qvs ending alone is not enough.
    QDir().mkpath(path("folder.qvs"));
    const QString file = writeFile("a.qvs", "a\r\n");
    const struct {
        const char *name;
        QString path;
        bool read;
    } cases[] = {
        {"empty path", QString(), false},
        {"missing file", path("none.qvs"), false},
        {"missing folder on the way", path("none/a.qvs"), false},
        {"folder", path("folder.qvs"), false},
        {"file", file, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::RegularFile opened;
        static_cast<void>(opened.open(c.path)); // namesFile asks what the open found
        // namesFile is true only for the regular file, and false for an empty path, a missing
        // file, a missing folder on the way, or a folder.
        EXPECT_EQ(TScriptDocument::namesFile(c.path, opened), c.read);
    }
}

// Only an unedited file of one empty line keeps that line through a save.
TEST_F(ScriptDocumentTest, TheOneEmptyLineLastsUntilAnEdit)
{
    // Any single break, CRLF, LF or CR, loads as empty text with the flag set, and an empty file
    // loads as the same empty text without it.
    const struct {
        const char *name;
        QByteArray file;
        QByteArray text;
        bool emptyLine;
    } cases[] = {
        {"crlf", "\r\n", "", true},
        {"lf", "\n", "", true},
        {"cr", "\r", "", true},
        {"empty", "", "", false},
        {"two", "\r\n\r\n", "\r\n", false},
        {"a line", "a\r\n", "a", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptDocument document(kApp);
        const QString at = writeFile(QStringLiteral("%1.qvs").arg(QString::fromLatin1(c.name)), c.file);
        bool ok = false;
        EXPECT_EQ(load(document, at, &ok), c.text);
        ASSERT_TRUE(ok);
        EXPECT_EQ(document.filePath(), at);
        EXPECT_EQ(document.emptyLine(), c.emptyLine);
        // fileBytes of empty text is one CRLF while the flag holds, and nothing otherwise.
        const QByteArray unedited = c.emptyLine ? QByteArray("\r\n") : QByteArray();
        EXPECT_EQ(document.fileBytes(""), unedited);

        // A save keeps it, for the next save and run.
        const platform::Result<> written = document.write(at, "");
        ASSERT_TRUE(written) << written.error().toStdString();
        EXPECT_EQ(readFile(at), unedited);
        EXPECT_EQ(document.emptyLine(), c.emptyLine);

        // Any edit clears the flag, so the same empty text now saves as an empty file.
        document.textEdited();
        EXPECT_FALSE(document.emptyLine());
        EXPECT_EQ(document.fileBytes(""), QByteArray());
        ASSERT_TRUE(document.write(at, ""));
        EXPECT_EQ(readFile(at), QByteArray());
    }
}

TEST_F(ScriptDocumentTest, LoadingAnotherFileOrNoneEndsTheOneEmptyLine)
{
    TScriptDocument document(kApp);
    const QString empty = writeFile("empty.qvs", "\r\n");
    load(document, empty);
    ASSERT_TRUE(document.emptyLine());
    // Loading a file with a line in it clears the flag.
    load(document, writeFile("b.qvs", "b"));
    EXPECT_FALSE(document.emptyLine());

    load(document, empty);
    ASSERT_TRUE(document.emptyLine());
    // setUnnamed clears it as well.
    document.setUnnamed();
    EXPECT_FALSE(document.emptyLine());
}

// A file that cannot be read leaves no trace of itself, so no save can replace it.
TEST_F(ScriptDocumentTest, AFailedLoadLeavesTheDocumentUnnamed)
{
    TScriptDocument document(kApp);
    load(document, writeFile("empty.qvs", "\r\n"));
    ASSERT_TRUE(document.emptyLine());
    bool ok = true;
    QString error;
    // Opening /proc/self/mem fails with "Cannot open file" and the path.
    load(document, QStringLiteral("/proc/self/mem"), &ok, &error);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot open file \"/proc/self/mem\""))) << error.toStdString();
    // Name, folder and flag all return to the new-document state.
    EXPECT_TRUE(document.isUnnamed());
    EXPECT_EQ(document.FileDir(), kApp);
    EXPECT_FALSE(document.emptyLine());
}

TEST_F(ScriptDocumentTest, AFailedSaveKeepsTheDocumentAsItWas)
{
    TScriptDocument document(kApp);
    const QString at = writeFile("empty.qvs", "\r\n");
    load(document, at);
    const QString missing = path("none/a.qvs");

    // The folder "none" does not exist, so the file cannot be created.
    const platform::Result<> written = document.write(missing, "text");
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().startsWith(QStringLiteral("Cannot create file \"") + missing + QStringLiteral("\"")))
        << written.error().toStdString();
    EXPECT_TRUE(document.saveFailed());
    EXPECT_FALSE(QFile::exists(missing));
    // The path, the flag and the old file on disk are all as before the failed write.
    EXPECT_EQ(document.filePath(), at);
    EXPECT_TRUE(document.emptyLine());
    EXPECT_EQ(readFile(at), QByteArray("\r\n"));

    // Until the next write, or until it is forgotten.
    EXPECT_TRUE(document.write(at, ""));
    EXPECT_FALSE(document.saveFailed());
    // A second failure sets the flag again, and forgetFailedSave clears it without writing.
    EXPECT_FALSE(document.write(missing, ""));
    document.forgetFailedSave();
    EXPECT_FALSE(document.saveFailed());
}
