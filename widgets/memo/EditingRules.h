#pragma once

#include <QString>
#include <QStringList>

// The edit control's rules that need no window.
namespace widgets::editrules {

// The completion entry a typed word selects: the first of names, in list order, that
// begins with the word, case ignored; -1 for an empty word or when none begins with it.
qsizetype completionIndex(const QStringList &names, const QString &word);

} // namespace widgets::editrules
