/*
 * Tests a CHM help viewer and its sitemap parser, using Google Test together with Qt. Help files
 * come from two sources: pages compiled with chmcmd, where a test skips when chmcmd is missing or
 * fails, or small shell scripts that stand in for the reader program. Those scripts print a
 * prepared output, log each start, hang, or kill themselves. Each fixture test owns a temporary
 * directory and a viewer built with the reader program from the binary directory. After every
 * displayContents, displayIndex or keywordLookup, a test asserts helpFileRead before it checks the
 * page, tabs, index field, history or message the window shows.
 */
#include "help/archive/ChmArchive.h"
#include "help/viewer/HelpViewer.h"
#include "support/DamagedHelpFiles.h"
#include "support/HelpViewerWait.h"
#include "support/TestPaths.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>

namespace {

// Returns true only when the file opened and every byte was written. Truncate drops older
// contents, so a rewrite never leaves a tail of the previous file. Most callers ignore the result;
// those that need it wrap the call in ASSERT_TRUE.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Contents nested that many levels deep, one entry on each.
QByteArray nestedSitemap(int levels)
{
    // Each level opens a UL and never closes it, so the nesting depth equals levels. With levels =
    // 3 the third entry sits inside the second, which sits inside the first.
    const QByteArray level =
        "<UL><LI><OBJECT type=text/sitemap><param name=Name value=a><param name=Local value=a.html></OBJECT>\n";
    QByteArray html;
    // The extra 32 bytes cover the 12-byte opening tags and the 14-byte closing tags.
    html.reserve(level.size() * levels + 32);
    html += "<HTML><BODY>";
    for (int i = 0; i < levels; ++i)
        html += level;
    return html += "</BODY></HTML>";
}

// What the reader hands over for an archive of these files.
QByteArray readerOutput(const QList<std::pair<QByteArray, QByteArray>> &files)
{
    // Writes v as size bytes, lowest byte first. For example, v = 0x0102 with size 2 gives the
    // bytes 0x02 then 0x01.
    auto le = [](quint32 v, int size) {
        QByteArray b;
        for (int i = 0; i < size; ++i)
            b += char((v >> (8 * i)) & 0xFF);
        return b;
    };
    // The fixed 8-byte tag comes first, then one record per file, then a closing record.
    QByteArray out = "QVCHMRD1";
    for (const auto &[path, data] : files) {
        // A record is "F", a 2-byte path length, the path, a 4-byte data length, then the data.
        // For "/a.html" with 32 bytes of data that is F, 07 00, the path, 20 00 00 00, and the
        // data.
        out += "F" + le(quint32(path.size()), 2) + path + le(quint32(data.size()), 4);
        out += data;
    }
    // The closing record is "E" followed by the number of files, so a reader can check that it saw
    // them all.
    return out += "E" + le(quint32(files.size()), 4);
}

// Wraps the entries in one closed top-level UL; nesting below it has to be written into items.
QByteArray sitemap(const QByteArray &items)
{
    return "<HTML><BODY><UL>\n" + items + "</UL></BODY></HTML>\n";
}

// Name and local are inserted as given, with no escaping, so a caller can pass entities such as
// "&amp;" that the parser must decode.
QByteArray entry(const QByteArray &name, const QByteArray &local)
{
    return "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"" + name
         + "\"><param name=\"Local\" value=\"" + local + "\"></OBJECT>\n";
}

// Compiles the project file t.hhp in dir with chmcmd. Empty when chmcmd failed.
QString compileChm(const QString &dir, const QByteArray &hhp)
{
    // An empty result here and below makes every caller skip its test rather than fail.
    const QString chmcmd = QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
    if (chmcmd.isEmpty())
        return {};
    QDir d(dir);
    writeFile(d.filePath(QStringLiteral("t.hhp")), hhp);
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(chmcmd, {QStringLiteral("--no-html-scan"), QStringLiteral("t.hhp")});
    // Waits at most 60 seconds. A timeout or a non-zero exit code is treated like a missing
    // chmcmd.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    // The name matches "Compiled file=t.chm", which every project file here uses. The path is
    // returned without checking that the file exists.
    return d.filePath(QStringLiteral("t.chm"));
}

// Compiles a small help file with chmcmd: a start page linking to a page with a picture,
// both with the words given, "error.html", a table of contents and, when asked, an index.
// Empty when chmcmd failed.
QString buildChm(const QString &dir, bool withIndex, const QByteArray &moonWords = "Rise")
{
    QDir d(dir);
    writeFile(d.filePath(QStringLiteral("start.html")),
              "<html><body><h1>Start page</h1><p>" + moonWords
                  + "</p><a href=\"sub/moon.html#rise\">Moon</a></body></html>");
    d.mkpath(QStringLiteral("sub"));
    writeFile(d.filePath(QStringLiteral("sub/moon.html")),
              "<html><body><h1>Moon</h1><img src=\"../pic.png\"><a name=\"rise\">" + moonWords
                  + "</a>"
                    "<a href=\"../start.html\">back</a></body></html>");
    writeFile(d.filePath(QStringLiteral("error.html")), "<html><body><h1>Not found</h1></body></html>");
    // A 4×3 picture, so ContentsIndexAndPageResources can recognise it by its size after it is
    // loaded through the viewer.
    QImage pic(4, 3, QImage::Format_RGB32);
    pic.fill(Qt::red);
    pic.save(d.filePath(QStringLiteral("pic.png")));
    writeFile(d.filePath(QStringLiteral("toc.hhc")),
              sitemap(entry("Start", "start.html") + "<UL>\n" + entry("Moon &amp; Sun", "sub/moon.html") + "</UL>\n"));
    QByteArray hhp =
        "[OPTIONS]\nCompiled file=t.chm\nContents file=toc.hhc\nDefault topic=start.html\nTitle=Test help\n";
    if (withIndex) {
        writeFile(d.filePath(QStringLiteral("idx.hhk")),
                  sitemap(entry("Moon", "sub/moon.html") + entry("Start", "start.html")));
        hhp += "Index file=idx.hhk\n";
    }
    // The contents and index files are named in [OPTIONS], so only pages and the picture are
    // listed under [FILES].
    hhp += "\n[FILES]\nstart.html\nsub/moon.html\nerror.html\npic.png\n";
    return compileChm(dir, hhp);
}

// Compiles a help file of these pages ("name.html"), each in the index under its name.
QString buildChmOfPages(const QString &dir, const QList<std::pair<QByteArray, QByteArray>> &pages)
{
    QDir d(dir);
    QByteArray entries;
    QByteArray files;
    for (const auto &[name, html] : pages) {
        writeFile(d.filePath(QString::fromLatin1(name + ".html")), html);
        entries += entry(name, name + ".html");
        files += name + ".html\n";
    }
    writeFile(d.filePath(QStringLiteral("idx.hhk")), sitemap(entries));
    // pages must hold at least one entry, because its first name becomes the default topic.
    return compileChm(dir, "[OPTIONS]\nCompiled file=t.chm\nIndex file=idx.hhk\nDefault topic=" + pages.first().first
                               + ".html\nTitle=Pages\n\n[FILES]\n" + files);
}

QString writeScript(const QString &path, const QByteArray &script)
{
    writeFile(path, "#!/bin/sh\n" + script + "\n");
    // Adds the owner's execute bit to the existing permissions so the viewer can start the script
    // directly.
    QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::ExeOwner);
    return path;
}

