/*
 * Builds the script explorer's main window: a folder tree on the left whose selected node drives a
 * script list on the right, a tool bar of actions on the selected scripts, and a status line with
 * the current path. Navigation selects a tree node through goToFolder and selectTreeNode; the
 * tree's selection handler then calls treeNodeChanged, which refills the list, sets CurrentPath
 * and records it in the history. Settings are read from an ini file at creation and written back
 * in the destructor. Other processes can ask for a refresh by window message, and a single-shot
 * timer spaces those refreshes out.
 */
#include "explorer/ExplorerForms.h"

#include "common/DescriptionDlgs.h"
#include "common/QvMessages.h"
#include "common/SettingsFileChoice.h"
#include "common/WorkbenchAddresses.h"
#include "explorer/ScriptListModel.h"
#include "platform/ErrorText.h"
#include "platform/IniFile.h"
#include "platform/MessageLayer.h"
#include "platform/Trash.h"
#include "widgets/Actions.h"
#include "widgets/Dialogs.h"
#include "widgets/WindowActivation.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Section names of the ini file.
const QString kPosition = QStringLiteral("Position");
const QString kSettings = QStringLiteral("Settings");

constexpr int kDescriptionWidth = 350;
// Starting widths of the name, size, type and date columns, applied at the first showing.
constexpr int kFirstColumnWidths[] = {150, 60, 90, 100};
// The columns whose widths a new folder keeps: name, size, type, date.
constexpr int kKeptColumns = 4;

// The folder a path names, as the tree reports it (absolute, no trailing "/" except at
// the root); empty when it names no folder.
QString resolveFolder(const QString &path)
{
    // An empty path or one that is no folder gives empty; "/tmp/" gives "/tmp".
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.isDir())
        return {};
    return QDir::cleanPath(info.absoluteFilePath());
}

} // namespace

TQVExplorerForm::TQVExplorerForm(const QString &appDir, const QStringList &args, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("QVExplorerForm"));
    setWindowTitle(qv::kExplorerTitle);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    // Default geometry; LoadSettings replaces each value the ini file holds.
    move(552, 248);
    resize(718, 526);

    // Actions come first because the tool bar adds them; the panels then fill the list, which
    // needs its model.
    createActions();
    createToolBar();
    createPanels();

    // Refreshes that arrive while one waits are merged into it.
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] {
        // The time the refresh took and the moment it ended feed the delay that WMQVRefresh
        // computes.
        QElapsedTimer took;
        took.start();
        ActRefreshExecute();
        m_lastRefreshMs = took.elapsed();
        m_sinceRefresh.start();
    });

    // Registering under the explorer's class and title lets other processes find this window and
    // post WM_QVREFRESH to it.
    Endpoint = new platform::WindowEndpoint(this);
    widgets::activateOnRequest(*Endpoint, this);
    connect(Endpoint, &platform::WindowEndpoint::messageReceived, this, [this](unsigned msg, qint32, qint32) {
        if (msg == qv::WM_QVREFRESH)
            WMQVRefresh();
    });
    Endpoint->registerWindow(qv::kExplorerFormClass, qv::kExplorerTitle);

    // AppDir has to be set before FormCreate, which builds the runner's and the ini file's paths
    // from it.
    AppDir = appDir;
    FormCreate(args);
}

TQVExplorerForm::~TQVExplorerForm()
{
    // Settings are saved while the widgets still exist, since they supply the position, the tree
    // width and the tree's visibility.
    FormDestroy();
    // The children outlive this class's members; what they signal while they go must not
    // reach handlers that use those members.
    for (QObject *sender : std::initializer_list<QObject *>{
             TreeModel, ListModel, ShellTree, ShellTree->selectionModel(), ShellTree->verticalScrollBar(),
             ShellList->selectionModel(), ShellList, Splitter, Endpoint, m_followTree, m_refreshTimer})
        QObject::disconnect(sender, nullptr, this, nullptr);
    // The filter is removed too, so key presses can no longer reach eventFilter once the members
    // are gone.
    ShellList->removeEventFilter(this);
    // The model's own thread asks the icon provider, a member that goes before the children.
    ShellTree->setModel(nullptr);
    delete TreeModel;
    TreeModel = nullptr;
}

QAction *TQVExplorerForm::makeAction(const QString &caption, const QString &hint, const QKeySequence &shortcut,
                                     bool enabled, int icon)
{
    // Every action is added to the window, so its shortcut works even without a tool button.
    QAction *action = widgets::makeAction(this, caption, shortcut, hint);
    // Tried before the tree's and the list's own keys.
    action->setShortcutContext(Qt::WindowShortcut);
    action->setEnabled(enabled);
    // A negative icon means no icon, as for the two secondary run and edit actions.
    if (icon >= 0)
        action->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    addAction(action);
    return action;
}

