#include "platform/ChmArchive.h"
#include "platform/HelpViewer.h"
#include "support/DamagedHelpFiles.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// True only when the file opened and every byte was written. Most callers ignore the result.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Wraps list items in the HTML frame that .hhc and .hhk sitemap files use.
QByteArray sitemap(const QByteArray &items)
{
    return "<HTML><BODY><UL>\n" + items + "</UL></BODY></HTML>\n";
}

// Puts the name in unescaped, so callers write entities such as &amp; themselves.
QByteArray entry(const QByteArray &name, const QByteArray &local)
{
    return "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"" + name
        + "\"><param name=\"Local\" value=\"" + local + "\"></OBJECT>\n";
}

// Compiles a small help file with chmcmd: a start page linking to a page with a picture,
// "error.html", a table of contents and, when asked, an index. Empty when chmcmd failed.
QString buildChm(const QString &dir, bool withIndex)
{
    // chmcmd is looked up on PATH. When it is missing, an empty result makes the calling tests
    // skip.
    const QString chmcmd = QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
    if (chmcmd.isEmpty())
        return {};
    QDir d(dir);
    // The link carries a fragment and points into a subfolder, so that relative resolution is
    // exercised.
    writeFile(d.filePath(QStringLiteral("start.html")),
              "<html><body><h1>Start page</h1><a href=\"sub/moon.html#rise\">Moon</a></body></html>");
    d.mkpath(QStringLiteral("sub"));
    writeFile(d.filePath(QStringLiteral("sub/moon.html")),
              "<html><body><h1>Moon</h1><img src=\"../pic.png\"><a name=\"rise\">Rise</a>"
              "<a href=\"../start.html\">back</a></body></html>");
    writeFile(d.filePath(QStringLiteral("error.html")), "<html><body><h1>Not found</h1></body></html>");
    QImage pic(4, 3, QImage::Format_RGB32);
    pic.fill(Qt::red);
    pic.save(d.filePath(QStringLiteral("pic.png")));
    // A nested list: "Start" with one child, whose &amp; must reach the tree decoded.
    writeFile(d.filePath(QStringLiteral("toc.hhc")),
              sitemap(entry("Start", "start.html") + "<UL>\n" + entry("Moon &amp; Sun", "sub/moon.html") + "</UL>\n"));
    QByteArray hhp = "[OPTIONS]\nCompiled file=t.chm\nContents file=toc.hhc\nDefault topic=start.html\nTitle=Test help\n";
    if (withIndex) {
        writeFile(d.filePath(QStringLiteral("idx.hhk")),
                  sitemap(entry("Moon", "sub/moon.html") + entry("Start", "start.html")));
        hhp += "Index file=idx.hhk\n";
    }
    hhp += "\n[FILES]\nstart.html\nsub/moon.html\nerror.html\npic.png\n";
    writeFile(d.filePath(QStringLiteral("t.hhp")), hhp);
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(chmcmd, {QStringLiteral("--no-html-scan"), QStringLiteral("t.hhp")});
    // A timeout after 60 seconds or a non-zero exit code also gives an empty path.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return d.filePath(QStringLiteral("t.chm"));
}

} // namespace

class HelpViewerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    // Each test gets a new viewer that uses the real reader program next to the test binary.
    platform::HelpViewer viewer{binDir() + QString::fromLatin1(platform::kChmReaderProgram)};
};

