// Writes the sources of reference.chm: one page per name of the completion list and per
// reserved word of the highlighter, the pages on the language as the editor knows it, the
// group pages, the contents page, the page of all names, the contents (.hhc) and index
// (.hhk) sitemaps and the project (.hhp). Usage: qvhelpgen STATIC_DIR OUT_DIR
//
// The pages say only what the workbench itself knows: the completion list, the
// highlighter's rules, the description header and the run protocol.

#include "editor/colouring/SyntaxHighlighter.h"
#include "editor/completion/CompletionList.h"
#include "platform/Result.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>

namespace {

// Every text from the tables or the completion list goes through here before it is put into a page
// or a sitemap, so that a "<", ">", "&" or double quote in it cannot break the markup or end a
// sitemap attribute value early.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The charset declared here is Windows-1252, which matches the bytes that Output::write produces
// with toLatin1.
QString pageHead(const QString &title)
{
    return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html>\n<head>\n"
                          "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\n"
                          "<title>%1</title>\n</head>\n<body>\n")
        .arg(escaped(title));
}

// Closes the body and html elements that pageHead opens.
const QString kPageTail = QStringLiteral("</body>\n</html>\n");

// One LI item of an .hhc or .hhk sitemap. Name is the text shown in the tree or the index, and
// Local is the page it opens. A UL placed right after the item makes the items that follow its
// children. Both values are escaped because they sit inside double-quoted attributes.
QString sitemapEntry(const QString &name, const QString &local)
{
    return QStringLiteral("<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"%1\">"
                          "<param name=\"Local\" value=\"%2\"></OBJECT>\n")
        .arg(escaped(name), escaped(local));
}

// Opens both sitemaps, ahead of their first UL.
const QString kSitemapHead = QStringLiteral(
    "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<HTML>\n<HEAD>\n"
    "<meta name=\"GENERATOR\" content=\"qvhelpgen\">\n</HEAD>\n<BODY>\n"
    "<OBJECT type=\"text/site properties\"><param name=\"ImageType\" value=\"Folder\"></OBJECT>\n");
const QString kSitemapTail = QStringLiteral("</BODY>\n</HTML>\n");

// A name's page is the name as it stands plus ".html", keeping its letter case. The lists, the
// index and both sitemaps all take the file name from here, so they always agree with the page
// that was written.
QString pageFile(const completion::Entry &e)
{
    return completion::nameOf(e) + QStringLiteral(".html");
}

QStringList parametersOf(const completion::Entry &e)
{
    // The params text is taken to be bracketed. The first and last characters are dropped, so
    // "(a,b,...)" becomes "a,b,..." and then the list "a", "b", "...". "()" leaves an empty
    // string, which gives no parameters. The pieces keep any blanks that stand next to the commas.
    if (!e.params)
        return {};
    QString inner = QString::fromLatin1(e.params);
    inner = inner.mid(1, inner.size() - 2);
    if (inner.isEmpty())
        return {};
    return inner.split(QLatin1Char(','));
}

// Escapes the text and wraps it in a code element.
QString code(const QString &text)
{
    return QStringLiteral("<code>%1</code>").arg(escaped(text));
}

// The same links end every page that navPage builds. Each target is written by writeSources.
const QString kNavigation = QStringLiteral(
    "<p><a href=\"functions.html\">Functions and procedures</a> | <a href=\"variables.html\">Variables and "
    "settings</a> | <a href=\"reserved.html\">Reserved words</a> | <a href=\"keywords.html\">All names</a> | "
    "<a href=\"index.html\">Contents</a></p>\n");

// A page headed by its title, with the navigation links at its end.
QString navPage(const QString &title, const QString &body)
{
    // The title appears both as the window title and as the h1. The contents page and the keyword
    // page build their own frame and do not use this.
    return pageHead(title) + QStringLiteral("<h1>%1</h1>\n").arg(escaped(title)) + body + kNavigation + kPageTail;
}

// What the parameter list of a name says, in words.
QString parameterListText(const completion::Entry &e)
{
    // For "(a,b,...)", named holds the code for a and b and more is true. The text then reads
    // "shows 2 parameters, in this order: a, b; the ... at its end shows that further parameters
    // of the same kind may follow." A list with a single named parameter takes the singular form.
    const QStringList params = parametersOf(e);
    if (params.isEmpty())
        return QStringLiteral("<p>Its parameter list %1 is empty: it takes no parameters.</p>\n")
            .arg(code(QStringLiteral("()")));
    QStringList named;
    bool more = false;
    for (const QString &p : params) {
        if (p == QLatin1String("..."))
            more = true;
        else
            named << code(p);
    }
    // In the plural form, the chained arg calls fill %1 with the count and %2 with the joined
    // list.
    QString text = named.size() == 1
                     ? QStringLiteral("<p>Its parameter list shows one parameter, %1").arg(named.first())
                     : QStringLiteral("<p>Its parameter list shows %1 parameters, in this order: %2")
                           .arg(named.size())
                           .arg(named.join(QStringLiteral(", ")));
    if (more)
        text += QStringLiteral("; the %1 at its end shows that further parameters of the same kind may follow")
                    .arg(code(QStringLiteral("...")));
    text += QStringLiteral(". Give the parameters in brackets behind the name, separated by commas, in the order "
                           "shown.</p>\n");
    return text;
}