void TQVExplorerForm::createActions()
{
    const QString connectTo = addresses::connectToolTip(addresses::kScriptingPage);
    ActNewFolder = makeAction(QStringLiteral("Create New Directory"), QStringLiteral("Create New Directory"), {}, true,
                              QStyle::SP_FileDialogNewFolder);
    ActRun = makeAction(QStringLiteral("Run script"), QStringLiteral("Run script"), QKeySequence(Qt::Key_F9), false,
                        QStyle::SP_MediaPlay);
    ActEdit = makeAction(QStringLiteral("Edit script"), QStringLiteral("Edit script"),
                         QKeySequence(Qt::CTRL | Qt::Key_E), false, QStyle::SP_FileDialogContentsView);
    ActClose = makeAction(QStringLiteral("Close"), QStringLiteral("Close"), {}, true, QStyle::SP_DialogCloseButton);
    ActRefresh = makeAction(QStringLiteral("Refresh"), QStringLiteral("Refresh"), QKeySequence(Qt::Key_F5), true,
                            QStyle::SP_BrowserReload);
    ActUp = makeAction(QStringLiteral("Up"), QStringLiteral("Up"), QKeySequence(Qt::ALT | Qt::Key_Up), true,
                       QStyle::SP_FileDialogToParent);
    ActHistoryBack = makeAction(QStringLiteral("Back"), QStringLiteral("Back"), QKeySequence(Qt::ALT | Qt::Key_Left),
                                false, QStyle::SP_ArrowBack);
    ActHistoryFwd = makeAction(QStringLiteral("Forward"), QStringLiteral("Forward"),
                               QKeySequence(Qt::ALT | Qt::Key_Right), false, QStyle::SP_ArrowForward);
    ActInternet = makeAction(connectTo, connectTo, {}, true, QStyle::SP_DriveNetIcon);
    ActDelete = makeAction(QStringLiteral("Delete"), QStringLiteral("Delete"), QKeySequence(Qt::Key_Delete), true,
                           QStyle::SP_TrashIcon);
    ActTerminate = makeAction(QStringLiteral("Terminate"), QStringLiteral("Terminate Script Execution"),
                              QKeySequence(Qt::CTRL | Qt::Key_F2), true, QStyle::SP_MediaStop);
    ActDescription = makeAction(QStringLiteral("Edit Script Description"), QStringLiteral("Edit Script Description"),
                                QKeySequence(Qt::CTRL | Qt::Key_D), false, QStyle::SP_FileDialogInfoView);
    ActTree = makeAction(QStringLiteral("Show / Hide Directory Tree"), QStringLiteral("Show / Hide Directory Tree"),
                         QKeySequence(Qt::CTRL | Qt::Key_T), true, QStyle::SP_DirIcon);
    // ActRun2 and ActEdit2 carry no icon and no tool button; they start the same commands without
    // minimising the window.
    ActRun2 = makeAction(QStringLiteral("Run script"), {}, QKeySequence(Qt::ALT | Qt::Key_F9), true, -1);
    ActEdit2 = makeAction(QStringLiteral("ActEdit2"), {}, QKeySequence(Qt::ALT | Qt::Key_E), true, -1);

    connect(ActNewFolder, &QAction::triggered, this, &TQVExplorerForm::ActNewFolderExecute);
    connect(ActRun, &QAction::triggered, this, &TQVExplorerForm::ActRunExecute);
    connect(ActEdit, &QAction::triggered, this, &TQVExplorerForm::ActEditExecute);
    connect(ActClose, &QAction::triggered, this, &TQVExplorerForm::ActCloseExecute);
    connect(ActRefresh, &QAction::triggered, this, &TQVExplorerForm::ActRefreshExecute);
    connect(ActUp, &QAction::triggered, this, &TQVExplorerForm::ActUpExecute);
    connect(ActHistoryBack, &QAction::triggered, this, &TQVExplorerForm::ActHistoryBackExecute);
    connect(ActHistoryFwd, &QAction::triggered, this, &TQVExplorerForm::ActHistoryFwdExecute);
    connect(ActInternet, &QAction::triggered, this, &TQVExplorerForm::ActInternetExecute);
    connect(ActDelete, &QAction::triggered, this, &TQVExplorerForm::ActDeleteExecute);
    connect(ActTerminate, &QAction::triggered, this, &TQVExplorerForm::ActTerminateExecute);
    connect(ActDescription, &QAction::triggered, this, &TQVExplorerForm::ActDescriptionExecute);
    connect(ActTree, &QAction::triggered, this, &TQVExplorerForm::ActTreeExecute);
    connect(ActRun2, &QAction::triggered, this, &TQVExplorerForm::ActRun2Execute);
    connect(ActEdit2, &QAction::triggered, this, &TQVExplorerForm::ActEdit2Execute);
}