// Takes the desktop's place for every scheme a link of a test names.
class DesktopRecorder : public QObject {
    Q_OBJECT
public:
    // Registers the slot by its name "open", so open has to stay a slot with this signature. Any
    // QDesktopServices::openUrl for these schemes then lands in opened instead of starting another
    // program.
    explicit DesktopRecorder(const QStringList &schemes)
        : m_schemes(schemes)
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // Unregisters every scheme, so links in later tests never reach a destroyed object.
    ~DesktopRecorder() override
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // Each URL handed to the desktop, as a string, in the order it arrived.
    QStringList opened;
public slots:
    void open(const QUrl &url) { opened << url.toString(); }

private:
    QStringList m_schemes;
};

} // namespace

// SetUp asserts that the temporary directory exists. dir is declared before viewer, so the
// directory is constructed first.
class HelpViewerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    // The viewer starts the reader program found next to the test binary.
    help::HelpViewer viewer{binDir() + QString::fromLatin1(help::kChmReaderProgram)};
};

TEST_F(HelpViewerTest, ContentsIndexAndPageResources)
{
    // With the index, so one file serves the contents, index and keyword checks.
    const QString chm = buildChm(dir.path(), true);
    if (chm.isEmpty())
        GTEST_SKIP() << "chmcmd not available";

    viewer.displayContents(chm);
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_TRUE(viewer.contentsTabShown());
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Test help"));
    // currentPage is the archive path with a leading slash, although the default topic was given
    // as "start.html".
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/start.html"));
    EXPECT_TRUE(viewer.pageText().contains(QStringLiteral("Start page")));
    ASSERT_EQ(viewer.contentsTree()->topLevelItemCount(), 1);
    ASSERT_EQ(viewer.contentsTree()->topLevelItem(0)->childCount(), 1);
    // The escaped "&amp;" in the contents file shows up decoded in the tree.
    EXPECT_EQ(viewer.contentsTree()->topLevelItem(0)->child(0)->text(0), QStringLiteral("Moon & Sun"));

    // A link inside a page, with a fragment, and the picture of the page it leads to.
    emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("sub/moon.html#rise")));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/sub/moon.html"));
    // The relative picture path resolves against the current page /sub/moon.html, giving /pic.png.
    // The resource comes back as the PNG bytes.
    const QVariant image = viewer.browser()->loadResource(QTextDocument::ImageResource,
                                                          QUrl(QStringLiteral("../pic.png")));
    EXPECT_EQ(QImage::fromData(image.toByteArray()).size(), QSize(4, 3));
    emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("../start.html")));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/start.html"));

    viewer.displayIndex(chm);
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_TRUE(viewer.indexTabShown());
    ASSERT_EQ(viewer.indexList()->count(), 2);
    EXPECT_EQ(viewer.indexList()->item(0)->text(), QStringLiteral("Moon"));

    // The lower-case "moon" still finds the index entry "Moon".
    viewer.keywordLookup(chm, QStringLiteral("moon"), QStringLiteral("error.html"));
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/sub/moon.html"));
    // No index entry matches "Mars", so the fallback page given as the third argument is shown.
    viewer.keywordLookup(chm, QStringLiteral("Mars"), QStringLiteral("error.html"));
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/error.html"));
    EXPECT_TRUE(viewer.pageText().contains(QStringLiteral("Not found")));
    // A 10000-character keyword still ends on the fallback page.
    viewer.keywordLookup(chm, QString(10000, QLatin1Char('x')), QStringLiteral("error.html"));
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/error.html"));
    // When the fallback page itself does not exist in the archive, the viewer shows a message
    // instead.
    viewer.keywordLookup(chm, QStringLiteral("Mars"), QString(10000, QLatin1Char('y')));
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_TRUE(viewer.showsMessage());
    viewer.keywordLookup(chm, QStringLiteral("Moon"), QStringLiteral("error.html"));
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/sub/moon.html"));
    EXPECT_TRUE(viewer.pageText().contains(QStringLiteral("Rise")));
}

