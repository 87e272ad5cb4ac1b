#include "editor/frame/EditorForms.h"

#include "common/DescriptionDlgs.h"
#include "common/QvMessages.h"
#include "common/SettingsFileChoice.h"
#include "common/WorkbenchAddresses.h"
#include "editor/about/AboutBoxes.h"
#include "editor/document/Childwin.h"
#include "editor/document/ScriptFile.h"
#include "editor/frame/OpenRequests.h"
#include "editor/frame/RecentFiles.h"
#include "editor/help/ScriptHelp.h"
#include "editor/mail/SendScriptDlgs.h"
#include "editor/run/RunProtocol.h"
#include "editor/search/SearchReplaceDlgs.h"
#include "editor/settings/EditorIni.h"
#include "editor/settings/EditorSettingsDlgs.h"
#include "editor/settings/SyntaxStyleDlgs.h"
#include "editor/templates/InsertTemplateDlgs.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/MessageLayer.h"
#include "platform/RegularFile.h"
#include "widgets/Actions.h"
#include "widgets/Dialogs.h"
#include "widgets/WindowActivation.h"
#include "widgets/memo/MemoEx.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString withSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// Window arrangement pictures: outlined windows with a title strip. The style has no
// pictures for them.
QIcon arrangementIcon(std::initializer_list<QRect> windows)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    for (const QRect &r : windows) {
        painter.fillRect(r, Qt::white);
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 3), QColor(0, 0, 128));
        painter.setPen(QColor(64, 64, 64));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
    return QIcon(picture);
}

} // namespace

TQVEditorForm::TQVEditorForm(const QString &appDir, QWidget *parent)
    : QMainWindow(parent)
    , AppDir(withSlash(appDir))
{
    setWindowTitle(qv::kEditorTitle);
    setAttribute(Qt::WA_DeleteOnClose, false);

    MdiArea = new QMdiArea;
    MdiArea->setBackground(palette().brush(QPalette::Dark));
    MsgListBox = new QPlainTextEdit;
    MsgListBox->setReadOnly(true);
    // A static text: clicking it leaves the keyboard focus in the editor window.
    MsgListBox->setFocusPolicy(Qt::NoFocus);
    MsgListBox->setFixedHeight(53);
    MsgListBox->setFrameShape(QFrame::StyledPanel);
    MsgListBox->setFrameShadow(QFrame::Sunken);
    QFont paneFont = MsgListBox->font();
    paneFont.setPointSize(8);
    MsgListBox->setFont(paneFont);
    QPalette panePalette = MsgListBox->palette();
    panePalette.setColor(QPalette::Text, QColor(128, 0, 0));
    MsgListBox->setPalette(panePalette);
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MdiArea, 1);
    layout->addWidget(MsgListBox);
    setCentralWidget(central);

    createActions();
    createMenus();
    createToolBar();
    createStatusBar();

    RefreshTimer = new QTimer(this);
    RefreshTimer->setSingleShot(true);
    RefreshTimer->setInterval(3000);
    connect(RefreshTimer, &QTimer::timeout, this, &TQVEditorForm::RefreshTimerTimer);

    connect(MdiArea, &QMdiArea::subWindowActivated, this, &TQVEditorForm::subWindowActivated);

    Endpoint = new platform::WindowEndpoint(this);
    widgets::activateOnRequest(*Endpoint, this);
    Endpoint->registerWindow(qv::kEditorFormClass, qv::kEditorTitle);
    connect(Endpoint, &platform::WindowEndpoint::messageReceived, this, &TQVEditorForm::messageReceived);

    FormCreate();
    RefreshTimer->start();
}

TQVEditorForm::~TQVEditorForm()
{
    // The editor windows go with the frame; their close handlers do not run then.
    for (TMDIChild *child : std::as_const(m_windows))
        disconnect(child, nullptr, this, nullptr);
    m_windows.clear();
    // The MDI area outlives this body and reports activations while its windows go.
    disconnect(MdiArea, nullptr, this, nullptr);
    FormDestroy();
}

