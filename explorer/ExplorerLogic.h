#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The explorer's rules that need no window: folder history, command line, new-folder
// names, the item actions' enabling, and reading and writing a script's description.
namespace explorer {

// Visited folders, oldest first, with the index of the current entry (-1 when empty).
// Entries are compared as exact texts.
class FolderHistory {
public:
    // Drops every entry after the current one, then appends the path unless it equals the
    // current entry. The caller decides whether the path is worth recording.
    void add(const QString &path);
    // Move one step; false (and no move) at either end.
    bool stepBack();
    bool stepForward();
    void clear();

    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index < m_entries.size() - 1; }
    const QStringList &entries() const { return m_entries; }
    int index() const { return m_index; }
    // The entry at the index; empty when the history is empty.
    QString current() const;

private:
    QStringList m_entries;
    int m_index = -1;
};

// What the command line asks for: a tree switch and the folder text.
struct CommandLine {
    std::optional<bool> showTree; // "-ht" gives false, "-st" true, otherwise none
    QString folderText;           // the other arguments joined with blanks, trimmed
};
// args without the program's own name.
CommandLine parseCommandLine(const QStringList &args);

// "New Folder", or "New Folder (n)" with the first free n from 2, inside the folder.
QString newFolderName(const QString &folder);

// The part of a file name from its last "." on with A to Z lower-cased; empty without one.
QString fileExtension(const QString &fileName);

// Which item actions the first selected row enables.
struct ItemActions {
    bool run = false;
    bool edit = false;
    bool description = false;
};
ItemActions itemActionsFor(const QString &fileName);

// True for a script by its name (".qvs", case ignored).
bool isScriptName(const QString &fileName);

// Most bytes of a script's first line read to find its description: more than any real
// script's header, while a binary file without line ends does not cost a full read.
constexpr qint64 kDescriptionReadLimit = 1 << 20;

// The description of a regular script file by the header rule, from its whole first line
// (up to kDescriptionReadLimit bytes); empty when the file cannot be read, is empty or has
// no header.
QString readFileDescription(const QString &path);

// A script read whole as 8-bit lines, or the system's reason why it cannot be read.
platform::Result<QList<QByteArray>> readScriptLines(const QString &path);

// The text to offer in the description dialog: the header's description, else empty.
QString dialogDescription(const QList<QByteArray> &lines);

// The lines with "//* " + text (untrimmed) replacing a header first line or inserted
// before the first line.
QList<QByteArray> linesWithHeader(const QList<QByteArray> &lines, const QString &text);

// Writes the lines back whole with CR LF into the existing file, keeping it the same file
// (platform::writeWholeFile): a failed write leaves it as it was, and a file without a write
// bit for its owner is refused even for root. A failure gives the system's reason.
platform::Result<> writeScriptLines(const QString &path, const QList<QByteArray> &lines);

} // namespace explorer