TEST_F(HelpViewerTest, ContentsIndexAndPageResources)
{
    const QString chm = buildChm(dir.path(), true);
    if (chm.isEmpty())
        GTEST_SKIP() << "chmcmd not available";

    viewer.displayContents(chm);
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_TRUE(viewer.contentsTabShown());
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Test help"));
    // Pages are reported as archive paths with a leading slash, and the first page shown is the
    // project's default topic.
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/start.html"));
    EXPECT_TRUE(viewer.pageText().contains(QStringLiteral("Start page")));
    ASSERT_EQ(viewer.contentsTree()->topLevelItemCount(), 1);
    ASSERT_EQ(viewer.contentsTree()->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(viewer.contentsTree()->topLevelItem(0)->child(0)->text(0), QStringLiteral("Moon & Sun"));

    // A link inside a page, with a fragment, and the picture of the page it leads to.
    emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("sub/moon.html#rise")));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/sub/moon.html"));
    // "../pic.png" is resolved against /sub/moon.html to /pic.png; the 4 by 3 size shows that the
    // right picture was loaded.
    const QVariant image = viewer.browser()->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("../pic.png")));
    EXPECT_EQ(QImage::fromData(image.toByteArray()).size(), QSize(4, 3));
    emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("../start.html")));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/start.html"));

    viewer.displayIndex(chm);
    EXPECT_TRUE(viewer.indexTabShown());
    ASSERT_EQ(viewer.indexList()->count(), 2);
    // The index keeps the order of the .hhk file, Moon before Start.
    EXPECT_EQ(viewer.indexList()->item(0)->text(), QStringLiteral("Moon"));

    // The lowercase "moon" finds the index entry "Moon".
    viewer.keywordLookup(chm, QStringLiteral("moon"), QStringLiteral("error.html"));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/sub/moon.html"));
    viewer.keywordLookup(chm, QStringLiteral("Mars"), QStringLiteral("error.html"));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/error.html"));
    EXPECT_TRUE(viewer.pageText().contains(QStringLiteral("Not found")));
    // A 10000-character keyword finds nothing and falls back to the error page like any unknown
    // keyword.
    viewer.keywordLookup(chm, QString(10000, QLatin1Char('x')), QStringLiteral("error.html"));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/error.html"));
    // When the fallback page does not exist either, the viewer shows its own message.
    viewer.keywordLookup(chm, QStringLiteral("Mars"), QString(10000, QLatin1Char('y')));
    EXPECT_TRUE(viewer.showsMessage());
    // Once the viewer has shown a message, a normal lookup still works.
    viewer.keywordLookup(chm, QStringLiteral("Moon"), QStringLiteral("error.html"));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/sub/moon.html"));
    EXPECT_TRUE(viewer.pageText().contains(QStringLiteral("Rise")));
}

TEST_F(HelpViewerTest, HelpFileWithoutIndex)
{
    const QString chm = buildChm(dir.path(), false);
    if (chm.isEmpty())
        GTEST_SKIP() << "chmcmd not available";
    viewer.displayIndex(chm);
    EXPECT_TRUE(viewer.indexTabShown());
    EXPECT_EQ(viewer.indexList()->count(), 0);
    // Without an index file, the index tab shows a message instead of a list, and lookups go
    // straight to the fallback page.
    EXPECT_TRUE(viewer.showsMessage());
    EXPECT_TRUE(viewer.pageText().contains(QStringLiteral("no index")));
    viewer.keywordLookup(chm, QStringLiteral("Moon"), QStringLiteral("error.html"));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/error.html"));
}

TEST_F(HelpViewerTest, MissingOrDamagedFilesShowTheViewersMessage)
{
    writeFile(path("random.chm"), QByteArray(4096, '\x5a'));
    writeFile(path("empty.chm"), QByteArray());
    // A file that starts with the archive's signature followed by 0xFF bytes, next to random,
    // empty and missing files and a folder.
    writeFile(path("fake.chm"), QByteArray("ITSF\x03\0\0\0", 8) + QByteArray(200, '\xff'));
    QStringList files{path("missing.chm"), path("random.chm"), path("empty.chm"), path("fake.chm"), dir.path()};

    // A real help file cut short at several places.
    QFile real(binDir() + QStringLiteral("reference.chm"));
    // When reference.chm is not next to the binary, only the synthetic files are tried.
    if (real.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = real.readAll();
        // Cuts at fixed small offsets, at half the file, and 100 bytes short of the end.
        for (int cut : {64, 512, 4096, int(bytes.size() / 2), int(bytes.size() - 100)}) {
            const QString name = path("cut") + QString::number(cut) + QStringLiteral(".chm");
            writeFile(name, bytes.left(cut));
            files << name;
        }
        // Damaged in the middle: every byte of a stretch overwritten.
        QByteArray damaged = bytes;
        // 2048 bytes starting a third of the way in; the bound on size guards small files.
        for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 + 2048 && i < damaged.size(); ++i)
            damaged[i] = char(0xA5);
        writeFile(path("damaged.chm"), damaged);
        files << path("damaged.chm");
        // Damaged where chmlib crashes or never ends.
        writeFile(path("fpe.chm"), damagedhelp::zeroBlockLength(bytes));
        writeFile(path("segv.chm"), damagedhelp::hugeBlockLength(bytes));
        writeFile(path("loop.chm"), damagedhelp::selfLinkedIndex(bytes));
        files << path("fpe.chm") << path("segv.chm") << path("loop.chm");
    }

    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        viewer.displayContents(file);
        viewer.displayIndex(file);
        viewer.keywordLookup(file, QStringLiteral("JDRise"), QStringLiteral("error.html"));
        viewer.keywordLookup(file, QString(10000, QLatin1Char('k')), QStringLiteral("error.html"));
        // Whatever the file, the viewer always shows some page or message.
        EXPECT_FALSE(viewer.pageText().isEmpty());
    }
    viewer.displayContents(path("missing.chm"));
    EXPECT_TRUE(viewer.showsMessage());
    // The message for a missing file names its path.
    EXPECT_TRUE(viewer.pageText().contains(path("missing.chm")));
    viewer.displayContents(path("random.chm"));
    EXPECT_TRUE(viewer.showsMessage());
    EXPECT_TRUE(viewer.pageText().contains(QStringLiteral("no help file")));
    // These three exist only when reference.chm was found.
    for (const char *name : {"fpe.chm", "segv.chm", "loop.chm"}) {
        if (!QFile::exists(path(name)))
            continue;
        viewer.keywordLookup(path(name), QStringLiteral("JDRise"), QStringLiteral("error.html"));
        EXPECT_TRUE(viewer.showsMessage()) << name;
        EXPECT_TRUE(viewer.pageText().contains(QStringLiteral("is no help file or is damaged"))) << name;
        // After a failed read, the contents tree and the index list are left empty.
        EXPECT_EQ(viewer.contentsTree()->topLevelItemCount(), 0);
        EXPECT_EQ(viewer.indexList()->count(), 0);
    }
}