QString namePage(const completion::Entry &e)
{
    QString html;
    // Names with a parameter list get the shown text as their syntax line and the worded parameter
    // list. Names without one get the bare name as their syntax line.
    if (e.params) {
        html += QStringLiteral("<p>A function or procedure of the scripting language, listed with its parameter "
                               "list.</p>\n");
        html += QStringLiteral("<h3>Syntax</h3>\n<pre>%1</pre>\n").arg(escaped(completion::shownTextOf(e)));
        html += QStringLiteral("<h3>Parameter list</h3>\n") + parameterListText(e);
    } else {
        html += QStringLiteral("<p>A variable or setting of the scripting language. It has no parameter list and "
                               "is used by its name alone.</p>\n");
        html += QStringLiteral("<h3>Syntax</h3>\n<pre>%1</pre>\n").arg(escaped(completion::nameOf(e)));
    }
    // Shows the completion list's text for the name, with its list if it has one.
    html += QStringLiteral("<p>In the editor, Ctrl+Space opens the completion list, which shows <code>%1</code>; "
                           "choosing it inserts the name alone, never the parameter list. Ctrl+F1 with the caret "
                           "on the name shows this page.</p>\n")
                .arg(escaped(completion::shownTextOf(e)));
    return navPage(completion::nameOf(e), html);
}

// A reserved word: what it does in a script and an example.
struct ReservedWord {
    // The word as the highlighter lists it; its page is reserved-WORD.html.
    const char *word;
    // Inserted into the page unescaped, since it holds its own code elements. It reads as the rest
    // of a sentence that begins with the word.
    const char *does;
    // Shown in a pre element after escaping, so "<" in a condition stays visible.
    const char *example;
    // Each word here becomes a link to that word's page. It therefore has to be one of the table's
    // words, or the link points at a page that is not written.
    const char *related; // blank-separated reserved words
};

// In the highlighter's order.
constexpr ReservedWord kReservedWords[] = {
    {"for",
     "starts a counting loop. A counter variable is set to a start value, and the statement behind "
     "<code>do</code> runs once for each value of the counter up to the end value (with <code>to</code>) "
     "or down to it (with <code>downto</code>).",
     "for I := 1 to 10 do\n  Sum := Sum + I;", "to downto do"},
    {"to", "separates the start value from the end value in a <code>for</code> loop that counts upwards.",
     "for I := 1 to 10 do\n  Sum := Sum + I;", "for downto do"},
    {"downto", "separates the start value from the end value in a <code>for</code> loop that counts downwards.",
     "for I := 10 downto 1 do\n  Sum := Sum + I;", "for to do"},
    {"do",
     "introduces the statement that a <code>for</code> or <code>while</code> loop repeats. To repeat "
     "several statements, put them between <code>begin</code> and <code>end</code>.",
     "while X < 10 do\nbegin\n  X := X + 1;\n  Y := Y * 2;\nend;", "for while begin"},
    {"while",
     "starts a loop that tests its condition first: the statement behind <code>do</code> runs again "
     "and again as long as the condition holds. When the condition does not hold at the start, the "
     "statement does not run at all.",
     "while X < 10 do\n  X := X + 1;", "do repeat"},
    {"repeat",
     "starts a loop whose statements, up to <code>until</code>, run at least once and then again "
     "until the condition behind <code>until</code> holds. No <code>begin</code> and <code>end</code> "
     "are needed around the statements.",
     "repeat\n  X := X + 1;\nuntil X >= 10;", "until while"},
    {"until", "ends a <code>repeat</code> loop with its condition: the loop stops once the condition holds.",
     "repeat\n  X := X + 1;\nuntil X >= 10;", "repeat"},
    {"begin",
     "opens a block of statements that <code>end</code> closes. The block counts as one statement, so "
     "it can stand wherever one statement stands, for example behind <code>then</code>, "
     "<code>else</code> or <code>do</code>. Every <code>begin</code> needs its <code>end</code>.",
     "if X > 0 then\nbegin\n  Y := 1;\n  Z := 2;\nend;", "end"},
    {"end", "closes the block of statements that <code>begin</code> opened.", "begin\n  X := 1;\nend;", "begin"},
    {"if",
     "starts a conditional statement: the statement behind <code>then</code> runs only when the condition "
     "holds; otherwise the statement behind <code>else</code> runs, when there is one.",
     "if X > 0 then\n  Y := 1\nelse\n  Y := 2;", "then else"},
    {"then", "introduces the statement that runs when the condition of <code>if</code> holds.",
     "if X > 0 then\n  Y := 1;", "if else"},
    {"else", "introduces the statement that runs when the condition of <code>if</code> does not hold.",
     "if X > 0 then\n  Y := 1\nelse\n  Y := 2;", "if then"},
    {"and", "combines two conditions: the result holds when both hold.", "if (X > 0) and (X < 10) then\n  Y := X;",
     "or xor not"},
    {"div",
     "divides one whole number by another and gives the whole-number quotient; the remainder is "
     "dropped.",
     "X := 7 div 2;  // X is 3", "mod"},
    {"mod", "gives the remainder of the whole-number division of one number by another.", "X := 7 mod 2;  // X is 1",
     "div"},
    {"not", "turns a condition into its opposite.", "if not (X > 0) then\n  Y := 0;", "and or xor"},
    {"or", "combines two conditions: the result holds when at least one of them holds.",
     "if (X < 0) or (X > 10) then\n  Y := 0;", "and xor not"},
    {"shl", "shifts the bits of a whole number to the left by the given count.", "X := 1 shl 4;  // X is 16", "shr"},
    {"shr", "shifts the bits of a whole number to the right by the given count.", "X := 16 shr 4;  // X is 1", "shl"},
    {"xor", "combines two conditions: the result holds when exactly one of them holds.",
     "if (X > 0) xor (Y > 0) then\n  Z := 1;", "and or not"},
};