void TQVEditorForm::FormCreate()
{
    LMDSCStarter.setCommand(AppDir + QStringLiteral("qvsc"));
    LMDSCStarter.setOwner(this);
    LMDQVStarter.setCommand(AppDir + QStringLiteral("qv"));
    LMDQVStarter.setOwner(this);
    // A file: a folder of that name starts nothing.
    ActRizoviVedivev->setEnabled(QFileInfo(AppDir + QStringLiteral("qvsc")).isFile());
    QDir::setCurrent(AppDir);
    TempDir = AppDir + QStringLiteral("temp/");
    QDir().mkpath(TempDir);
    TemplatesDir = AppDir + QStringLiteral("templates/");
    QDir().mkpath(TemplatesDir);
    InitialDir = AppDir;
    LastUsedFiles.clear();
    LastOpenedFiles.clear();
    IniFileName = common::chooseSettingsFile(AppDir, QStringLiteral("qvse"), common::primaryScreenWidth());
    platform::removeWriteLeftovers(AppDir + QStringLiteral("qvse.ini"));
    setAcceptDrops(true);
    CurrentSettings = TEditorSettings{};
    MinimizeOnRun = false;
    NextEditorID = 0;
    AuthorName.clear();
    AuthorEMail.clear();
    LoadSettings();
}

void TQVEditorForm::FormDestroy()
{
    LastUsedFiles.clear();
    LastOpenedFiles.clear();
    runprotocol::deleteHandOverFiles(TempDir);
}

// An action of the frame's, enabled or not, that runs handler (nullptr: none) when triggered.
template <class Handler>
QAction *TQVEditorForm::addFrameAction(const QString &caption, const QKeySequence &shortcut, const QString &hint,
                                       bool enabled, Handler handler)
{
    QAction *action = widgets::makeAction(this, caption, shortcut, hint);
    action->setEnabled(enabled);
    if constexpr (!std::is_same_v<Handler, std::nullptr_t>)
        connect(action, &QAction::triggered, this, handler);
    addAction(action);
    return action;
}

// The frame's Edit actions reach the keyboard only through the frame's Edit menu, which
// leaves the menu bar while an editor window's own Edit menu takes its place; on the frame
// itself their keys would collide with the window's.
QAction *TQVEditorForm::editOnly(QAction *action)
{
    removeAction(action);
    return action;
}

// In the order the frame has always added them: its list of actions keeps it.
void TQVEditorForm::createActions()
{
    createFileActions();
    createEditActions();
    createWindowActions();
    createScriptAndHelpActions();
    setActionIcons();
}

void TQVEditorForm::createFileActions()
{
    const QKeySequence none;
    ActFileNew = addFrameAction(QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N),
                                QStringLiteral("New|Create a new file"), true, &TQVEditorForm::ActFileNewExecute);
    ActFileOpen = addFrameAction(QStringLiteral("&Open"), QKeySequence(Qt::CTRL | Qt::Key_O),
                                 QStringLiteral("Open|Open a file"), true, &TQVEditorForm::ActFileOpenExecute);
    ActFileClose = addFrameAction(QStringLiteral("&Close"), none, QStringLiteral("Close|Close current file"), false,
                                  [this] {
                                      if (TMDIChild *child = ActiveChild())
                                          child->close();
                                  });
    ActFileSave = addFrameAction(QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S),
                                 QStringLiteral("Save|Save current file"), false, &TQVEditorForm::ActFileSaveExecute);
    ActFileSaveAs = addFrameAction(QStringLiteral("Save &As..."), none,
                                   QStringLiteral("Save As|Save current file with different name"), false,
                                   &TQVEditorForm::ActFileSaveAsExecute);
    ActFilePrint = addFrameAction(QStringLiteral("&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P),
                                  QStringLiteral("Print|Print the current file"), false,
                                  &TQVEditorForm::ActFilePrintExecute);
    ActFileExit = addFrameAction(QStringLiteral("E&xit"), none, QStringLiteral("Exit|Exit application"), true,
                                 &TQVEditorForm::ActFileExitExecute);
    // Ctrl+F9's run stands here, before the Edit actions, where the frame has always added it.
    ActRunScript2 = addFrameAction(QStringLiteral("Run script"), QKeySequence(Qt::CTRL | Qt::Key_F9),
                                   QStringLiteral("Run|Run current script"), false,
                                   &TQVEditorForm::ActRunScript2Execute);
}

