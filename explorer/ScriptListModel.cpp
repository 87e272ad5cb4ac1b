/*
 * Lists one folder's subfolders and .qvs/.tpl files as a table model. fill() lists a folder anew.
 * A file-system watcher's directoryChanged restarts a single-shot timer, so a burst of changes
 * ends in one updateFromDisk. fill drops every cached description, while updateFromDisk keeps
 * those of paths still listed. Description cells are read lazily in data(), cached in a mutable
 * hash and counted in m_reads. The empty folder stands for the computer level, with "/" as its
 * only row and four columns.
 */
#include "explorer/ScriptListModel.h"

#include "explorer/ExplorerLogic.h"
#include "explorer/ShellIconProvider.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLocale>
#include <QTimer>

namespace explorer {
namespace {

// Changes on disk come in bursts (a copy of many files); one update per burst.
constexpr int kDiskChangeDelayMs = 150;

// Numeric date and time, short enough for the Changed column's 100 pixels: the locale's
// formats spell out the month or need more room, which hides the time of day.
const QString kChangedFormat = QStringLiteral("dd.MM.yy hh:mm");

// Sizes round up to whole KB: 0 bytes gives 0, 1 gives 1, 1024 gives 1 and 1025 gives 2, with the
// locale's digit grouping.
QString sizeText(const ScriptListModel::Item &item)
{
    if (item.isDir)
        return {};
    return QLocale().toString((item.size + 1023) / 1024) + QStringLiteral(" KB");
}

QString typeText(const ScriptListModel::Item &item)
{
    // Only the "/" row counts as a drive.
    return shellTypeName(item.name, item.isDir, item.path == QLatin1String("/"));
}

} // namespace

ScriptListModel::ScriptListModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_watcher(new QFileSystemWatcher(this))
    , m_diskChange(new QTimer(this))
{
    // Icons are taken once here; data() returns these, so painting asks no provider.
    const ShellIconProvider icons;
    m_folderIcon = icons.icon(QAbstractFileIconProvider::Folder);
    m_fileIcon = icons.icon(QAbstractFileIconProvider::File);
    m_driveIcon = icons.icon(QAbstractFileIconProvider::Drive);
    m_diskChange->setSingleShot(true);
    m_diskChange->setInterval(kDiskChangeDelayMs);
    // qOverload<> picks the no-argument start(), so the interval set above applies. Each change
    // restarts it, and the update comes 150 ms after the last change of a burst.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_diskChange, qOverload<>(&QTimer::start));
    connect(m_diskChange, &QTimer::timeout, this, &ScriptListModel::updateFromDisk);
}

QList<ScriptListModel::Item> ScriptListModel::listFolder(const QString &folder) const
{
    QList<Item> items;
    // At the computer level "/" is the only row, with size 0.
    if (folder.isEmpty()) {
        const QFileInfo root(QStringLiteral("/"));
        items.append({QStringLiteral("/"), QStringLiteral("/"), true, 0, root.lastModified()});
        return items;
    }
    const QDir dir(folder);
    // With AllDirs the name filters apply to files only, so every subfolder is listed. Sorting is
    // by name ignoring case, folders first, and hidden items are not listed. An unreadable folder
    // gives no rows.
    const QFileInfoList infos = dir.entryInfoList({QStringLiteral("*.qvs"), QStringLiteral("*.tpl")},
                                                  QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot,
                                                  QDir::Name | QDir::IgnoreCase | QDir::DirsFirst);
    items.reserve(infos.size());
    for (const QFileInfo &info : infos)
        items.append({info.fileName(), info.filePath(), info.isDir(), info.size(), info.lastModified()});
    return items;
}

void ScriptListModel::watch(const QString &folder)
{
    // The watcher holds at most one folder; the same folder is left as it is.
    const QStringList watched = m_watcher->directories();
    if (watched.size() == 1 && watched.constFirst() == folder)
        return;
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    // The computer level and a path that is no folder are not watched.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        m_watcher->addPath(folder);
}

void ScriptListModel::fill(const QString &folder)
{
    // A pending disk update is dropped, since this listing is fresh.
    m_diskChange->stop();
    beginResetModel();
    m_folder = folder;
    // Only an existing folder gets the Description column; "" or a vanished path gives four
    // columns.
    m_descriptionColumn = !folder.isEmpty() && QFileInfo(folder).isDir();
    m_items = listFolder(folder);
    m_descriptions.clear();
    endResetModel();
    // Watching starts after the reset, so a change seen now leads to a later update.
    watch(folder);
    emit filled();
}

void ScriptListModel::updateFromDisk()
{
    // Views can save the selection before the reset and restore it on updated().
    emit aboutToUpdate();
    beginResetModel();
    m_items = listFolder(m_folder);
    // A row that stays keeps its Description cell until the next fill.
    QHash<QString, QString> kept;
    for (const Item &item : std::as_const(m_items)) {
        const auto it = m_descriptions.constFind(item.path);
        if (it != m_descriptions.constEnd())
            kept.insert(item.path, it.value());
    }
    m_descriptions = kept;
    endResetModel();
    // A folder removed and made again is a new inode: watch it anew.
    m_watcher->removePaths(m_watcher->directories());
    watch(m_folder);
    emit updated();
}

int ScriptListModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_items.size());
}

int ScriptListModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // DescriptionColumn is index 4, so it exists only in the five-column case.
    return m_descriptionColumn ? 5 : 4;
}

QVariant ScriptListModel::data(const QModelIndex &index, int role) const
{
    // This guards against an index from before a reset.
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const Item &item = m_items.at(index.row());
    if (role == Qt::DecorationRole && index.column() == NameColumn) {
        if (item.path == QLatin1String("/"))
            return m_driveIcon;
        return item.isDir ? m_folderIcon : m_fileIcon;
    }
    if (role == Qt::TextAlignmentRole && index.column() == SizeColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NameColumn: return item.name;
    case SizeColumn: return sizeText(item);
    case TypeColumn: return typeText(item);
    case ChangedColumn: return item.changed.toString(kChangedFormat);
    case DescriptionColumn: {
        // Folders and non-scripts such as .tpl files get an empty cell without any read or cache
        // entry.
        if (item.isDir || !isScriptName(item.name))
            return QString();
        const auto it = m_descriptions.constFind(item.path);
        if (it != m_descriptions.constEnd())
            return it.value();
        // Only cache misses count. An empty result is cached as well, so a script without a header
        // is read once per fill.
        ++m_reads;
        const QString text = readFileDescription(item.path);
        m_descriptions.insert(item.path, text);
        return text;
    }
    default: return {};
    }
}

QVariant ScriptListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (m_descriptionColumn) {
        // The captions follow the order of the Column enum.
        static const char *const captions[] = {"Name", "Size", "Type", "Changed", "Description"};
        if (section >= 0 && section < 5)
            return QString::fromLatin1(captions[section]);
    } else {
        // The computer level keeps the shell's own captions.
        static const char *const captions[] = {"Name", "Size", "Type", "Date Modified"};
        if (section >= 0 && section < 4)
            return QString::fromLatin1(captions[section]);
    }
    // A section out of range gets no caption.
    return {};
}

} // namespace explorer