QString reservedPageFile(const QString &word)
{
    // For example, "for" gives "reserved-for.html".
    return QStringLiteral("reserved-") + word + QStringLiteral(".html");
}

QString reservedPageFile(const ReservedWord &w)
{
    // Uses the same rule for a table entry, so the file names in the pages and the sitemaps cannot
    // drift apart.
    return reservedPageFile(QString::fromLatin1(w.word));
}

QString reservedPage(const ReservedWord &w)
{
    const QString word = QString::fromLatin1(w.word);
    // The page states what the word does, gives its example and links its related words. The last
    // paragraph is the same on every reserved-word page.
    QString html = QStringLiteral("<p>A reserved word of the scripting language.</p>\n");
    html += QStringLiteral("<p><code>%1</code> %2</p>\n").arg(escaped(word), QString::fromLatin1(w.does));
    html += QStringLiteral("<h3>Example</h3>\n<pre>%1</pre>\n").arg(escaped(QString::fromLatin1(w.example)));
    QStringList related;
    // Splits the related words at single blanks. "to downto do" gives three links, joined with
    // commas.
    for (const QString &r : QString::fromLatin1(w.related).split(QLatin1Char(' ')))
        related << QStringLiteral("<a href=\"%1\">%2</a>").arg(reservedPageFile(r), escaped(r));
    html += QStringLiteral("<p>See also: %1.</p>\n").arg(related.join(QStringLiteral(", ")));
    html += QStringLiteral("<p>The editor shows reserved words, in any letter case, in the style and colour of "
                           "reserved words, and only as whole words: inside a longer name such as "
                           "<code>format</code> the <code>for</code> is not coloured. See "
                           "<a href=\"reserved.html\">Reserved words</a>.</p>\n");
    return navPage(word, html);
}

// A page on the language or the workbench: its file, title, index keywords and body.
struct Topic {
    // Name of the page in the archive. Other topics' bodies link to it by this name.
    const char *file;
    const char *title;
    // Each entry goes into the index and leads to this topic's page. For example, "comments|//"
    // gives two entries.
    const char *keywords; // "|"-separated index entries
    // Raw HTML, put into the page unescaped between its h1 and the navigation links.
    const char *body;
};

