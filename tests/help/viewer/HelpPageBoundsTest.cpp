/*
 * Tests pageFitsLayout, which judges raw HTML bytes against bounds on element depth, nested
 * tables, element count, word length and total size. The case table puts each bound at its edge
 * and one step past it, and checks how unclosed paragraphs, items and cells, comments, quoted
 * attributes and a stray "<" are counted. The last test runs every HTML page of the built
 * reference through the same check, so the bounds cannot refuse real help content.
 */
#include "help/archive/ChmArchive.h"
#include "help/viewer/HelpPageBounds.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

using help::pageFitsLayout;

namespace {

// Head and title are closed before the body starts, so only html and body stay open around it.
QByteArray page(const QByteArray &body)
{
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><head><title>t</title></head><body>" + body
         + "</body></html>";
}

QByteArray times(const QByteArray &part, qsizetype n)
{
    return part.repeated(n);
}

} // namespace

TEST(HelpPageBounds, PagesBeyondTheBoundsAreRefused)
{
    // The page wraps the body in html and body: two levels.
    const int body = help::kMaxPageDepth - 2;
    // Worked edges: kMaxPageDepth - 2 divs plus html and body reach the depth bound exactly and
    // fit, one more does not; four runs of 1024 w's each followed by a w in b form one 4100-letter
    // word and are refused, while 4000 w's ended by br fit, so kMaxPageWord is at least 4000 and
    // below 4100; the size cases are bare bytes without page(), so exactly kMaxPageBytes fits.
    const struct {
        const char *what;
        QByteArray html;
        bool fits;
    } cases[] = {
        {"a plain page", page("<h1>Title</h1><p>Some <b>words</b> and <a href=\"x.html\">a link</a>.</p>"), true},
        {"nested to the bound", page(times("<div>", body) + "x"), true},
        {"one level more", page(times("<div>", body + 1) + "x"), false},
        {"inline elements left open", page(times("<b>", body + 1) + "x"), false},
        {"the 200,000 nested divisions", page(times("<div>", 200000) + "x"), false},
        {"20,000 nested divisions, within the size", page(times("<div>", 20000)), false},
        {"the 100 nested tables", page(times("<table><tr><td>", 100) + "x"), false},
        {"10 nested tables", page(times("<table><tr><td>", 10) + "x"), true},
        {"11 nested tables", page(times("<table><tr><td>", 11) + "x"), false},
        {"cells left open without rows or tables", page(times("<td>", 2000) + "x"), true},
        // A new paragraph, item or cell ends the one before, as Qt's parser has it.
        {"paragraphs left open", page(times("<p>a paragraph ", 2000)), true},
        {"list items left open", page("<ul>" + times("<li>item", 2000) + "</ul>"), true},
        {"cells and rows left open", page("<table>" + times("<tr><td>a<td>b", 600) + "</table>"), true},
        {"elements closed", page(times("<div><span>x</span></div>", 2000)), true},
        {"closing tags of nothing open", page(times("</div>", 10000) + times("<div>", 10)), true},
        {"markup in a comment", page("<!--" + times("<div>", 10000) + "-->"), true},
        {"a comment left open", page("<!--" + times("<div>", 10000)), true},
        // A tag ends at the first ">", quoted or not: the elements counted are never fewer.
        {"markup in a quoted attribute", page("<div class=\"" + times("<div>", 10000) + "\">"), false},
        // Many elements cost as much as deep ones, more so in tables inside tables.
        {"2,000 rows of a table", page("<table>" + times("<tr><td>a</td><td>b</td></tr>", 2000) + "</table>"), false},
        {"400 rows five tables deep",
         page(times("<table><tr><td>", 4) + "<table>" + times("<tr><td>a</td><td>b</td></tr>", 400)), false},
        {"100 rows four tables deep",
         page(times("<table><tr><td>", 3) + "<table>" + times("<tr><td>a</td><td>b</td></tr>", 100)), true},
        {"100 rows in a table", page("<table>" + times("<tr><td>a</td><td>b</td></tr>", 100) + "</table>"), true},
        {"text four tables deep", page(times("<table><tr><td>", 4) + times("word ", 8000)), false},
        {"the same text outside tables", page(times("word ", 8000)), true},
        {"a word at the bound", page(QByteArray(help::kMaxPageWord, 'w')), true},
        {"a word beyond it", page(QByteArray(help::kMaxPageWord + 1, 'w')), false},
        {"inline markup keeps a word whole", page(times(QByteArray(1024, 'w') + "<b>w</b>", 4)), false},
        {"line breaks end words", page(times(QByteArray(4000, 'w') + "<br>", 10)), true},
        {"the size bound", QByteArray(help::kMaxPageBytes, ' '), true},
        {"a byte more", QByteArray(help::kMaxPageBytes + 1, ' '), false},
        {"nothing", QByteArray(), true},
        {"a lone <", page("a < b and c <= d <"), true},
    };
    // Every case is checked even after one fails, and the failure names it.
    for (const auto &c : cases)
        EXPECT_EQ(pageFitsLayout(c.html), c.fits) << c.what;
}

TEST(HelpPageBounds, EveryPageOfTheBuiltReferenceFits)
{
    help::ChmArchive archive(binDir() + QString::fromLatin1(help::kChmReaderProgram));
    const platform::Result<> opened = archive.open(binDir() + QStringLiteral("reference.chm"));
    ASSERT_TRUE(opened) << opened.error().toStdString();
    // Only .html objects are checked; counting them keeps the test from passing when the archive
    // lists none.
    int pages = 0;
    for (const QString &path : archive.paths()) {
        if (!path.endsWith(QLatin1String(".html")))
            continue;
        ++pages;
        const auto data = archive.read(path);
        ASSERT_TRUE(data.has_value()) << path.toStdString();
        EXPECT_TRUE(pageFitsLayout(*data)) << path.toStdString();
    }
    EXPECT_GT(pages, 200);
}
