#include "help/viewer/HelpPageBounds.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <initializer_list>

namespace help {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isNameChar(char c)
{
    return isLetter(c) || (c >= '0' && c <= '9');
}

bool isOneOf(const QByteArray &name, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(), [&name](const char *n) { return name == n; });
}

// Qt's parser gives these no children.
bool isVoid(const QByteArray &name)
{
    return isOneOf(name, {"br", "hr", "img", "meta"});
}

// A word ends where one of these begins or ends.
bool endsWord(const QByteArray &name)
{
    return isOneOf(name,
                   {"address", "blockquote", "body",  "br", "caption", "center", "dd",    "div",   "dl", "dt", "h1",
                    "h2",      "h3",         "h4",    "h5", "h6",      "head",   "hr",    "html",  "li", "ol", "p",
                    "pre",     "table",      "tbody", "td", "tfoot",   "th",     "thead", "title", "tr", "ul"});
}

// The open elements as Qt's parser nests them, and what laying them out costs so far.
class Nesting {
public:
    bool open(const QByteArray &name)
    {
        // Where Qt's parser moves an element up, it ends the ones inside. Only the moves that
        // markup alone decides are made here (style sheets can change the others), so that
        // the nesting counted is never below Qt's.
        if (name == "p" || name == "li") {
            if (top() == name)
                popTo(m_open.size() - 1);
        } else if (name == "td") {
            const qsizetype row = lastOf({"tr"});
            if (row < 0) {
                // A cell outside a row gets a table and a row of its own.
                if (!push("table") || !push("tr"))
                    return false;
            } else {
                popTo(row + 1);
            }
        } else if (name == "th") {
            popAbove({"tr"});
        } else if (name == "tr") {
            if (lastOf({"table"}) < 0 && !push("table"))
                return false;
            popAbove({"table", "thead", "tbody", "tfoot"});
        } else if (isOneOf(name, {"thead", "tbody", "tfoot", "caption"})) {
            popAbove({"table"});
        } else if (name == "dd") {
            popAbove({"dt", "dl"});
        } else if (name == "dt") {
            popAbove({"dl"});
        } else if (name == "body" && top() == "head") {
            popTo(m_open.size() - 1);
        }
        if (isVoid(name))
            return add(kPageElementCost);
        return push(name);
    }

    void close(const QByteArray &name)
    {
        const qsizetype at = lastOf({name.constData()});
        if (at >= 0)
            popTo(at);
    }

    bool addText() { return add(1); }

private:
    // Each table inside the outermost one doubles the time its content takes.
    qint64 factor() const { return m_tables <= 1 ? 1 : qint64(1) << std::min(m_tables - 1, 40); }

    bool add(qint64 units)
    {
        m_cost += units * factor();
        return m_cost <= kMaxPageCost;
    }

    bool push(const QByteArray &name)
    {
        if (!add(kPageElementCost))
            return false;
        m_open.append(name);
        if (name == "table")
            ++m_tables;
        return m_open.size() <= kMaxPageDepth;
    }

    void popTo(qsizetype size)
    {
        while (m_open.size() > size) {
            if (m_open.last() == "table")
                --m_tables;
            m_open.removeLast();
        }
    }

    // Ends the elements inside the innermost of these; nothing when none is open.
    void popAbove(std::initializer_list<const char *> names)
    {
        const qsizetype at = lastOf(names);
        if (at >= 0)
            popTo(at + 1);
    }

    qsizetype lastOf(std::initializer_list<const char *> names) const
    {
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            if (isOneOf(m_open[i], names))
                return i;
        }
        return -1;
    }

    QByteArray top() const { return m_open.isEmpty() ? QByteArray() : m_open.last(); }

    QList<QByteArray> m_open;
    int m_tables = 0;
    qint64 m_cost = 0;
};

} // namespace

bool pageFitsLayout(QByteArrayView html)
{
    if (html.size() > kMaxPageBytes)
        return false;
    Nesting nesting;
    const qsizetype n = html.size();
    qsizetype word = 0;
    qsizetype at = 0;
    auto skipPast = [&](QByteArrayView end, qsizetype from) {
        const qsizetype found = html.indexOf(end, from);
        at = found < 0 ? n : found + end.size();
    };
    while (at < n) {
        const char c = html[at];
        if (c == '<' && at + 1 < n) {
            const char next = html[at + 1];
            if (next == '!' && html.sliced(at).startsWith("<!--")) {
                skipPast("-->", at + 4);
                continue;
            }
            if (next == '!' || next == '?') {
                skipPast(">", at + 2);
                continue;
            }
            const bool closing = next == '/';
            const qsizetype nameAt = at + (closing ? 2 : 1);
            if (nameAt < n && isLetter(html[nameAt])) {
                qsizetype nameEnd = nameAt;
                while (nameEnd < n && isNameChar(html[nameEnd]))
                    ++nameEnd;
                const QByteArray name = html.sliced(nameAt, nameEnd - nameAt).toByteArray().toLower();
                skipPast(">", nameEnd);
                if (endsWord(name))
                    word = 0;
                if (closing)
                    nesting.close(name);
                else if (!nesting.open(name))
                    return false;
                continue;
            }
        }
        if (isBlank(c))
            word = 0;
        else if (++word > kMaxPageWord)
            return false;
        if (!nesting.addText())
            return false;
        ++at;
    }
    return true;
}

} // namespace help