void TQVExplorerForm::createToolBar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setFixedHeight(29);
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Keeps the tool bar from being hidden through the window's own view menu.
    ToolBar->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, ToolBar);
    setContextMenuPolicy(Qt::NoContextMenu);

    const auto button = [this](QAction *action, const char *name) {
        ToolBar->addAction(action);
        // Each tool button is named after its action's role.
        ToolBar->widgetForAction(action)->setObjectName(QString::fromLatin1(name));
    };
    button(ActRun, "TBRun");
    button(ActEdit, "TBEdit");
    button(ActDescription, "TBDescription");
    button(ActDelete, "TBDelete");
    ToolBar->addSeparator();
    button(ActNewFolder, "TBCreateNewFolder");
    button(ActUp, "TBUp");
    button(ActHistoryBack, "TBBack");
    button(ActHistoryFwd, "TBFwd");
    button(ActTree, "TBTree");
    button(ActInternet, "TBInternet");
    ToolBar->addSeparator();
    button(ActClose, "TBClose");
}

void TQVExplorerForm::createPanels()
{
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(true);
    setCentralWidget(Splitter);

    createTreePanel();
    createListPanel();

    Splitter->addWidget(LeftPanel);
    Splitter->addWidget(RightPanel);
    // On resizing, the tree keeps its width and the list takes the rest.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    connect(Splitter, &QSplitter::splitterMoved, this, [this] {
        // The width is taken only while the tree shows, so hiding and showing it restores the last
        // width.
        if (!LeftPanel->isHidden())
            m_treeWidth = Splitter->sizes().constFirst();
    });

    StatusPanel = new QLabel(this);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    statusBar()->addWidget(StatusPanel, 1);
    statusBar()->setSizeGripEnabled(true);

    // The list shows the tree's top node from the start.
    fillList(QString());
    applyTreeWidth();
}

// The folder tree on the left: the file system's folders, the selected node followed by the list.
void TQVExplorerForm::createTreePanel()
{
    LeftPanel = new QWidget(Splitter);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    auto *leftLayout = new QVBoxLayout(LeftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);

    TreeModel = new QFileSystemModel(this);
    // The provider is a member, which is why the destructor detaches the model first.
    TreeModel->setIconProvider(&m_iconProvider);
    // Only folders and drives, without the "." and ".." entries.
    TreeModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // The tree renames the new folder in place.
    TreeModel->setReadOnly(false);
    // When the folder shown goes away, the tree moves to its parent. Connected before the
    // view gets the model, so the view's selection has not moved elsewhere yet.
    connect(TreeModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &parent, int first, int last) {
                // Walks up from the selected node, so the removal of any ancestor also moves the
                // tree to the removed rows' parent.
                for (QModelIndex i = treeNode(); i.isValid(); i = i.parent()) {
                    if (i.parent() == parent && i.row() >= first && i.row() <= last) {
                        selectTreeNode(parent);
                        return;
                    }
                }
            });
    // The model starts loading from the root, so every folder can be reached.
    TreeModel->setRootPath(QStringLiteral("/"));

    ShellTree = new explorer::FolderTreeView(LeftPanel);
    ShellTree->setObjectName(QStringLiteral("ShellTree"));
    ShellTree->setModel(TreeModel);
    ShellTree->setHeaderHidden(true);
    // Only the name column is shown; size, type and date stay hidden.
    for (int c = 1; c < TreeModel->columnCount(); ++c)
        ShellTree->setColumnHidden(c, true);
    ShellTree->setIndentation(19);
    // The user cannot start a rename; only the explicit edit call in ActNewFolderExecute opens the
    // editor.
    ShellTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ShellTree->setSelectionMode(QAbstractItemView::SingleSelection);
    ShellTree->setMinimumSize(1, 1);
    leftLayout->addWidget(ShellTree);
    // The selected node, not the current one: a view that gets the focus makes its first
    // row current without selecting it, and that must not move the list.
    // The tree lists folders on a thread of its own: rows that arrive after a node was selected
    // can push it out of view. Until the user scrolls, each listing of one of its ancestors
    // brings it back into view (after the model's own sort, which runs from a zero timer).
    // Rows arrive in batches, sorted later by the model, so every change of the rows is
    // followed, coalesced into one scroll once the events of the moment are done.
    auto *reveal = new QTimer(this);
    reveal->setSingleShot(true);
    reveal->setInterval(0);
    connect(reveal, &QTimer::timeout, this, [this] {
        // Checked again at the timeout, since the user may have scrolled while the timer waited.
        if (m_revealNode && m_treeNode.isValid())
            ShellTree->scrollTo(m_treeNode);
    });
    const auto revealLater = [this, reveal] {
        if (m_revealNode && m_treeNode.isValid())
            reveal->start();
    };
    connect(TreeModel, &QFileSystemModel::directoryLoaded, this, revealLater);
    connect(TreeModel, &QAbstractItemModel::rowsInserted, this, revealLater);
    connect(TreeModel, &QAbstractItemModel::layoutChanged, this, revealLater);
    // The user's own scrolling, expanding or collapsing wins.
    connect(ShellTree->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { m_revealNode = false; });
    connect(ShellTree, &QTreeView::expanded, this, [this] { m_revealNode = false; });
    connect(ShellTree, &QTreeView::collapsed, this, [this] { m_revealNode = false; });
    // A node the keys move to is listed only once the keys rest for a double-click interval,
    // so that walking the tree fills the list and the history once; a click follows at once.
    m_followTree = new QTimer(this);
    m_followTree->setSingleShot(true);
    // The double-click interval serves as the time the keys must rest.
    m_followTree->setInterval(QApplication::doubleClickInterval());
    connect(m_followTree, &QTimer::timeout, this, [this] { treeNodeChanged(m_treeNode); });
    connect(ShellTree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList selected = ShellTree->selectionModel()->selectedRows();
        const QModelIndex node = selected.isEmpty() ? QModelIndex() : selected.constFirst();
        // A selection that ends on the node already followed changes nothing, so no list refill
        // and no history entry.
        if (node == m_treeNode)
            return;
        m_treeNode = node;
        // A key move only restarts the timer; each further key pushes the refill back.
        if (ShellTree->movingByKey()) {
            m_followTree->start();
            return;
        }
        // A click cancels any pending key move, so the list follows the clicked node at once.
        m_followTree->stop();
        treeNodeChanged(node);
    });
}

