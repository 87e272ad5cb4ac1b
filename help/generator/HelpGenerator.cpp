// Writes the sources of reference.chm: one page per name of the completion list, the
// contents page, the page of all names, the contents (.hhc) and index (.hhk) sitemaps and
// the project (.hhp). Usage: qvhelpgen STATIC_DIR OUT_DIR

#include "editor/CompletionList.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString pageHead(const QString &title)
{
    return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html>\n<head>\n"
                          "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\n"
                          "<title>%1</title>\n</head>\n<body>\n")
        .arg(escaped(title));
}

const QString kPageTail = QStringLiteral("</body>\n</html>\n");

QString sitemapEntry(const QString &name, const QString &local)
{
    return QStringLiteral("<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"%1\">"
                          "<param name=\"Local\" value=\"%2\"></OBJECT>\n")
        .arg(escaped(name), escaped(local));
}

const QString kSitemapHead = QStringLiteral(
    "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<HTML>\n<HEAD>\n"
    "<meta name=\"GENERATOR\" content=\"qvhelpgen\">\n</HEAD>\n<BODY>\n"
    "<OBJECT type=\"text/site properties\"><param name=\"ImageType\" value=\"Folder\"></OBJECT>\n");
const QString kSitemapTail = QStringLiteral("</BODY>\n</HTML>\n");

QString pageFile(const completion::Entry &e)
{
    return completion::nameOf(e) + QStringLiteral(".html");
}

QString kindOf(const completion::Entry &e)
{
    if (!e.params)
        return QStringLiteral("Name of the scripting language: a variable or setting of the script, used by its name alone.");
    if (QByteArray(e.params) == "()")
        return QStringLiteral("Function without parameters.");
    return QStringLiteral("Function.");
}

QStringList parametersOf(const completion::Entry &e)
{
    if (!e.params)
        return {};
    QString inner = QString::fromLatin1(e.params);
    inner = inner.mid(1, inner.size() - 2);
    if (inner.isEmpty())
        return {};
    return inner.split(QLatin1Char(','));
}

QString namePage(const completion::Entry &e)
{
    const QString name = completion::nameOf(e);
    QString html = pageHead(name);
    html += QStringLiteral("<h1>%1</h1>\n").arg(escaped(name));
    html += QStringLiteral("<p>%1</p>\n").arg(escaped(kindOf(e)));
    html += QStringLiteral("<h3>Syntax</h3>\n<pre>%1</pre>\n").arg(escaped(completion::shownTextOf(e)));
    const QStringList params = parametersOf(e);
    if (!params.isEmpty()) {
        html += QStringLiteral("<h3>Parameters</h3>\n<ul>\n");
        for (const QString &p : params)
            html += QStringLiteral("<li><code>%1</code></li>\n").arg(escaped(p));
        html += QStringLiteral("</ul>\n");
    }
    html += QStringLiteral("<p>Press Ctrl+Space in the editor to pick <code>%1</code> from the "
                           "completion list.</p>\n")
                .arg(escaped(name));
    html += QStringLiteral("<p><a href=\"keywords.html\">All names</a> | <a href=\"index.html\">Contents</a></p>\n");
    return html + kPageTail;
}

