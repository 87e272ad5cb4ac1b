#pragma once

#include "explorer/ExplorerLogic.h"
#include "explorer/FolderTreeView.h"
#include "explorer/ShellIconProvider.h"
#include "widgets/ProgramStarter.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>

class QAction;
class QFileSystemModel;
class QLabel;
class QSplitter;
class QTimer;
class QToolBar;
class QTreeView;
class TDescriptionDlg;

namespace platform {
class WindowEndpoint;
}

namespace explorer {
class ScriptListModel;
}

// The explorer window: tool bar, folder tree, script list with descriptions, status bar.
class TQVExplorerForm : public QMainWindow {
    Q_OBJECT
public:
    // appDir: the program folder with a trailing "/"; args: the command line without the
    // program's own name.
    TQVExplorerForm(const QString &appDir, const QStringList &args, QWidget *parent = nullptr);
    ~TQVExplorerForm() override;

    QString CurrentPath;
    QString AppDir;
    QString IniFileName;
    explorer::FolderHistory History;
    bool RecordHistory = true;
    bool MinimizeOnRun = true;
    // The program's one description dialog, made after the window (not owned here).
    TDescriptionDlg *DescriptionDlg = nullptr;

    QSplitter *Splitter = nullptr;
    QToolBar *ToolBar = nullptr;
    QWidget *LeftPanel = nullptr;
    explorer::FolderTreeView *ShellTree = nullptr;
    QWidget *RightPanel = nullptr;
    QTreeView *ShellList = nullptr;
    QLabel *StatusPanel = nullptr;
    widgets::ProgramStarter LMDStarter;

    QAction *ActNewFolder = nullptr;
    QAction *ActRun = nullptr;
    QAction *ActEdit = nullptr;
    QAction *ActClose = nullptr;
    QAction *ActRefresh = nullptr;
    QAction *ActUp = nullptr;
    QAction *ActHistoryBack = nullptr;
    QAction *ActHistoryFwd = nullptr;
    QAction *ActInternet = nullptr;
    QAction *ActDelete = nullptr;
    QAction *ActTerminate = nullptr;
    QAction *ActDescription = nullptr;
    QAction *ActTree = nullptr;
    QAction *ActRun2 = nullptr;
    QAction *ActEdit2 = nullptr;

    explorer::ScriptListModel *listModel() const { return ListModel; }
    QFileSystemModel *treeModel() const { return TreeModel; }
    // Width of LeftPanel as the settings know it (kept while the panel is hidden).
    int treeWidth() const { return m_treeWidth; }
    // The tree's selected node; invalid for the top node, the computer level.
    QModelIndex treeNode() const { return m_treeNode; }

    void LoadSettings();
    void SaveSettings();
    void SetPath(const QString &path);
    void AddToHistory(const QString &path);
    void HistoryBack();
    void HistoryForward();
    // By value: the dialog's event loop may refill the list, which frees its rows.
    void EditFileDescription(QString path);

    void ActNewFolderExecute();
    void ActRunExecute();
    void ActEditExecute();
    void ActRun2Execute();
    void ActEdit2Execute();
    void ActCloseExecute();
    void ActRefreshExecute();
    void ActUpExecute();
    void ActHistoryBackExecute() { HistoryBack(); }
    void ActHistoryFwdExecute() { HistoryForward(); }
    void ActInternetExecute();
    void ActDeleteExecute();
    void ActTerminateExecute();
    void ActDescriptionExecute();
    void ActTreeExecute();
    void WMQVRefresh();

    // The list's open routine (double-click, Enter) on the selection.
    void ShellListOpen();
    void ShellListDblClickOpen(bool &Handled);

    // Rows of the list in order; the first selected row or -1.
    QList<int> selectedRows() const;
    int firstSelectedRow() const;
    void selectRow(int row);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate(const QStringList &args);
    void FormShow();
    void FormDestroy();
    void createActions();
    void createToolBar();
    void createPanels();
    void createTreePanel();
    void createListPanel();
    QAction *makeAction(const QString &caption, const QString &hint, const QKeySequence &shortcut, bool enabled,
                        int icon);

    void ShellListFolderChanged();
    void ShellListFillComplete();
    void ShellListSelectItem();
    void updateHistoryActions();
    // The list's widths of its first columns kept, and given back after the list changed.
    void keepColumnWidths(int columns);
    void restoreColumnWidths(int columns);
    // Goes to the history's current entry without recording the visit.
    void showHistoryEntry();
    void startRunner(const QString &switchText, bool minimize);

    // The tree's side: the folder of a node ("" for the top node), going to a folder by path
    // (the top node when the path names none), and selecting a node, after which the list
    // follows and the folder change runs.
    QString nodePath(const QModelIndex &node) const;
    QString treeFolderPath() const;
    void goToFolder(const QString &path);
    void selectTreeNode(const QModelIndex &node);
    void treeNodeChanged(const QModelIndex &node);
    // The list follows a node the keys moved to once the keys rest; this catches up at once.
    void followTreeNow();
    void openParentInList();
    void setTreeWidth(int width);
    void applyTreeWidth();
    void fillList(const QString &folder);

    explorer::ShellIconProvider m_iconProvider; // outlives TreeModel, which the destructor ends
    QFileSystemModel *TreeModel = nullptr;
    explorer::ScriptListModel *ListModel = nullptr;
    platform::WindowEndpoint *Endpoint = nullptr;
    QPersistentModelIndex m_treeNode; // the tree's selected node; invalid for the top node
    QTimer *m_followTree = nullptr;   // runs while the list waits for the keys to rest
    QTimer *m_refreshTimer = nullptr; // runs while a refresh message waits for its re-read
    qint64 m_lastRefreshMs = 0;       // how long the last re-read of a refresh message took
    QElapsedTimer m_sinceRefresh;     // since it ended
    bool m_revealNode = false;        // keep the selected node in view until the user scrolls
    int m_treeWidth = 185;
    bool m_shown = false;
    QList<int> m_columnWidths;   // the user's widths of the list's first four columns
    QStringList m_keptSelection; // selected paths over an update from disk
};