void TQVEditorForm::createEditActions()
{
    // Undo has no handler of its own: the editor window's Edit menu carries the working one.
    ActEditUndo = editOnly(
        addFrameAction(QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), QString(), false, nullptr));
    auto focusedMemo = [] { return qobject_cast<widgets::MemoEx *>(QApplication::focusWidget()); };
    ActEditCut = editOnly(addFrameAction(QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X),
                                         QStringLiteral("Cut|Cuts the selection and puts it on the Clipboard"), false,
                                         [focusedMemo] {
                                             if (widgets::MemoEx *memo = focusedMemo())
                                                 memo->cutEx();
                                         }));
    ActEditCopy = editOnly(addFrameAction(QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                                          QStringLiteral("Copy|Copies the selection and puts it on the Clipboard"),
                                          false, [focusedMemo] {
                                              if (widgets::MemoEx *memo = focusedMemo())
                                                  memo->copyEx();
                                          }));
    ActEditPaste = editOnly(addFrameAction(QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
                                           QStringLiteral("Paste|Inserts Clipboard contents"), false, [focusedMemo] {
                                               if (widgets::MemoEx *memo = focusedMemo())
                                                   memo->pasteEx();
                                           }));
}

void TQVEditorForm::createWindowActions()
{
    const QKeySequence none;
    WindowCascade1 = addFrameAction(QStringLiteral("&Cascade"), none, QStringLiteral("Cascade"), false,
                                    [this] { MdiArea->cascadeSubWindows(); });
    WindowTileHorizontal1 = addFrameAction(QStringLiteral("Tile &Horizontally"), none,
                                           QStringLiteral("Tile Horizontally"), false,
                                           [this] { TileWindows(Qt::Vertical); });
    // The area's own tiling would make a grid of three or more windows.
    WindowTileVertical1 = addFrameAction(QStringLiteral("Tile &Vertically"), none, QStringLiteral("Tile Vertically"),
                                         false, [this] { TileWindows(Qt::Horizontal); });
    WindowMinimizeAll1 = addFrameAction(QStringLiteral("&Minimize All"), none, QStringLiteral("Minimize All"), false,
                                        [this] {
                                            for (TMDIChild *child : EditorWindows())
                                                child->showMinimized();
                                        });
    WindowArrangeAll1 = addFrameAction(QStringLiteral("&Arrange All"), none, QStringLiteral("Arrange All"), false,
                                       [this] {
                                           for (TMDIChild *child : EditorWindows()) {
                                               if (child->isMinimized())
                                                   child->showMinimized();
                                           }
                                       });
}

void TQVEditorForm::createScriptAndHelpActions()
{
    const QKeySequence none;
    ActRunScript = addFrameAction(QStringLiteral("Run script"), QKeySequence(Qt::Key_F9),
                                  QStringLiteral("Run|Run current script"), false, &TQVEditorForm::ActRunScriptExecute);
    ActTerminateScript = addFrameAction(QStringLiteral("Terminate Script"), QKeySequence(Qt::CTRL | Qt::Key_F2),
                                        QStringLiteral("Terminate|Terminate a running script"), false,
                                        &TQVEditorForm::ActTerminateScriptExecute);
    ActFileCloseAll = addFrameAction(QStringLiteral("Close All"), none, QStringLiteral("Close All|Close all files"),
                                     false, &TQVEditorForm::ActFileCloseAllExecute);
    ActScriptDescription = addFrameAction(QStringLiteral("Insert/Edit Script Description..."), none,
                                          QStringLiteral("Insert/Edit Script Description"), false,
                                          &TQVEditorForm::ActScriptDescriptionExecute);
    ActScriptReference = addFrameAction(QStringLiteral("Scripting Language &Reference"), QKeySequence(Qt::Key_F1),
                                        QStringLiteral("Scripting Language Reference"), true,
                                        &TQVEditorForm::ActScriptReferenceExecute);
    ActAbout = addFrameAction(QStringLiteral("&About"), none, QString(), true, &TQVEditorForm::ActAboutExecute);
    ActScriptReferenceIndex = addFrameAction(QStringLiteral("Scripting Language Reference &Index"), none, QString(),
                                             true, &TQVEditorForm::ActScriptReferenceIndexExecute);
    ActKeyWordHelp = addFrameAction(QStringLiteral("&Keyword Help"), QKeySequence(Qt::CTRL | Qt::Key_F1), QString(),
                                    false, &TQVEditorForm::ActKeyWordHelpExecute);
    ActEditorSettings = addFrameAction(QStringLiteral("&Editor Settings"), QKeySequence(Qt::Key_F10),
                                       QStringLiteral("Editor Settings"), true,
                                       &TQVEditorForm::ActEditorSettingsExecute);
    ActInsertFromFile = addFrameAction(QStringLiteral("Insert From &File"), none, QString(), false,
                                       &TQVEditorForm::ActInsertFromFileExecute);
    ActInsertTemplate = addFrameAction(QStringLiteral("Insert &Template"), QKeySequence(Qt::CTRL | Qt::Key_T),
                                       QString(), false, &TQVEditorForm::ActInsertTemplateExecute);
    ActSendMail = addFrameAction(QStringLiteral("Send To Torvane Website"), none,
                                 QStringLiteral("Send To Torvane Website"), false, &TQVEditorForm::ActSendMailExecute);
    ActInternet = addFrameAction(QStringLiteral("ActInternet"), none, QString(), true,
                                 &TQVEditorForm::ActInternetExecute);
    ActInternet->setToolTip(addresses::connectToolTip(addresses::kScriptingPage));
    ActRizoviVedivev = addFrameAction(QStringLiteral("Rizovi Vedivev"), QKeySequence(Qt::Key_F6),
                                      QStringLiteral("Rizovi Vedivev"), false, &TQVEditorForm::ActRizoviVedivevExecute);
}

