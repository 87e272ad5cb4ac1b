/*
 * Finds the identifier at a caret by scanning outward from the character just right of it over
 * ASCII letters, digits and underscore.
 */
#include "editor/help/WordAtCaret.h"

bool isIdentifierChar(QChar ch)
{
    const char16_t c = ch.unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

QString wordAtCaret(const QString &line, int column)
{
    // Index of the character just right of the caret.
    const qsizetype p = column;
    if (p < 0 || p >= line.size() || !isIdentifierChar(line[p]))
        return {};
    qsizetype start = p;
    while (start > 0 && isIdentifierChar(line[start - 1]))
        --start;
    qsizetype end = p + 1;
    while (end < line.size() && isIdentifierChar(line[end]))
        ++end;
    // Example: in "x 12ab" at column 3, the span is "12ab", which begins with a digit and so gives
    // the empty word.
    if (line[start].isDigit())
        return {};
    return line.mid(start, end - start);
}
