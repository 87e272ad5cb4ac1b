#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The edit control's rules that need no window.
namespace widgets::editrules {

// Blanks a TAB becomes, and an indent step.
constexpr int kIndent = 4;

// Every TAB of the text as four blanks.
QByteArray expandTabs(const QByteArray &bytes);

// The blanks that begin the line.
int leadingBlanks(QByteArrayView line);

// Backspace at the column of line number `line` when only blanks stand left of the caret:
// the column it unindents to, that of the nearest line above with a word beginning left of
// the caret (0 when none has one). Nothing when the rule does not apply: the caret at the
// line's start, or anything but blanks left of it. lineAt gives a line above by its number.
std::optional<int> backspaceUnindentColumn(QByteArrayView text, int column, int line,
                                           const std::function<QByteArray(int)> &lineAt);

// The completion entry a typed word selects: the first of names, in list order, that
// begins with the word, case ignored; -1 for an empty word or when none begins with it.
qsizetype completionIndex(const QStringList &names, const QString &word);

} // namespace widgets::editrules