void TQVEditorForm::setActionIcons()
{
    QStyle *st = style();
    ActFileNew->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    ActFileOpen->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    ActFileSave->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    WindowCascade1->setIcon(arrangementIcon({QRect(0, 0, 11, 9), QRect(2, 3, 11, 9), QRect(4, 6, 11, 9)}));
    WindowTileHorizontal1->setIcon(arrangementIcon({QRect(1, 1, 14, 7), QRect(1, 8, 14, 7)}));
    WindowTileVertical1->setIcon(arrangementIcon({QRect(1, 1, 7, 14), QRect(8, 1, 7, 14)}));
    ActEditorSettings->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    ActRunScript->setIcon(st->standardIcon(QStyle::SP_MediaPlay));
    ActRizoviVedivev->setIcon(st->standardIcon(QStyle::SP_DirOpenIcon));
    ActInternet->setIcon(st->standardIcon(QStyle::SP_DriveNetIcon));
    ActScriptReference->setIcon(st->standardIcon(QStyle::SP_DialogHelpButton));
    ActFileExit->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
}

QList<QAction *> TQVEditorForm::documentActions() const
{
    return {ActFileSave,    ActFileSaveAs, ActFileCloseAll,    ActFilePrint,
            ActRunScript,   ActRunScript2, ActTerminateScript, ActScriptDescription,
            ActKeyWordHelp, ActSendMail,   ActInsertFromFile,  ActInsertTemplate};
}

