/*
 * Text rules of the edit control worked on raw bytes and plain strings, so they can be checked
 * without any widget.
 */
#include "widgets/memo/EditingRules.h"

namespace widgets::editrules {

QByteArray expandTabs(const QByteArray &bytes)
{
    if (!bytes.contains('\t'))
        return bytes;
    QByteArray out;
    // Each TAB adds kIndent - 1 bytes beyond its own one: "a\tb" (3 bytes, one TAB) reserves 3 + 3
    // = 6, the exact size of the result.
    out.reserve(bytes.size() + (kIndent - 1) * bytes.count('\t'));
    for (const char c : bytes) {
        if (c == '\t')
            out.append(kIndent, ' ');
        else
            out.append(c);
    }
    return out;
}

int leadingBlanks(QByteArrayView line)
{
    int blanks = 0;
    while (blanks < line.size() && line[blanks] == ' ')
        ++blanks;
    return blanks;
}

std::optional<int> backspaceUnindentColumn(QByteArrayView text, int column, int line,
                                           const std::function<QByteArray(int)> &lineAt)
{
    // The rule applies only while every byte left of the caret is a blank.
    if (column == 0 || column > text.size() || leadingBlanks(text.first(column)) < column)
        return std::nullopt;
    for (int above = line - 1; above >= 0; --above) {
        const QByteArray prev = lineAt(above);
        // A word start is a non-blank with a blank or the line start before it, searched from
        // column - 1 leftward, nearest line first. Example: caret column 8, line above "  if (x)":
        // j = 7 ')' and 6 'x' fail, j = 5 '(' follows a blank, so 5.
        for (int j = qMin<int>(column, prev.size()) - 1; j >= 0; --j) {
            if (prev[j] != ' ' && (j == 0 || prev[j - 1] == ' '))
                return j;
        }
    }
    return 0;
}

qsizetype completionIndex(const QStringList &names, const QString &word)
{
    if (word.isEmpty())
        return -1;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].startsWith(word, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

} // namespace widgets::editrules