// The script list on the right, with its Description column; selection and column widths
// kept across its updates.
void TQVExplorerForm::createListPanel()
{
    RightPanel = new QWidget(Splitter);
    RightPanel->setObjectName(QStringLiteral("RightPanel"));
    auto *rightLayout = new QVBoxLayout(RightPanel);
    rightLayout->setContentsMargins(0, 0, 0, 0);

    ListModel = new explorer::ScriptListModel(this);
    ShellList = new QTreeView(RightPanel);
    ShellList->setObjectName(QStringLiteral("ShellList"));
    ShellList->setModel(ListModel);
    ShellList->setRootIsDecorated(false);
    ShellList->setItemsExpandable(false);
    // Rows of one height: the view asks only the rows it paints for their cells, which
    // keeps the Description column lazy.
    ShellList->setUniformRowHeights(true);
    // Several scripts can be selected, for deleting; the run and edit actions act on the first.
    ShellList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ShellList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ShellList->setAllColumnsShowFocus(true);
    ShellList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows keep the model's own order.
    ShellList->setSortingEnabled(false);
    ShellList->header()->setStretchLastSection(false);
    ShellList->header()->setSectionResizeMode(QHeaderView::Interactive);
    // The filter handles Enter and Backspace in the list.
    ShellList->installEventFilter(this);
    rightLayout->addWidget(ShellList);
    connect(ShellList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ShellListSelectItem(); });
    connect(ShellList, &QAbstractItemView::doubleClicked, this, [this] { ShellListOpen(); });
    connect(ListModel, &explorer::ScriptListModel::filled, this, &TQVExplorerForm::ShellListFillComplete);
    connect(ListModel, &explorer::ScriptListModel::aboutToUpdate, this, [this] {
        // Selected rows are remembered by path, since the update may move or drop rows.
        m_keptSelection.clear();
        for (int row : selectedRows())
            m_keptSelection << ListModel->item(row).path;
        // All columns are kept here, the Description column included, unlike a change of folder,
        // which keeps four.
        keepColumnWidths(ListModel->columnCount());
    });
    connect(ListModel, &explorer::ScriptListModel::updated, this, [this] {
        restoreColumnWidths(ListModel->columnCount());
        QItemSelection selection;
        for (int row = 0; row < ListModel->count(); ++row) {
            // Rows whose path was selected before are selected again; paths that are gone simply
            // drop out.
            if (m_keptSelection.contains(ListModel->item(row).path))
                selection.select(ListModel->index(row, 0), ListModel->index(row, 0));
        }
        if (!selection.isEmpty())
            ShellList->selectionModel()->select(selection,
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_keptSelection.clear();
    });
}