void TQVEditorForm::createMenus()
{
    QMenuBar *bar = menuBar();
    MIFile = bar->addMenu(QStringLiteral("&File"));
    MIFile->setToolTip(QStringLiteral("File related commands"));
    MIFile->addAction(ActFileNew);
    MIFile->addAction(ActFileOpen);
    MIFileReopen = MIFile->addMenu(QStringLiteral("&Reopen"));
    MIFileReopen->addAction(QStringLiteral("FileName"));
    MIFile->addAction(ActInsertFromFile);
    MIFile->addSeparator();
    MIFile->addAction(ActSendMail);
    MIFile->addSeparator();
    MIFile->addAction(ActFileClose);
    MIFile->addAction(ActFileCloseAll);
    MIFile->addSeparator();
    MIFile->addAction(ActFileSave);
    MIFile->addAction(ActFileSaveAs);
    MIFile->addSeparator();
    MIFile->addAction(ActFilePrint);
    MIFile->addSeparator();
    MIFile->addAction(ActEditorSettings);
    MIFile->addSeparator();
    MIFile->addAction(ActFileExit);
    connect(MIFile, &QMenu::aboutToShow, this, &TQVEditorForm::MIFileClick);

    MIEdit = bar->addMenu(QStringLiteral("&Edit"));
    MIEdit->setToolTip(QStringLiteral("Edit commands"));
    MIEdit->addActions({ActEditUndo, ActEditCut, ActEditCopy, ActEditPaste});
    m_shownEditMenu = MIEdit;
    // The clipboard actions follow the focused control, as the platform's standard ones do.
    connect(MIEdit, &QMenu::aboutToShow, this, [this] {
        auto *memo = qobject_cast<widgets::MemoEx *>(QApplication::focusWidget());
        const bool selected = memo && memo->selLength() > 0;
        ActEditCut->setEnabled(selected);
        ActEditCopy->setEnabled(selected);
        ActEditPaste->setEnabled(memo && !QApplication::clipboard()->text().isEmpty());
    });

    MIScript = bar->addMenu(QStringLiteral("&Script"));
    MIScript->addAction(ActRunScript);
    MIScript->addAction(ActTerminateScript);
    MIScript->addSeparator();
    MIScript->addAction(ActScriptDescription);
    MIScript->addSeparator();
    MIScript->addAction(ActRizoviVedivev);

    MIWindow = bar->addMenu(QStringLiteral("&Window"));
    MIWindow->setToolTip(QStringLiteral("Window related commands"));
    connect(MIWindow, &QMenu::aboutToShow, this, &TQVEditorForm::rebuildWindowMenu);
    rebuildWindowMenu();

    MIHelp = bar->addMenu(QStringLiteral("&Help"));
    MIHelp->setToolTip(QStringLiteral("Help"));
    MIHelp->addAction(ActScriptReference);
    MIHelp->addAction(ActScriptReferenceIndex);
    MIHelp->addSeparator();
    MIHelp->addAction(ActKeyWordHelp);
    MIHelp->addSeparator();
    MIHelp->addAction(ActAbout);
}

void TQVEditorForm::rebuildWindowMenu()
{
    MIWindow->clear();
    MIWindow->addActions({WindowCascade1, WindowTileHorizontal1, WindowTileVertical1, WindowMinimizeAll1});
    const QList<QMdiSubWindow *> windows = MdiArea->subWindowList(QMdiArea::CreationOrder);
    bool first = true;
    int number = 1;
    for (QMdiSubWindow *w : windows) {
        auto *child = qobject_cast<TMDIChild *>(w);
        if (!child || child->isClosing())
            continue;
        if (first) {
            MIWindow->addSeparator();
            first = false;
        }
        QAction *item = MIWindow->addAction(QStringLiteral("&%1 %2").arg(number++).arg(child->windowTitle()));
        item->setCheckable(true);
        item->setChecked(child == ActiveChild());
        connect(item, &QAction::triggered, this, [this, child] {
            if (m_windows.contains(child))
                bringToFront(child);
        });
    }
}