// The order here is the order of the topic pages in the project and on the contents page. The
// contents sitemap takes language, running and errors out of this order and places them itself.
constexpr Topic kTopics[] = {
    {"language.html", "The Language in the Editor", "language",
     "<p>A script is a plain text file with the extension <code>.qvs</code>, written in the scripting language "
     "of Torvane Orbitarum. The script editor colours four things in it, each in a style and colour of its own "
     "that the Editor Settings (F10) choose:</p>\n<ul>\n"
     "<li><a href=\"comments.html\">comments</a> from <code>//</code> to the end of the line;</li>\n"
     "<li><a href=\"strings.html\">strings</a> in double quotes;</li>\n"
     "<li><a href=\"numbers.html\">numbers</a>;</li>\n"
     "<li>the <a href=\"reserved.html\">reserved words</a>.</li>\n</ul>\n"
     "<p>Each line is coloured on its own: a string or a comment never reaches into the next line. The first "
     "line may hold the script's <a href=\"header.html\">description header</a>. The names of the "
     "language's <a href=\"functions.html\">functions and procedures</a> and "
     "<a href=\"variables.html\">variables and settings</a> are in the completion list (Ctrl+Space).</p>\n"
     "<p>Scripts are stored as 8-bit text in the Windows-1252 code page, every line ending with CR LF. The "
     "editor turns each TAB into four blanks.</p>\n"},
    {"comments.html", "Comments", "comments|//",
     "<p>A comment begins with two slashes <code>//</code> and runs to the end of the line. The script "
     "ignores it; the editor shows it in the comment style.</p>\n"
     "<pre>X := 1;  // the start value</pre>\n"
     "<p>A comment ends at the end of its line; each line of a longer comment needs its own "
     "<code>//</code>. Two slashes inside a <a href=\"strings.html\">string</a> start no comment. A first line "
     "that begins with <code>//*</code> is the script's <a href=\"header.html\">description header</a>.</p>\n"},
    {"strings.html", "Strings", "strings|double quotes",
     "<p>A string constant stands in double quotes:</p>\n<pre>Name := \"Moon\";</pre>\n"
     "<p>The editor shows both quotes and everything between them in the string style. A string ends at the "
     "next double quote on the same line; a string whose closing quote is missing runs to the end of the line, "
     "and the editor colours it so, which shows where the quote is missing. A string never continues on the "
     "next line. Inside a string, <code>//</code>, digits and reserved words are part of the text and are not "
     "coloured as such.</p>\n"},
    {"numbers.html", "Numbers", "numbers|exponent",
     "<p>Numbers are written in decimal digits, with an optional fraction behind a full stop and an optional "
     "exponent behind <code>E</code> or <code>e</code>, which may carry a sign. These are numbers to the editor:</p>\n"
     "<pre>12\n3.25\n1E6\n2.5e-3</pre>\n"
     "<p>Digits that belong to a name, as in <code>Body2</code> or <code>x1</code>, are part of the name and are "
     "not coloured as a number.</p>\n"},
    {"header.html", "Description Header", "description header|//*",
     "<p>The first line of a script is its description header when the line, trimmed of blanks, begins with "
     "<code>//*</code>. The description is the text behind the marker, trimmed:</p>\n"
     "<pre>//* Rise and set of the Moon for a month</pre>\n"
     "<p>To the script the header is a <a href=\"comments.html\">comment</a>. The editor's command Script, "
     "Insert/Edit Script Description... edits it: it writes <code>//* </code> followed by the text into the "
     "first line, in place of a header that is there or as a new first line; save the script to keep it. The "
     "script explorer (Rizovi Vedivev, F6) shows each script's description in its Description column and can "
     "edit it there too. A script sent by mail takes its description along.</p>\n"},
    {"running.html", "Running a Script", "running a script|F9|Ctrl+F9|terminate",
     "<p>Script, Run script (F9) hands the text of the active editor window to the main program Torvane "
     "Orbitarum, which runs it. The text goes as it stands in the window, saved or not. F9 first minimises the "
     "editor when the option \"minimize on run\" of the Editor Settings is set; Ctrl+F9 runs the script "
     "without minimising.</p>\n"
     "<p>When the main program is not running, the editor starts it and waits a moment for it. When the main "
     "program still is not there, nothing more happens.</p>\n"
     "<p>Script, Terminate Script (Ctrl+F2) asks the main program to stop the running script.</p>\n"
     "<p>Errors that the main program finds come back to the editor: see "
     "<a href=\"errors.html\">Errors and their lines</a>.</p>\n"},
    {"errors.html", "Errors and Their Lines", "errors|message pane",
     "<p>Each error that the main program finds in a script that was run comes back to the editor. The "
     "editor lists it in the message pane below the editor windows as</p>\n"
     "<pre>[Moon.qvs] Line 12: the message text</pre>\n"
     "<p>with the script's file name and the line of the error; a report that names no line has no "
     "\"Line\" part. The same error is listed once per run, and the pane is emptied at the start of each "
     "run.</p>\n"
     "<p>The editor then brings the script's window to the front and puts the caret on the reported line, "
     "line 1 being the script's first line. When that window was closed in the meantime, the editor opens the "
     "script again from its file, which may differ from the text that ran; an unnamed script is not "
     "reopened.</p>\n"},
};