bool write(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "qvhelpgen: cannot write %s: %s\n", qPrintable(path), qPrintable(f.errorString()));
        return false;
    }
    // The names are ASCII; the pages declare Windows-1252.
    const QByteArray bytes = text.toLatin1();
    return f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qvhelpgen STATIC_DIR OUT_DIR\n");
        return 2;
    }
    const QString staticDir = QString::fromLocal8Bit(argv[1]);
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "qvhelpgen: cannot create %s\n", argv[2]);
        return 1;
    }

    const auto entries = completion::entries();
    QSet<QString> seen;
    for (const auto &e : entries) {
        // The pages are looked up without regard to letter case.
        const QString key = completion::nameOf(e).toLower();
        if (seen.contains(key)) {
            std::fprintf(stderr, "qvhelpgen: two names differ only in letter case: %s\n", e.name);
            return 1;
        }
        seen.insert(key);
    }

    QStringList files{QStringLiteral("index.html"), QStringLiteral("keywords.html"), QStringLiteral("error.html")};
    for (const auto &e : entries) {
        if (!write(outDir + QLatin1Char('/') + pageFile(e), namePage(e)))
            return 1;
        files << pageFile(e);
    }

    QString contents = pageHead(QStringLiteral("Scripting Language Reference"));
    contents += QStringLiteral("<h1>Scripting Language Reference</h1>\n"
                               "<p>The functions and names of the scripting language of Torvane Orbitarum, "
                               "as the script editor's completion list offers them.</p>\n"
                               "<h3>Functions</h3>\n<ul>\n");
    for (const auto &e : entries) {
        if (e.params)
            contents += QStringLiteral("<li><a href=\"%1\">%2</a></li>\n")
                            .arg(escaped(pageFile(e)), escaped(completion::shownTextOf(e)));
    }
    contents += QStringLiteral("</ul>\n<h3>Other names</h3>\n<ul>\n");
    for (const auto &e : entries) {
        if (!e.params)
            contents += QStringLiteral("<li><a href=\"%1\">%2</a></li>\n")
                            .arg(escaped(pageFile(e)), escaped(completion::nameOf(e)));
    }
    contents += QStringLiteral("</ul>\n<p><a href=\"keywords.html\">All names</a></p>\n") + kPageTail;
    if (!write(outDir + QStringLiteral("/index.html"), contents))
        return 1;

    QStringList sorted;
    for (const auto &e : entries)
        sorted << completion::nameOf(e);
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QString keywords = pageHead(QStringLiteral("Index of Names"));
    keywords += QStringLiteral("<h1>Index of Names</h1>\n<p>\n");
    for (const QString &n : sorted)
        keywords += QStringLiteral("<a href=\"%1.html\">%2</a><br>\n").arg(escaped(n), escaped(n));
    keywords += QStringLiteral("</p>\n") + kPageTail;
    if (!write(outDir + QStringLiteral("/keywords.html"), keywords))
        return 1;

    QString hhc = kSitemapHead + QStringLiteral("<UL>\n");
    hhc += sitemapEntry(QStringLiteral("Scripting Language Reference"), QStringLiteral("index.html"));
    hhc += QStringLiteral("<UL>\n");
    hhc += sitemapEntry(QStringLiteral("Functions"), QStringLiteral("index.html"));
    hhc += QStringLiteral("<UL>\n");
    for (const auto &e : entries) {
        if (e.params)
            hhc += sitemapEntry(completion::nameOf(e), pageFile(e));
    }
    hhc += QStringLiteral("</UL>\n");
    hhc += sitemapEntry(QStringLiteral("Other Names"), QStringLiteral("index.html"));
    hhc += QStringLiteral("<UL>\n");
    for (const auto &e : entries) {
        if (!e.params)
            hhc += sitemapEntry(completion::nameOf(e), pageFile(e));
    }
    hhc += QStringLiteral("</UL>\n");
    hhc += sitemapEntry(QStringLiteral("Index of Names"), QStringLiteral("keywords.html"));
    hhc += QStringLiteral("</UL>\n</UL>\n") + kSitemapTail;
    if (!write(outDir + QStringLiteral("/reference.hhc"), hhc))
        return 1;

    QString hhk = kSitemapHead + QStringLiteral("<UL>\n");
    for (const QString &n : sorted)
        hhk += sitemapEntry(n, n + QStringLiteral(".html"));
    hhk += QStringLiteral("</UL>\n") + kSitemapTail;
    if (!write(outDir + QStringLiteral("/reference.hhk"), hhk))
        return 1;

    QFile::remove(outDir + QStringLiteral("/error.html"));
    if (!QFile::copy(staticDir + QStringLiteral("/error.html"), outDir + QStringLiteral("/error.html"))) {
        std::fprintf(stderr, "qvhelpgen: cannot copy error.html\n");
        return 1;
    }

    QString hhp = QStringLiteral("[OPTIONS]\r\nCompatibility=1.1 or later\r\nCompiled file=reference.chm\r\n"
                                 "Contents file=reference.hhc\r\nIndex file=reference.hhk\r\n"
                                 "Default topic=index.html\r\nDefault Window=main\r\n"
                                 "Display compile progress=No\r\nLanguage=0x409 English (United States)\r\n"
                                 "Title=Scripting Language Reference\r\n\r\n"
                                 "[WINDOWS]\r\nmain=\"Scripting Language Reference\",\"reference.hhc\","
                                 "\"reference.hhk\",\"index.html\",\"index.html\",,,,,0x2520,,0x3006,,,,,,,,0\r\n\r\n"
                                 "[FILES]\r\n");
    for (const QString &f : files)
        hhp += f + QStringLiteral("\r\n");
    if (!write(outDir + QStringLiteral("/reference.hhp"), hhp))
        return 1;
    return 0;
}