// ---- start-up and shut-down

void TQVExplorerForm::FormCreate(const QStringList &args)
{
    // The runner is the program qvs in the application's folder; each run gets its switches in
    // startRunner.
    LMDStarter.setCommand(AppDir + QStringLiteral("qvs"));
    LMDStarter.setOwner(this);
    IniFileName = common::chooseSettingsFile(AppDir, QStringLiteral("qvsc"), common::primaryScreenWidth());
    platform::removeWriteLeftovers(AppDir + QStringLiteral("qvsc.ini"));
    History.clear();
    // Defaults that LoadSettings overrides with what the ini file holds.
    MinimizeOnRun = true;
    RecordHistory = true;
    LoadSettings();

    const explorer::CommandLine commandLine = explorer::parseCommandLine(args);
    // Toggles only when the wish differs from the state: the tree is wanted shown and is hidden,
    // or wanted hidden and shown.
    if (commandLine.showTree && *commandLine.showTree == LeftPanel->isHidden())
        ActTreeExecute();
    // A folder given on the command line replaces the path read from the settings.
    if (!commandLine.folderText.isEmpty() && QFileInfo(commandLine.folderText).isDir())
        SetPath(commandLine.folderText);
}

void TQVExplorerForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // FormShow runs on the first showing only; showing the window again after minimising does not
    // reset the history.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TQVExplorerForm::FormShow()
{
    m_columnWidths = QList<int>(std::begin(kFirstColumnWidths), std::end(kFirstColumnWidths));
    // Four columns are kept because the Description column gets its own width in
    // ShellListFillComplete.
    restoreColumnWidths(kKeptColumns);
    applyTreeWidth();
    // The history starts over at the first showing, holding the folder then shown.
    History.clear();
    updateHistoryActions();
    AddToHistory(CurrentPath);
}

void TQVExplorerForm::FormDestroy()
{
    SaveSettings();
    History.clear();
}

void TQVExplorerForm::LoadSettings()
{
    const platform::IniFile ini(IniFileName);
    // Each coordinate is read on its own, with the current value as the default when the key is
    // missing.
    move(ini.readInteger(kPosition, QStringLiteral("Left"), x()), y());
    move(x(), ini.readInteger(kPosition, QStringLiteral("Top"), y()));
    resize(ini.readInteger(kPosition, QStringLiteral("Width"), width()), height());
    resize(width(), ini.readInteger(kPosition, QStringLiteral("Height"), height()));
    setTreeWidth(ini.readInteger(kPosition, QStringLiteral("TreeWidth"), m_treeWidth));
    LeftPanel->setVisible(ini.readBool(kPosition, QStringLiteral("ShowTree"), true));
    // Without a saved path the explorer opens the application's folder.
    SetPath(ini.readString(kSettings, QStringLiteral("Path"), AppDir));
    MinimizeOnRun = ini.readBool(kSettings, QStringLiteral("MinimizeOnRun"), true);
}

void TQVExplorerForm::SaveSettings()
{
    // Always saved to qvsc.ini in the application's folder, whatever file chooseSettingsFile
    // picked for loading.
    IniFileName = AppDir + QStringLiteral("qvsc.ini");
    platform::IniFile ini(IniFileName);
    // Integers and booleans as writeInteger and writeBool store them; each section is
    // written to the file once.
    platform::Result<> written = ini.writeStrings(
        kPosition, {{QStringLiteral("Left"), QString::number(x())},
                    {QStringLiteral("Top"), QString::number(y())},
                    {QStringLiteral("Width"), QString::number(width())},
                    {QStringLiteral("Height"), QString::number(height())},
                    {QStringLiteral("TreeWidth"), QString::number(m_treeWidth < 1 ? 1 : m_treeWidth)},
                    {QStringLiteral("ShowTree"), QString::number(int(!LeftPanel->isHidden()))}});
    if (written)
        written = ini.writeStrings(kSettings, {{QStringLiteral("Path"), CurrentPath},
                                               {QStringLiteral("MinimizeOnRun"), QString::number(int(MinimizeOnRun))}});
    if (!written)
        widgets::dialogs().error(nullptr, ini.unableToWriteText());
}

// ---- tree panel

void TQVExplorerForm::setTreeWidth(int width)
{
    m_treeWidth = width;
    applyTreeWidth();
}

void TQVExplorerForm::applyTreeWidth()
{
    // With a splitter 700 wide and a tree of 150 this gives {150, 550}; before the splitter has a
    // width, a tree of 150 gives {150, 1}.
    const int total = std::max(Splitter->width(), m_treeWidth + 1);
    const int left = std::max(0, m_treeWidth);
    Splitter->setSizes({left, std::max(1, total - left)});
}