// The topic whose page is file; a file without a topic does not compile.
consteval const Topic &topicOf(std::string_view file)
{
    // Runs only at compile time. A lookup that finds no topic reaches the throw, and a throw
    // reached during constant evaluation stops the compile.
    for (const Topic &t : kTopics) {
        if (t.file == file)
            return t;
    }
    throw "no topic has this file";
}

QString sitemapEntry(const Topic &t)
{
    // Builds the sitemap item from the topic's title and file.
    return sitemapEntry(QString::fromLatin1(t.title), QString::fromLatin1(t.file));
}

using Entries = std::span<const completion::Entry>;

// The pages are looked up without regard to letter case.
platform::Result<> checkNames(Entries entries)
{
    // Returns at the first clash and names the later of the two names. For example, "Sun" followed
    // by "sun" fails on "sun", before any file is written.
    QSet<QString> seen;
    for (const auto &e : entries) {
        const QString key = completion::nameOf(e).toLower();
        if (seen.contains(key))
            return platform::fail(
                QStringLiteral("two names differ only in letter case: %1").arg(QLatin1String(e.name)));
        seen.insert(key);
    }
    return {};
}

// The reserved words are those the highlighter colours, in its order, each with its page.
platform::Result<> checkReservedWords()
{
    // The sizes are compared first, so std::equal never reads past the end of either sequence. The
    // comparison is then made place by place, so a highlighter word with no entry here, or the
    // same words in another order, fails the run.
    if (std::size(kReservedWords) != ReservedWords.size()
        || !std::equal(ReservedWords.begin(), ReservedWords.end(), std::begin(kReservedWords),
                       [](std::string_view word, const ReservedWord &w) { return word == w.word; }))
        return platform::fail(QStringLiteral("the reserved words differ from the highlighter's"));
    return {};
}

// One line of the index: the keyword shown and the page it opens.
struct IndexEntry {
    QString keyword;
    QString page;
};

// The index: every name, reserved word and topic keyword, each once (letter case ignored),
// sorted.
platform::Result<QList<IndexEntry>> indexEntries(Entries entries)
{
    // Collects the names, the reserved words and the topic keywords, then the entries for the
    // group pages, which have no Topic of their own.
    QList<IndexEntry> index;
    for (const auto &e : entries)
        index.append({completion::nameOf(e), pageFile(e)});
    for (const ReservedWord &w : kReservedWords)
        index.append({QString::fromLatin1(w.word), reservedPageFile(w)});
    for (const Topic &t : kTopics) {
        for (const QString &k : QString::fromLatin1(t.keywords).split(QLatin1Char('|')))
            index.append({k, QString::fromLatin1(t.file)});
    }
    index.append({QStringLiteral("reserved words"), QStringLiteral("reserved.html")});
    index.append({QStringLiteral("functions and procedures"), QStringLiteral("functions.html")});
    index.append({QStringLiteral("parameter list"), QStringLiteral("functions.html")});
    index.append({QStringLiteral("variables and settings"), QStringLiteral("variables.html")});
    QSet<QString> seen;
    // The duplicate check covers all sources together. A topic keyword that equals a completion
    // name or a reserved word, ignoring case, stops the run and names that keyword.
    for (const IndexEntry &i : index) {
        if (seen.contains(i.keyword.toLower()))
            return platform::fail(QStringLiteral("index entry twice: %1").arg(i.keyword));
        seen.insert(i.keyword.toLower());
    }
    // No two keywords are equal ignoring case once the check above has passed, so the sorted order
    // does not depend on how std::sort treats ties.
    std::sort(index.begin(), index.end(), [](const IndexEntry &a, const IndexEntry &b) {
        return a.keyword.compare(b.keyword, Qt::CaseInsensitive) < 0;
    });
    return index;
}

// The names with a parameter list (or those without), linked to their pages.
QString nameList(Entries entries, bool withParams)
{
    QString list = QStringLiteral("<ul>\n");
    for (const auto &e : entries) {
        // Selects the names that have a parameter list when withParams is true, and those without
        // one when it is false. Every name lands in exactly one of the two lists.
        if ((e.params != nullptr) == withParams)
            list += QStringLiteral("<li><a href=\"%1\">%2</a></li>\n")
                        .arg(escaped(pageFile(e)), escaped(completion::shownTextOf(e)));
    }
    return list + QStringLiteral("</ul>\n");
}

qsizetype countWithParams(Entries entries)
{
    // The number of names that have a parameter list. The functions page shows it, and the
    // variables page shows what is left of the total.
    return std::count_if(entries.begin(), entries.end(),
                         [](const completion::Entry &e) { return e.params != nullptr; });
}