void TQVEditorForm::createToolBar()
{
    ToolBar = addToolBar(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFixedHeight(30);
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar->addActions({ActFileNew, ActFileOpen, ActFileSave});
    ToolBar->addSeparator();
    ToolBar->addSeparator();
    ToolBar->addActions({WindowCascade1, WindowTileHorizontal1, WindowTileVertical1});
    ToolBar->addSeparator();
    ToolBar->addSeparator();
    ToolBar->addAction(ActEditorSettings);
    ToolBar->addSeparator();
    ToolBar->addAction(ActRunScript);
    ToolBar->addSeparator();
    ToolBar->addActions({ActRizoviVedivev, ActInternet, ActScriptReference, ActFileExit});
}

void TQVEditorForm::createStatusBar()
{
    static constexpr std::array<int, 6> widths = {50, 20, 30, 38, 50, 50};
    QStatusBar *bar = statusBar();
    for (size_t i = 0; i < widths.size(); ++i) {
        auto *panel = new QLabel;
        panel->setFixedWidth(widths[i]);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setAlignment(i < 4 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        bar->addWidget(panel);
        StatusPanels[i] = panel;
    }
}

// ---- Settings ----

EditorIniValues TQVEditorForm::iniValues() const
{
    EditorIniValues v;
    v.position = QRect(x(), y(), width(), height());
    v.initialDir = InitialDir;
    v.lastOpenedFiles = LastOpenedFiles;
    v.lastUsedFiles = LastUsedFiles;
    v.settings = CurrentSettings;
    v.minimizeOnRun = MinimizeOnRun;
    v.authorName = AuthorName;
    v.authorEMail = AuthorEMail;
    return v;
}

void TQVEditorForm::LoadSettings()
{
    // The frame's values stand for keys the file lacks; the lists are read whole.
    EditorIniValues v = iniValues();
    const platform::IniFile ini(IniFileName);
    editorini::load(ini, v);
    // Missing keys read as the frame's own bounds, which stay the system's choice.
    if (v.position.topLeft() != pos())
        move(v.position.topLeft());
    if (v.position.size() != size())
        resize(v.position.size());
    InitialDir = v.initialDir;
    LastOpenedFiles = v.lastOpenedFiles;
    LastUsedFiles = v.lastUsedFiles;
    CurrentSettings = v.settings;
    MinimizeOnRun = v.minimizeOnRun;
    AuthorName = v.authorName;
    AuthorEMail = v.authorEMail;
}

bool TQVEditorForm::SaveSettings()
{
    IniFileName = AppDir + QStringLiteral("qvse.ini");
    try {
        platform::IniFile ini(IniFileName);
        editorini::save(ini, iniValues());
    } catch (const platform::IniWriteError &e) {
        widgets::dialogs().error(this, e.message());
        return false;
    }
    return true;
}

// ---- Start-up ----

void TQVEditorForm::CreateDialogs()
{
    AboutBox = new TAboutBox(this);
    // The settings dialog edits each class's style through the style dialog it is given.
    StyleDlg = new TStyleDlg(this);
    EditorSettingsDlg = new TEditorSettingsDlg(*StyleDlg, this);
    InsertTemplateDlg = new TInsertTemplateDlg(this);
    SendScriptDlg = new TSendScriptDlg(this);
    DescriptionDlg = new TDescriptionDlg(this);
}

void TQVEditorForm::CreateSearchDialog()
{
    SearchReplaceDlg = new TSearchReplaceDlg(this);
}

void TQVEditorForm::ReopenLastOpenedFiles()
{
    for (qsizetype i = LastOpenedFiles.size() - 1; i >= 0; --i) {
        const QString path = LastOpenedFiles[i];
        if (!path.isEmpty())
            OpenFile(path, OpenIf::FileExists);
    }
}

void TQVEditorForm::OpenCommandLineFile(const QStringList &arguments)
{
    const QString path = openrequests::commandLinePath(arguments, AppDir, QDir::currentPath());
    if (!path.isEmpty())
        OpenFile(path, OpenIf::FileExists);
}

// ---- Windows ----

QList<TMDIChild *> TQVEditorForm::EditorWindows() const
{
    QList<TMDIChild *> open;
    for (TMDIChild *child : m_windows) {
        if (!child->isClosing())
            open << child;
    }
    return open;
}

void TQVEditorForm::TileWindows(Qt::Orientation orientation)
{
    const QList<TMDIChild *> list = EditorWindows();
    if (list.isEmpty())
        return;
    const QRect area = MdiArea->viewport()->rect();
    const int n = static_cast<int>(list.size());
    int at = 0;
    for (TMDIChild *child : list) {
        child->showNormal();
        if (orientation == Qt::Vertical) {
            const int h = area.height() / n;
            child->setGeometry(0, at, area.width(), h);
            at += h;
        } else {
            const int w = area.width() / n;
            child->setGeometry(at, 0, w, area.height());
            at += w;
        }
    }
}

TMDIChild *TQVEditorForm::ActiveChild() const
{
    for (TMDIChild *child : m_windows) {
        if (!child->isClosing())
            return child;
    }
    return nullptr;
}

void TQVEditorForm::moveToFront(TMDIChild *child)
{
    const qsizetype index = m_windows.indexOf(child);
    if (index > 0)
        m_windows.move(index, 0);
    else if (index < 0)
        m_windows.prepend(child);
}

void TQVEditorForm::bringToFront(TMDIChild *child)
{
    moveToFront(child);
    child->show();
    MdiArea->setActiveSubWindow(child);
    showEditMenu(child->MIEdit);
    child->Memo->setFocus();
}

void TQVEditorForm::showEditMenu(QMenu *menu)
{
    if (menu == m_shownEditMenu)
        return;
    QMenuBar *bar = menuBar();
    bar->insertMenu(MIScript->menuAction(), menu);
    if (m_shownEditMenu)
        bar->removeAction(m_shownEditMenu->menuAction());
    m_shownEditMenu = menu;
    m_shownEditMenuOwner = menu == MIEdit ? nullptr : menu->parent();
}

void TQVEditorForm::subWindowActivated(QMdiSubWindow *window)
{
    auto *child = qobject_cast<TMDIChild *>(window);
    if (!child || !m_windows.contains(child) || child->isClosing())
        return;
    moveToFront(child);
    showEditMenu(child->MIEdit);
    child->FormActivate();
}

void TQVEditorForm::childDestroyed(QObject *object)
{
    // Only the address is compared: the window is being destroyed and is no TMDIChild now.
    const auto found = std::find_if(m_windows.cbegin(), m_windows.cend(),
                                    [object](const TMDIChild *w) { return static_cast<const QObject *>(w) == object; });
    const qsizetype index = found == m_windows.cend() ? -1 : found - m_windows.cbegin();
    if (index < 0)
        return;
    const bool wasShown = m_shownEditMenuOwner == object;
    m_windows.removeAt(index);
    if (wasShown) {
        // The window's menu went with it, and its entry left the menu bar.
        m_shownEditMenu = nullptr;
        m_shownEditMenuOwner = nullptr;
    }
    if (TMDIChild *next = ActiveChild())
        showEditMenu(next->MIEdit);
    else
        showEditMenu(MIEdit);
}

int TQVEditorForm::IndexOfEditorID(int32_t id) const
{
    const QList<TMDIChild *> list = EditorWindows();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i]->EditorID == id)
            return static_cast<int>(i);
    }
    return -1;
}