// ---- the tree and the list

QString TQVExplorerForm::nodePath(const QModelIndex &node) const
{
    // An invalid node, the level above "/", has an empty path.
    return node.isValid() ? TreeModel->filePath(node) : QString();
}

QString TQVExplorerForm::treeFolderPath() const
{
    return nodePath(treeNode());
}

void TQVExplorerForm::goToFolder(const QString &path)
{
    const QString folder = resolveFolder(path);
    const QModelIndex node = folder.isEmpty() ? QModelIndex() : TreeModel->index(folder);
    // With no selection change coming, the only thing left to do is flush a pending key move, so
    // the list catches up at once.
    if (node == treeNode()) {
        followTreeNow();
        return;
    }
    selectTreeNode(node);
}

void TQVExplorerForm::followTreeNow()
{
    // Nothing is pending when no key move waits, so the list is not refilled twice.
    if (!m_followTree->isActive())
        return;
    m_followTree->stop();
    treeNodeChanged(m_treeNode);
}

void TQVExplorerForm::selectTreeNode(const QModelIndex &node)
{
    if (node.isValid()) {
        // Ancestors are expanded so the node can be shown and scrolled to.
        for (QModelIndex p = node.parent(); p.isValid(); p = p.parent())
            ShellTree->expand(p);
        ShellTree->selectionModel()->setCurrentIndex(node,
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ShellTree->scrollTo(node);
        // From here on, rows that arrive late scroll the node back into view until the user
        // scrolls, expands or collapses.
        m_revealNode = true;
    } else {
        ShellTree->selectionModel()->clearSelection();
        // With no selection the handler follows an invalid node, and the list shows the top level.
        ShellTree->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}

void TQVExplorerForm::treeNodeChanged(const QModelIndex &node)
{
    // Refills before CurrentPath is updated, so the history entry is the folder the list now
    // shows.
    fillList(nodePath(node));
    ShellListFolderChanged();
}

void TQVExplorerForm::fillList(const QString &folder)
{
    // Kept only when the view has a model; the new folder then gets the same first four widths.
    if (ShellList->model())
        keepColumnWidths(std::min(kKeptColumns, ListModel->columnCount()));
    ListModel->fill(folder);
}

void TQVExplorerForm::keepColumnWidths(int columns)
{
    m_columnWidths.clear();
    for (int c = 0; c < columns; ++c)
        m_columnWidths << ShellList->columnWidth(c);
}

void TQVExplorerForm::restoreColumnWidths(int columns)
{
    // Restores no more columns than were kept or than asked for.
    for (int c = 0; c < m_columnWidths.size() && c < columns; ++c)
        ShellList->setColumnWidth(c, m_columnWidths.at(c));
}

void TQVExplorerForm::ShellListFillComplete()
{
    restoreColumnWidths(kKeptColumns);
    const QString folder = treeFolderPath();
    // The wider Description column is set only for a real folder whose listing has that column.
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || !ListModel->hasDescriptionColumn())
        return;
    ShellList->setColumnWidth(explorer::ScriptListModel::DescriptionColumn, kDescriptionWidth);
}

void TQVExplorerForm::ShellListFolderChanged()
{
    // CurrentPath follows the tree, so an invalid node leaves it empty.
    CurrentPath = treeFolderPath();
    StatusPanel->setText(CurrentPath);
    AddToHistory(CurrentPath);
}

QList<int> TQVExplorerForm::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : ShellList->selectionModel()->selectedRows())
        rows << index.row();
    // Sorted ascending, so the first entry is the topmost selected row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TQVExplorerForm::firstSelectedRow() const
{
    int first = -1;
    // Finds the lowest row without sorting; -1 when nothing is selected.
    for (const QModelIndex &index : ShellList->selectionModel()->selectedRows()) {
        if (first < 0 || index.row() < first)
            first = index.row();
    }
    return first;
}