QString functionsPage(Entries entries)
{
    // The count in %1 matches the list that follows, because both use the same test on params.
    const QString text =
        QStringLiteral(
            "<p>The %1 names of the completion list that are listed with a parameter list. The list in brackets "
            "behind a name shows its parameters, in the order in which a call gives them, separated by commas; "
            "<code>()</code> shows that a name takes no parameters, and <code>...</code> at the end of a list that "
            "further parameters of the same kind may follow. Each name's page says what its list shows.</p>\n"
            "<p>The completion list (Ctrl+Space) shows each name with its parameter list and inserts the name "
            "alone. It does not tell whether a name gives back a value, as a function does, or not, as a procedure "
            "does; so both are listed here together.</p>\n")
            .arg(countWithParams(entries));
    return navPage(QStringLiteral("Functions and Procedures"), text + nameList(entries, true));
}

QString variablesPage(Entries entries)
{
    const QString text =
        QStringLiteral(
            "<p>The %1 names of the completion list that have no parameter list: the variables and settings of the "
            "scripting language. Each is used by its name alone.</p>\n")
            .arg(std::ssize(entries) - countWithParams(entries));
    return navPage(QStringLiteral("Variables and Settings"), text + nameList(entries, false));
}

QString reservedWordsPage()
{
    // Links each word of the table to its page, in the highlighter's order, and shows the word
    // unescaped.
    QString reserved = QStringLiteral(
        "<p>The reserved words of the scripting language. The editor shows them in the style and colour of "
        "reserved words (Editor Settings, F10), in any letter case, but only as whole words: a letter, digit, "
        "underscore, dollar sign or full stop right before a word, or a letter, digit, underscore or dollar "
        "sign right behind it, makes it part of something else. Inside strings and comments they are not "
        "coloured as reserved words.</p>\n<ul>\n");
    for (const ReservedWord &w : kReservedWords)
        reserved += QStringLiteral("<li><a href=\"%1\">%2</a></li>\n")
                        .arg(reservedPageFile(w), QString::fromLatin1(w.word));
    reserved += QStringLiteral("</ul>\n");
    return navPage(QStringLiteral("Reserved Words"), reserved);
}

QString contentsPage(Entries entries)
{
    // The contents page uses pageHead directly and carries only the All names link instead of the
    // full navigation. It opens with the topics and the reserved-words page, followed by both
    // groups of names.
    QString contents = pageHead(QStringLiteral("Scripting Language Reference"));
    contents += QStringLiteral("<h1>Scripting Language Reference</h1>\n"
                               "<p>The scripting language of Torvane Orbitarum as the script editor knows it: "
                               "how a script is written, coloured, run and corrected, and the names that the "
                               "editor's completion list offers.</p>\n<h3>The language in the editor</h3>\n<ul>\n");
    for (const Topic &t : kTopics)
        contents += QStringLiteral("<li><a href=\"%1\">%2</a></li>\n")
                        .arg(QString::fromLatin1(t.file), escaped(QString::fromLatin1(t.title)));
    contents += QStringLiteral("<li><a href=\"reserved.html\">Reserved words</a></li>\n</ul>\n");
    contents += QStringLiteral("<h3><a href=\"functions.html\">Functions and procedures</a></h3>\n")
              + nameList(entries, true);
    contents += QStringLiteral("<h3><a href=\"variables.html\">Variables and settings</a></h3>\n")
              + nameList(entries, false);
    contents += QStringLiteral("<p><a href=\"keywords.html\">All names</a></p>\n") + kPageTail;
    return contents;
}

QString keywordsPage(const QList<IndexEntry> &index)
{
    // The index is already sorted and free of duplicates, so the page lists each keyword once,
    // alphabetically.
    QString keywords = pageHead(QStringLiteral("Index of Names"));
    keywords += QStringLiteral("<h1>Index of Names</h1>\n<p>\n");
    for (const IndexEntry &i : index)
        keywords += QStringLiteral("<a href=\"%1\">%2</a><br>\n").arg(escaped(i.page), escaped(i.keyword));
    keywords += QStringLiteral("</p>\n") + kPageTail;
    return keywords;
}

// The sitemap entries of the names with a parameter list (or those without), one level down.
QString nameEntries(Entries entries, bool withParams)
{
    // The UL is written right after the group's own entry, which makes these items its children in
    // the contents tree.
    QString list = QStringLiteral("<UL>\n");
    for (const auto &e : entries) {
        if ((e.params != nullptr) == withParams)
            list += sitemapEntry(completion::nameOf(e), pageFile(e));
    }
    return list + QStringLiteral("</UL>\n");
}

