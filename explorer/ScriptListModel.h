#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

class QFileSystemWatcher;
class QTimer;

namespace explorer {

// The script list's rows: the folders, scripts and templates of one folder, folders first,
// in report columns Name, Size, Type, Changed and, for a folder with a file-system path,
// Description. The folder "" stands for the computer level above "/", which lists "/" alone
// with the shell's own four columns. A Description cell is read from its script only when
// a view asks for it (that is, paints the row), and kept until the next fill.
class ScriptListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, TypeColumn, ChangedColumn, DescriptionColumn };

    struct Item {
        QString name;
        QString path; // full file-system path
        bool isDir = false;
        qint64 size = 0;
        QDateTime changed;
    };

    explicit ScriptListModel(QObject *parent = nullptr);

    // Lists the folder anew and drops every Description cell.
    void fill(const QString &folder);
    // fill() of the folder shown.
    void refill() { fill(m_folder); }

    const QString &folder() const { return m_folder; }
    bool hasDescriptionColumn() const { return m_descriptionColumn; }
    const Item &item(int row) const { return m_items.at(row); }
    int count() const { return int(m_items.size()); }

    // Scripts read for Description cells since the model was made.
    int descriptionReads() const { return m_reads; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // After each fill (also one caused by a change on disk).
    void filled();
    // The folder's contents changed on disk and the rows were brought up to date; the
    // selection is the view's to restore.
    void aboutToUpdate();
    void updated();

private:
    QList<Item> listFolder(const QString &folder) const;
    void watch(const QString &folder);
    void updateFromDisk();

    QString m_folder;
    bool m_descriptionColumn = false;
    QList<Item> m_items;
    mutable QHash<QString, QString> m_descriptions;
    mutable int m_reads = 0;
    QIcon m_folderIcon;
    QIcon m_fileIcon;
    QIcon m_driveIcon;
    QFileSystemWatcher *m_watcher;
    QTimer *m_diskChange;
};

} // namespace explorer