void TQVExplorerForm::selectRow(int row)
{
    const QModelIndex index = ListModel->index(row, 0);
    // Moves the current row as well as selecting it, so the keys continue from there.
    ShellList->selectionModel()->setCurrentIndex(index,
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TQVExplorerForm::ShellListSelectItem()
{
    const int row = firstSelectedRow();
    // With no selection every action is off.
    const explorer::ItemActions actions = row < 0 ? explorer::ItemActions{}
                                                  : explorer::itemActionsFor(ListModel->item(row).name);
    ActRun->setEnabled(actions.run);
    ActEdit->setEnabled(actions.edit);
    ActDescription->setEnabled(actions.description);
}

void TQVExplorerForm::ShellListOpen()
{
    const QList<int> rows = selectedRows();
    // A single folder row opens that folder; anything else, several rows included, runs the first
    // selected script.
    if (rows.size() < 2 && !rows.isEmpty() && ListModel->item(rows.constFirst()).isDir) {
        // A copy: going there refills the list.
        const QString folder = ListModel->item(rows.constFirst()).path;
        goToFolder(folder);
        return;
    }
    bool handled = false;
    ShellListDblClickOpen(handled);
    // Handled is always set: the shell's default command is never carried out.
}

void TQVExplorerForm::ShellListDblClickOpen(bool &Handled)
{
    // trigger() does nothing while ActRun is disabled, so double-clicking a row that cannot run
    // starts nothing.
    ActRun->trigger();
    Handled = true;
}

void TQVExplorerForm::openParentInList()
{
    const QString folder = ListModel->folder();
    if (folder.isEmpty())
        return;
    // From "/" the list goes up to the top level; "/home/a" goes to "/home".
    if (folder == QLatin1String("/"))
        selectTreeNode(QModelIndex());
    else
        goToFolder(QFileInfo(folder).path());
}

bool TQVExplorerForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ShellList && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Any modifier other than the keypad leaves the key to its default handling.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return QMainWindow::eventFilter(watched, event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ShellListOpen();
            return true;
        }
        if (key->key() == Qt::Key_Backspace) {
            openParentInList();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- history and navigation

void TQVExplorerForm::SetPath(const QString &path)
{
    // Set first, so CurrentPath holds the given text even when it names no folder.
    CurrentPath = path;
    goToFolder(path);
    // The folder shown already has no folder change: its path still becomes the shell's
    // (absolute, without a trailing "/"), not the text given.
    if (!resolveFolder(path).isEmpty() && treeNode().isValid()) {
        CurrentPath = treeFolderPath();
        StatusPanel->setText(CurrentPath);
    }
}

void TQVExplorerForm::AddToHistory(const QString &path)
{
    // Paths that are no folder are not recorded, nor are steps through the history itself.
    if (!RecordHistory || path.isEmpty() || !QFileInfo(path).isDir())
        return;
    History.add(path);
    updateHistoryActions();
}

void TQVExplorerForm::updateHistoryActions()
{
    ActHistoryBack->setEnabled(History.canGoBack());
    ActHistoryFwd->setEnabled(History.canGoForward());
}

void TQVExplorerForm::HistoryBack()
{
    if (History.stepBack())
        showHistoryEntry();
}

void TQVExplorerForm::HistoryForward()
{
    if (History.stepForward())
        showHistoryEntry();
}

void TQVExplorerForm::showHistoryEntry()
{
    // Recording is off while stepping, so going to the entry does not add it again and cut the
    // forward history.
    RecordHistory = false;
    goToFolder(History.current());
    RecordHistory = true;
    updateHistoryActions();
}

void TQVExplorerForm::ActUpExecute()
{
    const QModelIndex node = treeNode();
    // The parent of a top-level node is invalid, which clears the selection and lists the top
    // level.
    if (node.isValid())
        selectTreeNode(node.parent());
}

void TQVExplorerForm::ActTreeExecute()
{
    LeftPanel->setVisible(LeftPanel->isHidden());
    // The width is applied again on showing, since the splitter does not keep it while the tree is
    // hidden.
    if (!LeftPanel->isHidden())
        applyTreeWidth();
}

void TQVExplorerForm::ActCloseExecute()
{
    close();
}

// ---- item actions

void TQVExplorerForm::startRunner(const QString &switchText, bool minimize)
{
    const int row = firstSelectedRow();
    if (row < 0)
        return;
    // The switch and the path are joined into one parameter string, e.g. "-r " followed by the
    // script's path.
    LMDStarter.setParameters(switchText + ListModel->item(row).path);
    LMDStarter.start();
    // Minimises only when the action asks for it and the setting allows it.
    if (minimize && MinimizeOnRun)
        showMinimized();
}

void TQVExplorerForm::ActRunExecute()
{
    startRunner(QStringLiteral("-r "), true);
}

void TQVExplorerForm::ActEditExecute()
{
    startRunner(QStringLiteral("-e "), true);
}

void TQVExplorerForm::ActRun2Execute()
{
    startRunner(QStringLiteral("-r "), false);
}

void TQVExplorerForm::ActEdit2Execute()
{
    startRunner(QStringLiteral("-e "), false);
}

void TQVExplorerForm::ActDescriptionExecute()
{
    const int row = firstSelectedRow();
    if (row >= 0)
        EditFileDescription(ListModel->item(row).path);
}

void TQVExplorerForm::EditFileDescription(QString path)
{
    bool failed = true;
    // The dialog is shown only when the script could be read and a description dialog exists;
    // otherwise the read error is reported.
    if (const platform::Result<QList<QByteArray>> lines = explorer::readScriptLines(path); lines && DescriptionDlg) {
        DescriptionDlg->SetDescription(explorer::dialogDescription(*lines));
        const QRect outer = frameGeometry();
        const QSize dialogSize = DescriptionDlg->frameGeometry().size();
        // Centres the dialog over the explorer's frame.
        DescriptionDlg->move(outer.left() + (outer.width() - dialogSize.width()) / 2,
                             outer.top() + (outer.height() - dialogSize.height()) / 2);
        if (widgets::dialogs().exec(*DescriptionDlg) == QDialog::Accepted)
            failed = !explorer::writeScriptLines(path, explorer::linesWithHeader(*lines, DescriptionDlg->Description))
                          .has_value();
        else
            failed = false;
    }
    if (failed)
        widgets::dialogs().message(this, QStringLiteral("Could not read the file ") + path + QStringLiteral("."));
    // The list is refreshed in every case, so a changed description shows at once.
    ActRefreshExecute();
}

void TQVExplorerForm::ActRefreshExecute()
{
    const int row = firstSelectedRow();
    fillList(ListModel->folder());
    // The selection is restored by row number, not by path; a row beyond the new count is dropped.
    if (row >= 0 && row < ListModel->count())
        selectRow(row);
}

void TQVExplorerForm::WMQVRefresh()
{
    // A refresh already waiting takes in this request.
    if (m_refreshTimer->isActive())
        return;
    // The next re-read waits at least as long as the last one took, so that a flood of
    // refreshes keeps the window busy half the time at most.
    const qint64 rest = m_sinceRefresh.isValid() ? m_lastRefreshMs - m_sinceRefresh.elapsed() : 0;
    // With the last refresh taking 200 ms and ending 50 ms ago this waits 150 ms; after 300 ms it
    // waits 0; before any refresh it waits 0.
    m_refreshTimer->start(int(std::clamp<qint64>(rest, 0, m_lastRefreshMs)));
}

void TQVExplorerForm::ActNewFolderExecute()
{
    const QString folder = treeFolderPath();
    // The computer level above "/" holds no folders of its own.
    if (folder.isEmpty())
        return;
    const QString name = explorer::newFolderName(folder);
    const QString path = QDir(folder).filePath(name);
    // The folder is made with mode 0777, narrowed by the process's umask.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        widgets::dialogs().error(this, QStringLiteral("Unable to create the folder '") + name + QStringLiteral("'\n\n")
                                           + reason);
        return;
    }
    const QModelIndex node = TreeModel->index(path);
    // Expanding the parent makes the new row visible before it is scrolled to.
    ShellTree->expand(treeNode());
    if (node.isValid()) {
        ShellTree->scrollTo(node);
        // Opens the in-place rename; the model is writable, so the typed name renames the folder.
        ShellTree->edit(node);
    }
}

void TQVExplorerForm::ActDeleteExecute()
{
    QStringList paths;
    // With the focus in the tree the selected folder is deleted; otherwise the selected scripts in
    // the list.
    if (ShellTree->hasFocus()) {
        const QModelIndex node = treeNode();
        if (!node.isValid())
            return;
        paths << nodePath(node);
    } else {
        for (int row : selectedRows())
            paths << ListModel->item(row).path;
    }
    if (paths.isEmpty())
        return;
    const QString question = paths.size() == 1
                               ? QStringLiteral("Are you sure you want to move '%1' to the Trash?")
                                     .arg(QFileInfo(paths.constFirst()).fileName())
                               : QStringLiteral("Are you sure you want to move these %1 items to the Trash?")
                                     .arg(paths.size());
    if (widgets::dialogs().confirm(this, question) != widgets::Answer::Yes)
        return;
    for (const QString &path : std::as_const(paths)) {
        // Stops at the first failure; items moved before it stay in the Trash.
        if (const platform::Result<> trashed = platform::moveToTrash(path); !trashed) {
            widgets::dialogs().error(this, platform::fileErrorText(QStringLiteral("delete"), path, trashed.error()));
            break;
        }
    }
}

void TQVExplorerForm::ActTerminateExecute()
{
    // Asks the main form to end the running script by message.
    platform::postMessage(qv::kMainFormClass, qv::WM_QVTERMINATE, 0, 0);
}

void TQVExplorerForm::ActInternetExecute()
{
    addresses::openWebPage(addresses::kScriptingPage);
}