// Contents: the language topics, then the names in their groups.
QString contentsSitemap(Entries entries)
{
    // The tree has one root, Scripting Language Reference. Below it come: the language topic, with
    // the other topics and Reserved Words (with each word) as its children; Running a Script, with
    // Errors as its child; the two groups of names; and the Index of Names.
    QString hhc = kSitemapHead + QStringLiteral("<UL>\n");
    hhc += sitemapEntry(QStringLiteral("Scripting Language Reference"), QStringLiteral("index.html"));
    hhc += QStringLiteral("<UL>\n");
    // The topics are looked up at compile time, so renaming one of these files in kTopics without
    // changing it here stops the build.
    constexpr const Topic &language = topicOf("language.html");
    constexpr const Topic &running = topicOf("running.html");
    constexpr const Topic &errors = topicOf("errors.html");
    hhc += sitemapEntry(language);
    hhc += QStringLiteral("<UL>\n");
    for (const Topic &t : kTopics) {
        // The topics are compared by address, since language, running and errors refer to the
        // entries of kTopics themselves.
        if (&t != &language && &t != &running && &t != &errors)
            hhc += sitemapEntry(t);
    }
    hhc += sitemapEntry(QStringLiteral("Reserved Words"), QStringLiteral("reserved.html"));
    hhc += QStringLiteral("<UL>\n");
    for (const ReservedWord &w : kReservedWords)
        hhc += sitemapEntry(QString::fromLatin1(w.word), reservedPageFile(w));
    // Closes the list of reserved words, then the list of the language topic's children.
    hhc += QStringLiteral("</UL>\n</UL>\n");
    hhc += sitemapEntry(running);
    // Errors and Their Lines becomes the only child of Running a Script.
    hhc += QStringLiteral("<UL>\n") + sitemapEntry(errors) + QStringLiteral("</UL>\n");
    hhc += sitemapEntry(QStringLiteral("Functions and Procedures"), QStringLiteral("functions.html"));
    hhc += nameEntries(entries, true);
    hhc += sitemapEntry(QStringLiteral("Variables and Settings"), QStringLiteral("variables.html"));
    hhc += nameEntries(entries, false);
    hhc += sitemapEntry(QStringLiteral("Index of Names"), QStringLiteral("keywords.html"));
    // Closes the list under the root entry, then the outermost list.
    hhc += QStringLiteral("</UL>\n</UL>\n") + kSitemapTail;
    return hhc;
}

QString indexSitemap(const QList<IndexEntry> &index)
{
    // Each IndexEntry becomes one sitemap item, in the sorted order.
    QString hhk = kSitemapHead + QStringLiteral("<UL>\n");
    for (const IndexEntry &i : index)
        hhk += sitemapEntry(i.keyword, i.page);
    hhk += QStringLiteral("</UL>\n") + kSitemapTail;
    return hhk;
}

QString projectFile(const QStringList &files)
{
    // The project file uses CR LF line ends. The sitemaps are named in [OPTIONS], so [FILES] lists
    // only pages.
    QString hhp = QStringLiteral("[OPTIONS]\r\nCompatibility=1.1 or later\r\nCompiled file=reference.chm\r\n"
                                 "Contents file=reference.hhc\r\nIndex file=reference.hhk\r\n"
                                 "Default topic=index.html\r\nDefault Window=main\r\n"
                                 "Display compile progress=No\r\nLanguage=0x409 English (United States)\r\n"
                                 "Title=Scripting Language Reference\r\n\r\n"
                                 "[WINDOWS]\r\nmain=\"Scripting Language Reference\",\"reference.hhc\","
                                 "\"reference.hhk\",\"index.html\",\"index.html\",,,,,0x2520,,0x3006,,,,,,,,0\r\n\r\n"
                                 "[FILES]\r\n");
    // The pages in the order Output collected them: the six fixed pages first, then those added by
    // writeItemPages.
    for (const QString &f : files)
        hhp += f + QStringLiteral("\r\n");
    return hhp;
}

// The folder the sources are written to, and the pages listed in the project, in order.
class Output {
public:
    // dir has to exist already; main creates it before any write.
    explicit Output(const QString &dir)
        : m_dir(dir)
    {
    }

    // Every page listed so far, for projectFile.
    const QStringList &files() const { return m_files; }