void TQVEditorForm::setDocumentActionsEnabled(bool on, bool withPrint)
{
    for (QAction *action : documentActions()) {
        if (action != ActFilePrint || withPrint)
            action->setEnabled(on);
    }
    for (QAction *action : {ActFileClose, WindowCascade1, WindowTileHorizontal1, WindowTileVertical1,
                            WindowMinimizeAll1, WindowArrangeAll1})
        action->setEnabled(on);
}

bool TQVEditorForm::OpenFile(const QString &name, OpenIf when)
{
    if (!name.isEmpty() && name != TScriptDocument::kUnnamed) {
        for (TMDIChild *child : EditorWindows()) {
            if (child->filePath() == name) {
                bringToFront(child);
                return true;
            }
        }
    }
    // Opened once, before anything is shown: what decides is what is read.
    platform::RegularFile file(name);
    if (!file.isOpen()) {
        const bool nothing = file.isMissing() || file.isFolder();
        if (when == OpenIf::Readable || (when == OpenIf::FileExists && nothing))
            return false;
    }
    setDocumentActionsEnabled(true, false);
    if (EditorWindows().size() >= kMaxEditorWindows) {
        LimitBox.show([this] {
            widgets::dialogs().message(this, QStringLiteral("The maximal number of editor windows was reached."));
        });
        return true;
    }
    auto *child = new TMDIChild(this, AppDir);
    MdiArea->addSubWindow(child);
    m_windows.prepend(child);
    connect(child, &QObject::destroyed, this, &TQVEditorForm::childDestroyed);
    child->showMaximized();
    child->OnEditorClose = [this](TMDIChild *) { UpdateActions(); };
    if (!child->LoadFile(name, file)) {
        // A file that could not be read leaves no window behind.
        child->close();
        return false;
    }
    child->EditorID = NextEditorID;
    child->ApplySettings(CurrentSettings);
    ++NextEditorID;
    bringToFront(child);
    UpdateStatusBar();
    ActFilePrint->setEnabled(true);
    return true;
}

void TQVEditorForm::AddLastUsedFile(const QString &path)
{
    recentfiles::add(LastUsedFiles, path);
}

void TQVEditorForm::UpdateStatusBar()
{
    TMDIChild *child = ActiveChild();
    if (!child)
        return;
    widgets::MemoEx *memo = child->Memo;
    StatusPanels[0]->setText(QStringLiteral("%1: %2").arg(memo->caretX() + 1).arg(memo->caretY() + 1));
    StatusPanels[1]->setText(memo->isModifiedEx() ? QStringLiteral("*") : QString());
    StatusPanels[2]->setText(memo->insertMode() ? QStringLiteral("INS") : QStringLiteral("OVR"));
}