TEST_F(HelpViewerTest, HelpFileWithoutIndex)
{
    const QString chm = buildChm(dir.path(), false);
    if (chm.isEmpty())
        GTEST_SKIP() << "chmcmd not available";
    // The file was built without an index, so the index tab shows an empty list under a "no index"
    // message.
    viewer.displayIndex(chm);
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_TRUE(viewer.indexTabShown());
    EXPECT_EQ(viewer.indexList()->count(), 0);
    EXPECT_TRUE(viewer.showsMessage());
    EXPECT_TRUE(viewer.pageText().contains(QStringLiteral("no index")));
    // Without an index, every keyword ends on the fallback page.
    viewer.keywordLookup(chm, QStringLiteral("Moon"), QStringLiteral("error.html"));
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/error.html"));
}

TEST_F(HelpViewerTest, MissingOrDamagedFilesShowTheViewersMessage)
{
    // Covers four cases: a file of one repeated byte, an empty file, a file with the ITSF tag
    // followed by filler, and below, the directory itself in place of a file.
    writeFile(path("random.chm"), QByteArray(4096, '\x5a'));
    writeFile(path("empty.chm"), QByteArray());
    writeFile(path("fake.chm"), QByteArray("ITSF\x03\0\0\0", 8) + QByteArray(200, '\xff'));
    QStringList files{path("missing.chm"), path("random.chm"), path("empty.chm"), path("fake.chm"), dir.path()};

    // A real help file cut short at several places.
    QFile real(binDir() + QStringLiteral("reference.chm"));
    if (real.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = real.readAll();
        // The cuts fall at fixed offsets, at half the file, and 100 bytes before its end. For a
        // 10000-byte file that gives 64, 512, 4096, 5000 and 9900 bytes.
        for (int cut : {64, 512, 4096, int(bytes.size() / 2), int(bytes.size() - 100)}) {
            const QString name = path("cut") + QString::number(cut) + QStringLiteral(".chm");
            writeFile(name, bytes.left(cut));
            files << name;
        }
        // Damaged in the middle: every byte of a stretch overwritten.
        QByteArray damaged = bytes;
        // Overwrites 2048 bytes starting at one third of the file; the second bound keeps small
        // files in range.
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

    // Each file goes through all three commands, including a 10000-character keyword. Afterwards
    // the window must still show some text.
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        viewer.displayContents(file);
        ASSERT_TRUE(helpFileRead(viewer));
        viewer.displayIndex(file);
        ASSERT_TRUE(helpFileRead(viewer));
        viewer.keywordLookup(file, QStringLiteral("JDRise"), QStringLiteral("error.html"));
        ASSERT_TRUE(helpFileRead(viewer));
        viewer.keywordLookup(file, QString(10000, QLatin1Char('k')), QStringLiteral("error.html"));
        ASSERT_TRUE(helpFileRead(viewer));
        EXPECT_FALSE(viewer.pageText().isEmpty());
    }
    viewer.displayContents(path("missing.chm"));
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_TRUE(viewer.showsMessage());
    // For a missing file, the message names the path.
    EXPECT_TRUE(viewer.pageText().contains(path("missing.chm")));
    viewer.displayContents(path("random.chm"));
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_TRUE(viewer.showsMessage());
    EXPECT_TRUE(viewer.pageText().contains(QStringLiteral("no help file")));
    // These three files exist only when reference.chm could be read. For each, the message has to
    // appear with an empty contents tree and an empty index list.
    for (const char *name : {"fpe.chm", "segv.chm", "loop.chm"}) {
        if (!QFile::exists(path(name)))
            continue;
        viewer.keywordLookup(path(name), QStringLiteral("JDRise"), QStringLiteral("error.html"));
        ASSERT_TRUE(helpFileRead(viewer));
        EXPECT_TRUE(viewer.showsMessage()) << name;
        EXPECT_TRUE(viewer.pageText().contains(QStringLiteral("is no help file or is damaged"))) << name;
        EXPECT_EQ(viewer.contentsTree()->topLevelItemCount(), 0);
        EXPECT_EQ(viewer.indexList()->count(), 0);
    }
}