    platform::Result<> write(const QString &file, const QString &text) const
    {
        // file is a name without folders, placed straight into the output folder.
        const QString path = m_dir + QLatin1Char('/') + file;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return platform::fail(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
        // The names are ASCII; the pages declare Windows-1252.
        const QByteArray bytes = text.toLatin1();
        // A short write or a failed flush is reported. Because main ignores SIGXFSZ, a file-size
        // limit shows up here as a failure instead of ending the process.
        if (f.write(bytes) != bytes.size() || !f.flush())
            return platform::fail(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
        return {};
    }

    // A page listed in the project behind the ones listed before.
    platform::Result<> addPage(const QString &file, const QString &text)
    {
        // The file is listed first and then written; a failed write ends the whole run anyway.
        m_files << file;
        return write(file, text);
    }

private:
    QString m_dir;
    // These six pages are written with write() or copied, not added through addPage, so they are
    // listed here up front. They lead the project's [FILES] list.
    QStringList m_files{QStringLiteral("index.html"),     QStringLiteral("keywords.html"),
                        QStringLiteral("error.html"),     QStringLiteral("reserved.html"),
                        QStringLiteral("functions.html"), QStringLiteral("variables.html")};
};

// A page for each name, reserved word and topic, in that order.
platform::Result<> writeItemPages(Output &out, Entries entries)
{
    // Returns the first failed write. Pages written before it stay in the output folder.
    for (const auto &e : entries) {
        if (platform::Result<> written = out.addPage(pageFile(e), namePage(e)); !written)
            return written;
    }
    for (const ReservedWord &w : kReservedWords) {
        if (platform::Result<> written = out.addPage(reservedPageFile(w), reservedPage(w)); !written)
            return written;
    }
    for (const Topic &t : kTopics) {
        // Topic pages get the same frame as the other pages: the title as h1 and the navigation
        // links at the end.
        const QString page = navPage(QString::fromLatin1(t.title), QString::fromLatin1(t.body));
        if (platform::Result<> written = out.addPage(QString::fromLatin1(t.file), page); !written)
            return written;
    }
    return {};
}

platform::Result<> copyStaticPage(const QString &staticDir, const QString &outDir)
{
    QFile::remove(outDir + QStringLiteral("/error.html"));
    // QFile::copy does not overwrite an existing file, so an error.html left from an earlier run
    // is removed first.
    if (!QFile::copy(staticDir + QStringLiteral("/error.html"), outDir + QStringLiteral("/error.html")))
        return platform::fail(QStringLiteral("cannot copy error.html"));
    return {};
}

// Every source of the reference, in the order written before; the project last.
platform::Result<> writeSources(const QString &staticDir, const QString &outDir)
{
    // All checks, including the index's duplicate check, run before the first file is written. A
    // failed check therefore leaves the output folder untouched by this run.
    const Entries entries = completion::entries();
    if (platform::Result<> checked = checkNames(entries); !checked)
        return checked;
    if (platform::Result<> checked = checkReservedWords(); !checked)
        return checked;
    const platform::Result<QList<IndexEntry>> index = indexEntries(entries);
    // Passes the index's message on, as a result without a value.
    if (!index)
        return platform::fail(index.error());

    Output out(outDir);
    if (platform::Result<> written = writeItemPages(out, entries); !written)
        return written;
    // These files are already listed in Output's fixed list or named in the project's options, so
    // they are written with write(), which does not list them again.
    const std::pair<QString, QString> pages[] = {
        {QStringLiteral("functions.html"), functionsPage(entries)},
        {QStringLiteral("variables.html"), variablesPage(entries)},
        {QStringLiteral("reserved.html"), reservedWordsPage()},
        {QStringLiteral("index.html"), contentsPage(entries)},
        {QStringLiteral("keywords.html"), keywordsPage(*index)},
        {QStringLiteral("reference.hhc"), contentsSitemap(entries)},
        {QStringLiteral("reference.hhk"), indexSitemap(*index)},
    };
    for (const auto &[file, text] : pages) {
        if (platform::Result<> written = out.write(file, text); !written)
            return written;
    }
    if (platform::Result<> copied = copyStaticPage(staticDir, outDir); !copied)
        return copied;
    // Written last, once every page has been added to out.files().
    return out.write(QStringLiteral("reference.hhp"), projectFile(out.files()));
}

} // namespace

int main(int argc, char **argv)
{
    // A write past a file-size limit fails and is reported rather than ending the build tool.
    std::signal(SIGXFSZ, SIG_IGN);
    // Exit code 2 for bad usage, 1 when the folder cannot be made or any source fails, 0 when
    // every source was written.
    if (argc != 3) {
        std::fprintf(stderr, "usage: qvhelpgen STATIC_DIR OUT_DIR\n");
        return 2;
    }
    const QString staticDir = QString::fromLocal8Bit(argv[1]);
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    // mkpath also succeeds when the folder already exists. Files in it are then overwritten.
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "qvhelpgen: cannot create %s\n", argv[2]);
        return 1;
    }
    if (const platform::Result<> written = writeSources(staticDir, outDir); !written) {
        std::fprintf(stderr, "qvhelpgen: %s\n", qPrintable(written.error()));
        return 1;
    }
    return 0;
}