TEST_F(HelpViewerTest, FileThatCannotBeReadIsReadAgainOnlyWhenChanged)
{
    // A reader that logs each start and fails.
    const QString log = path("starts.log");
    const QString reader = path("reader");
    // The script appends "start" to the log and then kills itself with SIGSEGV, like a reader that
    // crashes.
    writeFile(reader, "#!/bin/sh\necho start >> '" + log.toLocal8Bit() + "'\nkill -SEGV $$\n");
    QFile(reader).setPermissions(QFile(reader).permissions() | QFileDevice::ExeOwner);
    platform::HelpViewer failing(reader);
    const QString chm = path("bad.chm");
    writeFile(chm, "ITSF one");
    // Counts the reader's starts; 0 while the log does not exist.
    auto starts = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count("start") : 0;
    };

    failing.displayContents(chm);
    failing.displayIndex(chm);
    failing.keywordLookup(chm, QStringLiteral("x"), QStringLiteral("error.html"));
    // Three calls on the same unchanged file start the reader only once: the failure is
    // remembered.
    EXPECT_EQ(starts(), 1);
    EXPECT_TRUE(failing.showsMessage());
    EXPECT_TRUE(failing.pageText().contains(QStringLiteral("is no help file or is damaged")));

    // The new content differs from the old and has a different size, so the next call starts the
    // reader again.
    writeFile(chm, "ITSF and two");
    failing.displayContents(chm);
    EXPECT_EQ(starts(), 2);
    EXPECT_TRUE(failing.showsMessage());
}

TEST_F(HelpViewerTest, FileReplacedIsReadAnew)
{
    const QString chm = path("x.chm");
    // x.chm does not exist yet, so the viewer shows a message first.
    viewer.displayContents(chm);
    EXPECT_TRUE(viewer.showsMessage());
    QTemporaryDir other;
    const QString built = buildChm(other.path(), true);
    if (built.isEmpty())
        GTEST_SKIP() << "chmcmd not available";
    // A valid file now stands at the same path, and the earlier failure must not stick to it.
    ASSERT_TRUE(QFile::copy(built, chm));
    viewer.displayContents(chm);
    EXPECT_FALSE(viewer.showsMessage());
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/start.html"));
}

TEST(ChmSitemap, ParsesNestedListsAndEntities)
{
    // Covers mixed-case tags, single quotes, an unquoted value, a numeric entity, an mk:@MSITStore
    // link, an object of another type, and an item without Local.
    const QByteArray html =
        "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"A &amp; B\">"
        "<param name=\"Local\" value=\"a.htm\"></object>"
        "<UL><LI><OBJECT type='text/sitemap'><PARAM NAME=name VALUE='c&#233;'><param name=\"Local\" value=\"mk:@MSITStore:x.chm::/c.htm\"></OBJECT>"
        "</UL><li><object type=\"text/site properties\"><param name=\"Name\" value=\"skip\"></object>"
        "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"D\"></object></ul>";
    const auto items = platform::parseSitemap(html);
    // The object typed "text/site properties" yields no item, so two top-level items remain.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, QStringLiteral("A & B"));
    EXPECT_EQ(items[0].local, QStringLiteral("a.htm"));
    ASSERT_EQ(items[0].children.size(), 1);
    EXPECT_EQ(items[0].children[0].name, QStringLiteral("c\u00e9"));
    // archivePath drops the store prefix and keeps the path inside the archive.
    EXPECT_EQ(platform::ChmArchive::archivePath(items[0].children[0].local), QStringLiteral("/c.htm"));
    EXPECT_EQ(items[1].name, QStringLiteral("D"));
    EXPECT_TRUE(items[1].local.isEmpty());

    // Unbalanced lists and a list item without an object yield no items.
    EXPECT_TRUE(platform::parseSitemap("</ul></ul><ul><ul><li>").isEmpty());
}