TEST_F(HelpViewerTest, FileThatCannotBeReadIsReadAgainOnlyWhenChanged)
{
    // A reader that logs each start and fails.
    const QString log = path("starts.log");
    const QString reader = path("reader");
    // The script appends a line to the log, then kills itself with SIGSEGV, so every start is
    // counted and every read fails.
    writeFile(reader, "#!/bin/sh\necho start >> '" + log.toLocal8Bit() + "'\nkill -SEGV $$\n");
    QFile(reader).setPermissions(QFile(reader).permissions() | QFileDevice::ExeOwner);
    help::HelpViewer failing(reader);
    const QString chm = path("bad.chm");
    writeFile(chm, "ITSF one");
    auto starts = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count("start") : 0;
    };

    failing.displayContents(chm);
    ASSERT_TRUE(helpFileRead(failing));
    failing.displayIndex(chm);
    ASSERT_TRUE(helpFileRead(failing));
    failing.keywordLookup(chm, QStringLiteral("x"), QStringLiteral("error.html"));
    ASSERT_TRUE(helpFileRead(failing));
    // Three commands on an unchanged file start the reader once; the failed read is remembered.
    EXPECT_EQ(starts(), 1);
    EXPECT_TRUE(failing.showsMessage());
    EXPECT_TRUE(failing.pageText().contains(QStringLiteral("is no help file or is damaged")));

    // Different, longer contents at the same path make the viewer start the reader again.
    writeFile(chm, "ITSF and two");
    failing.displayContents(chm);
    ASSERT_TRUE(helpFileRead(failing));
    EXPECT_EQ(starts(), 2);
    EXPECT_TRUE(failing.showsMessage());
}

TEST_F(HelpViewerTest, FileReplacedIsReadAnew)
{
    const QString chm = path("x.chm");
    viewer.displayContents(chm);
    ASSERT_TRUE(helpFileRead(viewer));
    // The file does not exist yet, so the first command shows a message.
    EXPECT_TRUE(viewer.showsMessage());
    QTemporaryDir other;
    const QString built = buildChm(other.path(), true);
    if (built.isEmpty())
        GTEST_SKIP() << "chmcmd not available";
    // The built file then appears at the same path, and the next command must read it instead of
    // repeating the message.
    ASSERT_TRUE(QFile::copy(built, chm));
    viewer.displayContents(chm);
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_FALSE(viewer.showsMessage());
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/start.html"));
}