void TQVEditorForm::UpdateActions()
{
    setDocumentActionsEnabled(!EditorWindows().isEmpty(), true);
}

// ---- File commands ----

void TQVEditorForm::ActFileNewExecute()
{
    OpenFile(QString());
}

widgets::FileDialogResult TQVEditorForm::RunOpenDialog(const QString &directory)
{
    widgets::FileDialogRequest request;
    request.directory = directory;
    request.filters = scriptfile::kDialogFilters;
    request.filterIndex = m_openFilterIndex;
    request.defaultSuffix = QStringLiteral("qvs");
    widgets::FileDialogResult result = widgets::dialogs().openFile(this, request);
    if (result.accepted)
        m_openFilterIndex = result.filterIndex;
    // The dialog leaves the folder it showed as the current directory, on OK and on Cancel.
    if (!result.directory.isEmpty())
        QDir::setCurrent(result.directory);
    return result;
}

void TQVEditorForm::ActFileOpenExecute()
{
    m_openDialogDir = InitialDir;
    const widgets::FileDialogResult result = RunOpenDialog(InitialDir);
    if (!result.accepted || result.file.isEmpty())
        return;
    if (!OpenFile(result.file))
        return;
    AddLastUsedFile(result.file);
    InitialDir = platform::folderPart(result.file);
}

void TQVEditorForm::MIFileClick()
{
    MIFileReopen->setEnabled(!LastUsedFiles.isEmpty());
    MIFileReopen->clear();
    for (qsizetype i = 0; i < LastUsedFiles.size(); ++i) {
        const int tag = static_cast<int>(i);
        QAction *item = MIFileReopen->addAction(recentfiles::reopenCaption(tag, LastUsedFiles[i], InitialDir));
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, tag] { MIFileReopenReopenClick(tag); });
    }
}

void TQVEditorForm::MIFileReopenReopenClick(int tag)
{
    if (tag < 0 || tag >= LastUsedFiles.size())
        return;
    const QString path = LastUsedFiles[tag];
    if (!path.isEmpty())
        OpenFile(path, OpenIf::FileExists);
}

void TQVEditorForm::ActFileSaveExecute()
{
    if (TMDIChild *child = ActiveChild())
        child->Save();
}

void TQVEditorForm::ActFileSaveAsExecute()
{
    TMDIChild *child = ActiveChild();
    if (child && child->SaveAs())
        AddLastUsedFile(child->filePath());
}

void TQVEditorForm::ActFileCloseAllExecute()
{
    const QList<TMDIChild *> list = EditorWindows();
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        TMDIChild *child = list[i];
        if (!m_windows.contains(child) || child->isClosing())
            continue;
        if (!child->close() && child->saveFailed())
            break;
    }
    UpdateActions();
}

void TQVEditorForm::ActFilePrintExecute()
{
    if (TMDIChild *child = ActiveChild())
        child->PrintScript();
}

void TQVEditorForm::ActFileExitExecute()
{
    close();
}

void TQVEditorForm::WMDropFiles(const QStringList &paths)
{
    for (const QString &path : openrequests::droppedScripts(paths))
        OpenFile(path);
}

void TQVEditorForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TQVEditorForm::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    event->acceptProposedAction();
    WMDropFiles(paths);
}

// ---- Shut-down ----

bool TQVEditorForm::closeAllForExit()
{
    const QList<TMDIChild *> list = EditorWindows();
    for (TMDIChild *child : list) {
        if (m_windows.contains(child) && !child->FormCloseQuery())
            return false;
    }
    return true;
}

void TQVEditorForm::closeEvent(QCloseEvent *event)
{
    if (!closeAllForExit()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    emit frameClosed();
}

void TQVEditorForm::FormClose()
{
    LastOpenedFiles.clear();
    for (TMDIChild *child : EditorWindows()) {
        if (!child->isUnnamed())
            LastOpenedFiles << child->filePath();
    }
    // A settings file that cannot be written has been reported; the exit goes on, so a
    // read-only program folder never keeps the user from quitting.
    SaveSettings();
    RefreshTimer->stop();
}
