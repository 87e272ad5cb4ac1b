#pragma once

#include <QString>
#include <QStringList>

#include <span>

// The completion list of the script language: 194 names in a fixed order. The list shows
// each entry's shown text and inserts its name alone, never the parameter list.
namespace completion {

struct Entry {
    const char *name;   // what the list inserts
    const char *params; // "(Arg)", "()" or nullptr for a name without parameter list
};

constexpr int kEntryCount = 194;

// All entries in list order.
std::span<const Entry> entries();

QString nameOf(const Entry &entry);
// The name followed by its parameter list, or the name alone.
QString shownTextOf(const Entry &entry);

// The entries as "name=shown text", the form an edit control's identifier list takes.
QStringList identifiers();
QStringList names();
QStringList shownTexts();

// The entry selected for the word at the caret: the first whose name begins with the word,
// letter case ignored; -1 when the word is empty or no name matches.
int selectedEntry(const QString &word);

} // namespace completion