TEST_F(HelpViewerTest, BackAndForwardFollowThePagesShown)
{
    const QString chm = buildChm(dir.path(), true);
    if (chm.isEmpty())
        GTEST_SKIP() << "chmcmd not available";
    // What the user sees: the tool buttons of the two actions.
    auto button = [this](QAction *action) -> QToolButton * {
        for (QToolButton *b : viewer.findChildren<QToolButton *>()) {
            if (b->defaultAction() == action)
                return b;
        }
        return nullptr;
    };
    QToolButton *back = button(viewer.backAction());
    QToolButton *forward = button(viewer.forwardAction());
    ASSERT_NE(back, nullptr);
    ASSERT_NE(forward, nullptr);
    EXPECT_EQ(viewer.backAction()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Left));
    EXPECT_EQ(viewer.forwardAction()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Right));
    // The pair is (Back enabled, Forward enabled).
    auto state = [&] { return std::pair(back->isEnabled(), forward->isEnabled()); };
    using State = std::pair<bool, bool>;

    viewer.displayContents(chm);
    ASSERT_TRUE(helpFileRead(viewer));
    // Both are disabled right after opening, because the history holds only the start page.
    EXPECT_EQ(state(), State(false, false));
    emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("sub/moon.html#rise")));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/sub/moon.html"));
    EXPECT_EQ(state(), State(true, false));

    back->click();
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/start.html"));
    EXPECT_EQ(state(), State(false, true));
    // An active window with the focus in the browser is needed so that the Alt+arrow key presses
    // reach the actions' shortcuts.
    QApplication::setActiveWindow(&viewer);
    viewer.browser()->setFocus();
    QTest::keyClick(viewer.browser(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/sub/moon.html"));
    EXPECT_EQ(state(), State(true, false));
    QTest::keyClick(viewer.browser(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/start.html"));
    QTest::keyClick(viewer.browser(), Qt::Key_Left, Qt::AltModifier); // nothing before it
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/start.html"));

    // A new page drops the pages ahead; a message is no page: Back leaves it for the page
    // shown before it.
    viewer.keywordLookup(chm, QStringLiteral("Start"), QStringLiteral("error.html"));
    ASSERT_TRUE(helpFileRead(viewer));
    // Showing the page that is already current adds no history entry and keeps the page ahead.
    EXPECT_EQ(state(), State(false, true)); // the same page again
    viewer.keywordLookup(chm, QStringLiteral("Mars"), QStringLiteral("error.html"));
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/error.html"));
    // A different page drops the forward entry and enables Back.
    EXPECT_EQ(state(), State(true, false));
    // No such page exists, so a message appears. The history is unchanged, because a message is
    // not recorded as a page.
    emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("nothing.html")));
    EXPECT_TRUE(viewer.showsMessage());
    EXPECT_EQ(state(), State(true, false));
    // Back from the message returns to the page shown before it, /error.html; the next Back
    // returns to /start.html.
    back->click();
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/error.html"));
    back->click();
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/start.html"));
    EXPECT_EQ(state(), State(false, true));

    // Another file: its pages start a history of their own.
    viewer.displayContents(path("missing.chm"));
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_EQ(state(), State(false, false));
    viewer.displayContents(chm);
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_EQ(state(), State(false, false));
}

TEST_F(HelpViewerTest, KeywordLookupShowsTheWordInTheIndexField)
{
    const QString chm = buildChm(dir.path(), true);
    if (chm.isEmpty())
        GTEST_SKIP() << "chmcmd not available";
    viewer.displayContents(chm);
    ASSERT_TRUE(helpFileRead(viewer));
    viewer.keywordLookup(chm, QStringLiteral("moon"), QStringLiteral("error.html"));
    ASSERT_TRUE(helpFileRead(viewer));
    // The keyword is placed in the index field and the matching entry "Moon" becomes the current
    // item.
    EXPECT_EQ(viewer.indexFilter()->text(), QStringLiteral("moon"));
    EXPECT_TRUE(viewer.indexTabShown());
    ASSERT_NE(viewer.indexList()->currentItem(), nullptr);
    EXPECT_EQ(viewer.indexList()->currentItem()->text(), QStringLiteral("Moon"));

    viewer.keywordLookup(chm, QStringLiteral("Mars"), QStringLiteral("error.html"));
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_EQ(viewer.indexFilter()->text(), QStringLiteral("Mars"));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/error.html"));
    // An empty keyword leaves the field empty.
    viewer.keywordLookup(chm, QString(), QStringLiteral("error.html"));
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_EQ(viewer.indexFilter()->text(), QString());

    // The field takes the keyword even when the file is missing and only a message is shown.
    viewer.keywordLookup(path("missing.chm"), QStringLiteral("Moon"), QStringLiteral("error.html"));
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_EQ(viewer.indexFilter()->text(), QStringLiteral("Moon"));
    EXPECT_TRUE(viewer.showsMessage());
}

TEST_F(HelpViewerTest, MissingFileShowsTheTabAskedForUnderTheMessage)
{
    // Whichever command a missing file was asked with, its tab is shown under the message.
    viewer.displayIndex(path("missing.chm"));
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_TRUE(viewer.indexTabShown());
    viewer.displayContents(path("missing.chm"));
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_TRUE(viewer.contentsTabShown());
    EXPECT_TRUE(viewer.showsMessage());
    EXPECT_TRUE(viewer.pageText().contains(path("missing.chm")));
    viewer.displayIndex(path("missing.chm"));
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_TRUE(viewer.indexTabShown());
    EXPECT_TRUE(viewer.showsMessage());
}

TEST_F(HelpViewerTest, ContentsAndIndexNestedTooDeepAreRefusedWithTheMessage)
{
    // The archive comes from a reader of the test's own, which hands over a prepared output.
    const QString output = path("output");
    // The contents are 1000 levels deep and the index 300, both above the 256-level limit. The
    // page a.html is still readable.
    ASSERT_TRUE(writeFile(output, readerOutput({{"/toc.hhc", nestedSitemap(1000)},
                                                {"/idx.hhk", nestedSitemap(300)},
                                                {"/a.html", "<html><body>Page A</body></html>"}})));
    const QString reader = path("reader");
    // exec cat ignores the arguments it gets, so the contents of deep.chm do not matter; it only
    // has to exist.
    writeFile(reader, "#!/bin/sh\nexec cat '" + output.toLocal8Bit() + "'\n");
    QFile(reader).setPermissions(QFile(reader).permissions() | QFileDevice::ExeOwner);
    const QString chm = path("deep.chm");
    writeFile(chm, "ITSF");

    help::HelpViewer deep(reader);
    deep.displayContents(chm);
    ASSERT_TRUE(helpFileRead(deep));
    EXPECT_TRUE(deep.showsMessage());
    // The page text is printed on failure to show which message appeared instead.
    EXPECT_TRUE(deep.pageText().contains(QStringLiteral("more than 256 levels"))) << deep.pageText().toStdString();
    EXPECT_EQ(deep.contentsTree()->topLevelItemCount(), 0);
    deep.displayIndex(chm);
    ASSERT_TRUE(helpFileRead(deep));
    EXPECT_TRUE(deep.showsMessage());
    EXPECT_TRUE(deep.pageText().contains(QStringLiteral("index")));
    EXPECT_EQ(deep.indexList()->count(), 0);
    // The pages themselves are still there.
    emit deep.browser()->anchorClicked(QUrl(QStringLiteral("chm:/a.html")));
    EXPECT_EQ(deep.currentPage(), QStringLiteral("/a.html"));
}

TEST(ChmSitemap, NestingIsBoundedAt256Levels)
{
    // A sitemap exactly kMaxSitemapDepth levels deep is still accepted.
    const auto deepest = help::parseSitemap(nestedSitemap(help::kMaxSitemapDepth));
    ASSERT_TRUE(deepest.has_value());
    int levels = 0;
    // Follows the first child down until a list is empty. Each level holds one entry, so the count
    // equals the depth.
    for (const QList<help::SitemapItem> *items = &*deepest; !items->isEmpty(); items = &items->first().children)
        ++levels;
    EXPECT_EQ(levels, help::kMaxSitemapDepth);
    // One level more than the limit is refused with nullopt.
    EXPECT_FALSE(help::parseSitemap(nestedSitemap(help::kMaxSitemapDepth + 1)).has_value());
    // Deep enough to overflow the stack when kept and freed level by level.
    EXPECT_FALSE(help::parseSitemap(nestedSitemap(1000000)).has_value());
    // Lists opened without entries count as well.
    EXPECT_FALSE(help::parseSitemap(QByteArray("<ul>").repeated(100000)).has_value());
    // Each list is closed before the next opens, so the depth never goes beyond 1 and all 100000
    // lists are accepted.
    EXPECT_TRUE(help::parseSitemap(QByteArray("<ul></ul>").repeated(100000)).has_value());
}

TEST(ChmSitemap, ParsesNestedListsAndEntities)
{
    // Covers mixed-case tags, single-quoted and unquoted attributes, a named and a numeric entity,
    // and a Local with an mk:@MSITStore prefix. It also has an object of another type and an entry
    // without Local.
    const QByteArray html =
        "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"A &amp; B\">"
        "<param name=\"Local\" value=\"a.htm\"></object>"
        "<UL><LI><OBJECT type='text/sitemap'><PARAM NAME=name VALUE='c&#233;'><param name=\"Local\" value=\"mk:@MSITStore:x.chm::/c.htm\"></OBJECT>"
        "</UL><li><object type=\"text/site properties\"><param name=\"Name\" value=\"skip\"></object>"
        "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"D\"></object></ul>";
    const auto parsed = help::parseSitemap(html);
    ASSERT_TRUE(parsed.has_value());
    const auto &items = *parsed;
    // The object of type "text/site properties" yields no item, which leaves two top-level
    // entries.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, QStringLiteral("A & B"));
    EXPECT_EQ(items[0].local, QStringLiteral("a.htm"));
    ASSERT_EQ(items[0].children.size(), 1);
    EXPECT_EQ(items[0].children[0].name, QStringLiteral("c\u00e9"));
    // archivePath reduces the prefixed Local to the path inside the archive.
    EXPECT_EQ(help::ChmArchive::archivePath(items[0].children[0].local), QStringLiteral("/c.htm"));
    EXPECT_EQ(items[1].name, QStringLiteral("D"));
    // The entry without a Local param is kept, with an empty local.
    EXPECT_TRUE(items[1].local.isEmpty());

    // Closing tags before any open are tolerated, and an li without an object yields no item. The
    // result is therefore an empty list, not nullopt.
    EXPECT_TRUE(help::parseSitemap("</ul></ul><ul><ul><li>")->isEmpty());
}

TEST_F(HelpViewerTest, PagesThatWouldHoldTheLayoutShowTheMessage)
{
    auto nested = [](const QByteArray &open, int levels, const QByteArray &inside = "x") {
        // Repeats the opening tag levels times and puts inside at the innermost level, with none
        // of the tags closed.
        return "<html><body>" + open.repeated(levels) + inside + "</body></html>";
    };
    const QByteArray paragraphs = QByteArray("<p>Some words of a paragraph.</p>\n").repeated(300);
    // "fine" must display. The others refused with the damaged-file message are: 16 nested tables,
    // 1000 nested divs, a table of 400 rows of two cells inside 4 tables, one 8192-character word,
    // and 9000 paragraphs.
    const QString chm = buildChmOfPages(
        dir.path(), {{"fine", nested("<div>", 200, paragraphs) + nested("<table><tr><td>", 10)},
                     {"tables", nested("<table><tr><td>", 16)},
                     {"divs", nested("<div>", 1000)},
                     {"cells", nested("<table><tr><td>", 4, "<table>" + QByteArray("<tr><td>a<td>b").repeated(400))},
                     {"word", nested("<p>", 1, QByteArray(8192, 'w'))},
                     {"large", nested("<p>", 1, paragraphs.repeated(30))}});
    if (chm.isEmpty())
        GTEST_SKIP() << "chmcmd not available";

    viewer.keywordLookup(chm, QStringLiteral("fine"), QStringLiteral("error.html"));
    ASSERT_TRUE(helpFileRead(viewer));
    EXPECT_EQ(viewer.currentPage(), QStringLiteral("/fine.html"));
    EXPECT_TRUE(viewer.pageText().contains(QStringLiteral("Some words of a paragraph.")));
    for (const char *page : {"tables", "divs", "cells", "word", "large"}) {
        SCOPED_TRACE(page);
        viewer.keywordLookup(chm, QString::fromLatin1(page), QStringLiteral("error.html"));
        EXPECT_TRUE(viewer.showsMessage());
        // The exact text names the page with its ".html" extension.
        EXPECT_EQ(viewer.pageText(),
                  QStringLiteral("Help\nThe page \"%1.html\" cannot be read: the help file is damaged.")
                      .arg(QString::fromLatin1(page)));
        // Back leads to the page shown before.
        viewer.goBack();
        EXPECT_EQ(viewer.currentPage(), QStringLiteral("/fine.html"));
    }
}

TEST_F(HelpViewerTest, OnlyWebAndMailLinksLeaveTheViewer)
{
    const QString chm = buildChm(dir.path(), true);
    if (chm.isEmpty())
        GTEST_SKIP() << "chmcmd not available";
    viewer.displayContents(chm);
    ASSERT_TRUE(helpFileRead(viewer));
    ASSERT_EQ(viewer.currentPage(), QStringLiteral("/start.html"));

    // A link leaves the viewer only when it is http, https or mailto with something after the
    // scheme. All other links must be swallowed.
    const struct {
        const char *link;
        bool leaves;
    } cases[] = {
        {"http://www.example.org/scripting", true},
        {"https://www.example.org/a?b=c#d", true},
        {"mailto:someone@example.org", true},
        {"HTTPS://www.example.org/upper", true},
        {"file:///etc/passwd", false},
        {"file:///usr/share/applications/xterm.desktop", false},
        {"javascript:alert(1)", false},
        {"mk:@MSITStore:other.chm::/a.html", false},
        {"ms-its:other.chm::/a.html", false},
        {"ftp://ftp.example.org/file", false},
        {"data:text/html,<b>x</b>", false},
        {"smb://server/share", false},
        {"http:/no-host", false},
        {"mailto:", false},
    };
    // The recorder catches every scheme in the table, including those that must not leave, so any
    // wrong hand-over shows up in opened. QUrl lowercases "HTTPS", which repeats "https", so
    // duplicates are removed.
    QStringList schemes;
    for (const auto &c : cases)
        schemes << QUrl(QString::fromLatin1(c.link)).scheme();
    schemes.removeDuplicates();
    DesktopRecorder desktop(schemes);
    QStringList leaving;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        // Comparing the whole list after every click makes an extra or missing hand-over fail at
        // the link that caused it.
        emit viewer.browser()->anchorClicked(QUrl(QString::fromLatin1(c.link)));
        if (c.leaves)
            leaving << QUrl(QString::fromLatin1(c.link)).toString();
        EXPECT_EQ(desktop.opened, leaving);
        // The viewer stays on its page.
        EXPECT_EQ(viewer.currentPage(), QStringLiteral("/start.html"));
        EXPECT_FALSE(viewer.showsMessage());
    }
}

