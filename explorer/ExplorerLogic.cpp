/*
 * Implements the explorer rules that need no window. A back and forward folder history is kept as
 * a list of entries plus the index of the current one. The command line is parsed into a tree
 * switch and folder text, a free "New Folder" name is found, and the item actions are chosen by
 * extension. A script's header description is read and written in two ways. A list cell calls
 * readFileDescription on the first line only. An edit goes through readScriptLines,
 * dialogDescription, linesWithHeader and writeScriptLines, with every byte converted through
 * cp1252.
 */
#include "explorer/ExplorerLogic.h"

#include "common/DescriptionHeader.h"
#include "platform/Cp1252.h"
#include "platform/RegularFile.h"
#include "platform/TextLines.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace explorer {

void FolderHistory::add(const QString &path)
{
    // The entries ahead of the current one are dropped first. Example: with entries A, B, C at
    // index 0, adding D leaves A, D at index 1.
    while (m_entries.size() > m_index + 1)
        m_entries.removeLast();
    // Only the current entry is compared, so A, B, A can still be recorded.
    if (m_index >= 0 && m_entries.at(m_index) == path)
        return;
    m_entries.append(path);
    ++m_index;
}

bool FolderHistory::stepBack()
{
    // Both index 0 and -1 (an empty history) stop here.
    if (m_index <= 0)
        return false;
    --m_index;
    return true;
}

bool FolderHistory::stepForward()
{
    // With no entries the right side is -1, and an index of -1 is not below it, so an empty
    // history never moves.
    if (m_index >= m_entries.size() - 1)
        return false;
    ++m_index;
    return true;
}

void FolderHistory::clear()
{
    m_entries.clear();
    m_index = -1;
}

QString FolderHistory::current() const
{
    return m_index >= 0 ? m_entries.at(m_index) : QString();
}

// Only ASCII A to Z change; other letters stay as they are, unlike QString::toLower.
static QString asciiLower(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return out;
}

CommandLine parseCommandLine(const QStringList &args)
{
    CommandLine result;
    if (args.isEmpty())
        return result;
    qsizetype first = 0;
    const QString sw = asciiLower(args.constFirst());
    // The switch matches in any ASCII case, so "-HT" counts too.
    if (sw == QLatin1String("-ht"))
        result.showTree = false;
    else if (sw == QLatin1String("-st"))
        result.showTree = true;
    // The optional is tested for presence, not value, so "-ht" is skipped as well as "-st". An
    // unknown first argument such as "-x" stays part of the folder text.
    if (result.showTree)
        first = 1;
    QString text;
    // Example: {"-st", "My", "Scripts"} builds " My Scripts", which trimming makes "My Scripts".
    for (qsizetype i = first; i < args.size(); ++i)
        text += QLatin1Char(' ') + args.at(i);
    result.folderText = header::trimmed(text);
    return result;
}

QString newFolderName(const QString &folder)
{
    const QDir dir(folder);
    const QString base = QStringLiteral("New Folder");
    if (!QFileInfo::exists(dir.filePath(base)))
        return base;
    // There is no upper bound; the loop ends at the first name not on disk. Example: with "New
    // Folder" and "New Folder (2)" present, the result is "New Folder (3)".
    for (int n = 2;; ++n) {
        const QString name = QStringLiteral("%1 (%2)").arg(base).arg(n);
        if (!QFileInfo::exists(dir.filePath(name)))
            return name;
    }
}

QString fileExtension(const QString &fileName)
{
    // Example: "a.b.QVS" gives ".qvs", "readme" gives empty, and ".qvs" gives ".qvs".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : asciiLower(fileName.mid(dot));
}

ItemActions itemActionsFor(const QString &fileName)
{
    const QString ext = fileExtension(fileName);
    const bool script = ext == QLatin1String(".qvs");
    // The fields are in the order run, edit, description. A .qvs enables all three, a .tpl only
    // edit, and any other name none.
    return {script, script || ext == QLatin1String(".tpl"), script};
}

bool isScriptName(const QString &fileName)
{
    return fileExtension(fileName) == QLatin1String(".qvs");
}

QString readFileDescription(const QString &path)
{
    // Only regular files: a pipe or device of that name would block or never end.
    platform::RegularFile opened;
    // A path that cannot be opened gives the same empty result as a script without a header.
    if (!opened.open(path))
        return {};
    QFile &file = opened.file();
    // Read in small pieces: the first line is short in nearly every script.
    constexpr qint64 kPiece = 4096;
    QByteArray line;
    // Each read asks at most for the bytes still allowed, so the line never exceeds the limit.
    // Example: a 10000-byte first line takes pieces of 4096, 4096 and one whose line end is found
    // at 1808.
    while (line.size() < kDescriptionReadLimit) {
        const QByteArray piece = file.read(std::min(kPiece, kDescriptionReadLimit - line.size()));
        // End of file or a read error ends the line as it stands.
        if (piece.isEmpty())
            break;
        qsizetype end = 0;
        while (end < piece.size() && piece.at(end) != '\r' && piece.at(end) != '\n')
            ++end;
        line += piece.left(end);
        // A CR or LF was found in this piece; the bytes after it are not used.
        if (end < piece.size())
            break;
    }
    return header::descriptionOf(platform::cp1252::toUnicode(line));
}

platform::Result<QList<QByteArray>> readScriptLines(const QString &path)
{
    const platform::Result<QByteArray> text = platform::readRegularFile(path);
    // The failure's reason is passed on unchanged.
    if (!text)
        return platform::fail(text.error());
    return platform::splitLines(*text);
}

QString dialogDescription(const QList<QByteArray> &lines)
{
    // An empty file has no first line and so no description.
    if (lines.isEmpty())
        return {};
    return header::descriptionOf(platform::cp1252::toUnicode(lines.constFirst()));
}

QList<QByteArray> linesWithHeader(const QList<QByteArray> &lines, const QString &text)
{
    QList<QByteArray> out = lines;
    const QByteArray headerLine = platform::cp1252::fromUnicode(header::headerLine(text));
    // An existing header line is replaced in place. Otherwise the new header becomes the first
    // line and the old first line moves below it.
    if (!out.isEmpty() && header::isHeaderLine(platform::cp1252::toUnicode(out.constFirst())))
        out[0] = headerLine;
    else
        out.prepend(headerLine);
    return out;
}

platform::Result<> writeScriptLines(const QString &path, const QList<QByteArray> &lines)
{
    // Only an existing script is written: a missing one is not made anew.
    const QFileInfo info(path);
    // A directory or other item gives "Not a regular file"; a missing path gives the system's text
    // for ENOENT.
    if (!info.isFile())
        return platform::fail(info.exists() ? QStringLiteral("Not a regular file") : qt_error_string(ENOENT));
    // The script stays the same file (owner, group, mode, links); read-only is refused there.
    return platform::writeWholeFile(path, platform::joinLinesCrLf(lines), platform::DirectWrite::Fallback);
}

} // namespace explorer