TEST_F(HelpViewerTest, PageAtTheSameAddressShowsTheChangedFile)
{
    QTemporaryDir first, second;
    const QString before = buildChm(first.path(), true, "Rise of the first file");
    // The second file has different words and a different size from the first.
    const QString after = buildChm(second.path(), true, "Rise of the second file, a longer one");
    if (before.isEmpty() || after.isEmpty())
        GTEST_SKIP() << "chmcmd not available";
    const QString chm = path("help.chm");
    // Writes the bytes over the same path rather than copying, so only the contents change.
    // Returns false when the built file cannot be read.
    auto place = [&chm](const QString &built) {
        QFile source(built);
        return source.open(QIODevice::ReadOnly) && writeFile(chm, source.readAll());
    };
    const struct {
        const char *what;
        std::function<void()> command;
        const char *page;
    } cases[] = {
        {"keyword help", [&] { viewer.keywordLookup(chm, QStringLiteral("Moon"), QStringLiteral("error.html")); },
         "/sub/moon.html"},
        {"contents", [&] { viewer.displayContents(chm); }, "/start.html"},
    };
    // For each command, the page at the same archive path must show the second file's text and
    // none of the first.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(place(before));
        c.command();
        ASSERT_TRUE(helpFileRead(viewer));
        EXPECT_EQ(viewer.currentPage(), QString::fromLatin1(c.page));
        EXPECT_TRUE(viewer.pageText().contains(QStringLiteral("first file")));

        ASSERT_TRUE(place(after));
        c.command();
        ASSERT_TRUE(helpFileRead(viewer));
        EXPECT_EQ(viewer.currentPage(), QString::fromLatin1(c.page));
        EXPECT_TRUE(viewer.pageText().contains(QStringLiteral("second file"))) << viewer.pageText().toStdString();
        EXPECT_FALSE(viewer.pageText().contains(QStringLiteral("first file")));
    }
}

TEST_F(HelpViewerTest, WindowGoesOnWhileTheFileIsRead)
{
    // Readers that take their time without using the processor: one that hangs, one that
    // hands over a small help file after a while.
    const QString chm = path("slow.chm");
    writeFile(chm, "ITSF");
    const QString output = path("output");
    ASSERT_TRUE(writeFile(output, readerOutput({{"/idx.hhk", sitemap(entry("Moon", "moon.html"))},
                                                {"/moon.html", "<html><body>The Moon page</body></html>"}})));
    const QString starts = path("starts.log");
    const QString pidFile = path("reader.pid");
    // exec keeps the process id, so the pid written is that of the sleeping process the viewer
    // waits on.
    const QString hangs = writeScript(path("hangs"), "echo $$ > '" + pidFile.toLocal8Bit() + "'\nexec sleep 60");
    // Logs each start, waits one second, then prints the prepared output.
    const QString slow = writeScript(path("slow"), "echo start >> '" + starts.toLocal8Bit() + "'\nsleep 1\nexec cat '"
                                                       + output.toLocal8Bit() + "'");
    // A 10 ms timer counts event-loop runs. Twenty or more ticks during a wait show that the
    // window was never blocked.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);

    // The limit's message shows when the time is up; until then the event loop runs.
    {
        help::HelpViewer window(hangs);
        // With a 1500 ms limit, the message may appear only after at least that long, and reading
        // must have stopped by then.
        window.setReaderTimeout(1500);
        QElapsedTimer clock;
        clock.start();
        window.displayContents(chm);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.showsMessage(); }, 30000));
        EXPECT_GE(clock.elapsed(), 1500);
        EXPECT_GE(ticks, 20);
        EXPECT_TRUE(window.pageText().contains(QStringLiteral("is no help file or is damaged")));
        EXPECT_FALSE(window.isReading());
    }

    // Commands given meanwhile: the file is read once and the last command is carried out.
    {
        help::HelpViewer window(slow);
        window.displayContents(chm);
        // Four commands are queued while the first read is still under way. The last one, keyword
        // "moon", decides the page and the index field.
        window.keywordLookup(chm, QStringLiteral("Mars"), QStringLiteral("error.html"));
        window.displayIndex(chm);
        window.keywordLookup(chm, QStringLiteral("moon"), QStringLiteral("error.html"));
        EXPECT_TRUE(window.isReading());
        // Resetting the count makes it cover only the wait for the one read.
        ticks = 0;
        ASSERT_TRUE(helpFileRead(window));
        EXPECT_GE(ticks, 20);
        EXPECT_EQ(window.currentPage(), QStringLiteral("/moon.html"));
        EXPECT_EQ(window.indexFilter()->text(), QStringLiteral("moon"));
        QFile log(starts);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll().count("start"), 1);
    }

    // Closed or gone during a reading: nothing is shown afterwards, and nothing breaks.
    {
        help::HelpViewer window(slow);
        window.displayContents(chm);
        // Closing during the read must keep the window hidden once the reader finishes.
        window.close();
        ASSERT_TRUE(helpFileRead(window));
        EXPECT_FALSE(window.isVisible());
    }
    {
        // A stale pid file from the first block would be read before this reader writes its own.
        QFile::remove(pidFile);
        auto window = std::make_unique<help::HelpViewer>(hangs);
        window->displayContents(chm);
        QFile pid(pidFile);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pid.size() > 0; }, 30000));
        ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
        const pid_t reader = pid.readAll().trimmed().toInt();
        ASSERT_GT(reader, 0);
        // Destroying the window mid-read must end the reader. kill with signal 0 fails once the
        // process is gone, well within 5 seconds against the 60-second sleep.
        window.reset();
        // The reader given up is ended long before its limit.
        EXPECT_TRUE(QTest::qWaitFor([reader] { return kill(reader, 0) != 0; }, 5000));
    }
}

#include "HelpViewerTest.moc"
