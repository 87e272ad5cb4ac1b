/*
 * The editor's main window: it builds the frame's actions, menus, tool bar, status panels, message
 * pane and MDI area, and opens each script in a TMDIChild window inside that area. m_windows holds
 * the editor windows with the most recently activated first; ActiveChild, the Window menu's check
 * mark and the status bar all read that order, and EditorWindows leaves out windows that are
 * already closing. The menu bar's Edit slot shows the active window's own Edit menu, or the
 * frame's when no window is left, and childDestroyed keeps this right as windows go. Settings are
 * read in FormCreate, after the actions exist, and written in FormClose. The search dialog is
 * reached through a lambda at each use, so windows made before CreateSearchDialog still find it.
 */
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

// Appends a slash only when one is missing: "C:/app" becomes "C:/app/", and "C:/app/" stays as it
// is. Every m_appDir + "name" join in this file relies on it.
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
    // A 16 by 16 transparent picture. Each rectangle is filled white with a 3-pixel navy title
    // strip and then outlined; the outline is drawn one pixel smaller because a 1-pixel pen's
    // rectangle covers one more pixel across and down than its size, so the outline stays on the
    // filled area.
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
    , m_appDir(withSlash(appDir))
{
    setWindowTitle(qv::kEditorTitle);
    // Closing the frame does not delete it. closeEvent emits frameClosed and leaves the frame's
    // lifetime to whoever owns it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_mdiArea = new QMdiArea;
    m_mdiArea->setBackground(palette().brush(QPalette::Dark));
    m_msgListBox = new QPlainTextEdit;
    m_msgListBox->setReadOnly(true);
    // A static text: clicking it leaves the keyboard focus in the editor window.
    m_msgListBox->setFocusPolicy(Qt::NoFocus);
    m_msgListBox->setFixedHeight(53);
    m_msgListBox->setFrameShape(QFrame::StyledPanel);
    m_msgListBox->setFrameShadow(QFrame::Sunken);
    QFont paneFont = m_msgListBox->font();
    paneFont.setPointSize(8);
    m_msgListBox->setFont(paneFont);
    QPalette panePalette = m_msgListBox->palette();
    panePalette.setColor(QPalette::Text, QColor(128, 0, 0));
    m_msgListBox->setPalette(panePalette);
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_mdiArea, 1);
    layout->addWidget(m_msgListBox);
    setCentralWidget(central);

    createActions();
    createMenus();
    createToolBar();
    createStatusBar();

    // One shot, 3 seconds after each start. It starts here, at the end of the constructor, and
    // again through StartRefreshTimer each time a window reports saveFinished; FormClose stops it.
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(3000);
    connect(m_refreshTimer, &QTimer::timeout, this, &TQVEditorForm::RefreshTimerTimer);

    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &TQVEditorForm::subWindowActivated);

    // The frame's message endpoint: messages that arrive there go to messageReceived.
    m_endpoint = new platform::WindowEndpoint(this);
    widgets::activateOnRequest(*m_endpoint, this);
    m_endpoint->registerWindow(qv::kEditorFormClass, qv::kEditorTitle);
    connect(m_endpoint, &platform::WindowEndpoint::messageReceived, this, &TQVEditorForm::messageReceived);

    // This must come after createActions, since FormCreate enables ActRizoviVedivev and
    // LoadSettings fills fields the actions depend on.
    FormCreate();
    m_refreshTimer->start();
}

// Disconnecting the windows first keeps childDestroyed and the other slots from running on a frame
// that is half destroyed.
TQVEditorForm::~TQVEditorForm()
{
    // The editor windows go with the frame; their close handlers do not run then.
    for (TMDIChild *child : std::as_const(m_windows))
        disconnect(child, nullptr, this, nullptr);
    m_windows.clear();
    // The MDI area outlives this body and reports activations while its windows go.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    FormDestroy();
}

void TQVEditorForm::FormCreate()
{
    // Both starters run programs from the program folder and have the frame as their owner.
    m_lmdscStarter.setCommand(m_appDir + QStringLiteral("qvsc"));
    m_lmdscStarter.setOwner(this);
    m_lmdqvStarter.setCommand(m_appDir + QStringLiteral("qv"));
    m_lmdqvStarter.setOwner(this);
    // A file: a folder of that name starts nothing.
    m_act.ActRizoviVedivev->setEnabled(QFileInfo(m_appDir + QStringLiteral("qvsc")).isFile());
    // From here on, relative paths resolve against the program folder until an open dialog moves
    // the current directory.
    QDir::setCurrent(m_appDir);
    m_tempDir = m_appDir + QStringLiteral("temp/");
    // mkpath makes the temp and templates folders when they are missing, and does nothing when
    // they exist.
    QDir().mkpath(m_tempDir);
    m_templatesDir = m_appDir + QStringLiteral("templates/");
    QDir().mkpath(m_templatesDir);
    m_initialDir = m_appDir;
    m_lastUsedFiles.clear();
    m_lastOpenedFiles.clear();
    // The file read here is chosen by the primary screen's width, but SaveSettings always writes
    // qvse.ini in the program folder, so the file read can differ from the one written.
    m_iniFileName = common::chooseSettingsFile(m_appDir, QStringLiteral("qvse"), common::primaryScreenWidth());
    platform::removeWriteLeftovers(m_appDir + QStringLiteral("qvse.ini"));
    setAcceptDrops(true);
    // These defaults are set before LoadSettings, which hands the frame's current values in as the
    // values for keys the file lacks.
    m_currentSettings = TEditorSettings{};
    m_minimizeOnRun = false;
    m_nextEditorID = 0;
    m_authorName.clear();
    m_authorEMail.clear();
    LoadSettings();
}

void TQVEditorForm::FormDestroy()
{
    m_lastUsedFiles.clear();
    m_lastOpenedFiles.clear();
    // Deletes the run hand-over files left in the temp folder.
    runprotocol::deleteHandOverFiles(m_tempDir);
}

// An action of the frame's, enabled or not, that runs handler (nullptr: none) when triggered.
template <class Handler>
QAction *TQVEditorForm::addFrameAction(const QString &caption, const QKeySequence &shortcut, const QString &hint,
                                       bool enabled, Handler handler)
{
    // The action is added to the frame, so its shortcut works anywhere in the frame, and
    // childFrameParts gathers its key for the windows. With nullptr as the handler, if constexpr
    // leaves out the connect, and the action does nothing of its own when triggered.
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
    // Once removed from the frame, the action is missing from actions(), so childFrameParts passes
    // none of its keys to the windows.
    removeAction(action);
    return action;
}

// In the order the frame has always added them: its list of actions keeps it.
void TQVEditorForm::createActions()
{
    // setActionIcons comes last because it reaches into actions made by all four of the groups
    // before it.
    createFileActions();
    createEditActions();
    createWindowActions();
    createScriptAndHelpActions();
    setActionIcons();
}

void TQVEditorForm::createFileActions()
{
    // An empty key sequence: the action has no shortcut.
    const QKeySequence none;
    m_act.ActFileNew = addFrameAction(QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N),
                                      QStringLiteral("New|Create a new file"), true, &TQVEditorForm::ActFileNewExecute);
    m_act.ActFileOpen = addFrameAction(QStringLiteral("&Open"), QKeySequence(Qt::CTRL | Qt::Key_O),
                                       QStringLiteral("Open|Open a file"), true, &TQVEditorForm::ActFileOpenExecute);
    // Disabled until a window opens; setDocumentActionsEnabled turns it on and off together with
    // the window arrangement actions.
    m_act.ActFileClose = addFrameAction(QStringLiteral("&Close"), none, QStringLiteral("Close|Close current file"),
                                        false, [this] {
                                            if (TMDIChild *child = ActiveChild())
                                                child->close();
                                        });
    m_act.ActFileSave = addFrameAction(QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S),
                                       QStringLiteral("Save|Save current file"), false,
                                       &TQVEditorForm::ActFileSaveExecute);
    m_act.ActFileSaveAs = addFrameAction(QStringLiteral("Save &As..."), none,
                                         QStringLiteral("Save As|Save current file with different name"), false,
                                         &TQVEditorForm::ActFileSaveAsExecute);
    m_act.ActFilePrint = addFrameAction(QStringLiteral("&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P),
                                        QStringLiteral("Print|Print the current file"), false,
                                        &TQVEditorForm::ActFilePrintExecute);
    m_act.ActFileExit = addFrameAction(QStringLiteral("E&xit"), none, QStringLiteral("Exit|Exit application"), true,
                                       &TQVEditorForm::ActFileExitExecute);
    // Ctrl+F9's run stands here, before the Edit actions, where the frame has always added it.
    m_act.ActRunScript2 = addFrameAction(QStringLiteral("Run script"), QKeySequence(Qt::CTRL | Qt::Key_F9),
                                         QStringLiteral("Run|Run current script"), false,
                                         &TQVEditorForm::ActRunScript2Execute);
}

void TQVEditorForm::createEditActions()
{
    // Undo has no handler of its own: the editor window's Edit menu carries the working one.
    m_act.ActEditUndo = editOnly(
        addFrameAction(QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), QString(), false, nullptr));
    // Each clipboard action works on the memo that has the focus when it is triggered, and does
    // nothing when none has it.
    auto focusedMemo = [] { return widgets::MemoEx::focused(); };
    m_act.ActEditCut = editOnly(addFrameAction(QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X),
                                               QStringLiteral("Cut|Cuts the selection and puts it on the Clipboard"),
                                               false, [focusedMemo] {
                                                   if (widgets::MemoEx *memo = focusedMemo())
                                                       memo->cutEx();
                                               }));
    m_act.ActEditCopy = editOnly(
        addFrameAction(QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                       QStringLiteral("Copy|Copies the selection and puts it on the Clipboard"), false, [focusedMemo] {
                           if (widgets::MemoEx *memo = focusedMemo())
                               memo->copyEx();
                       }));
    m_act.ActEditPaste = editOnly(addFrameAction(QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
                                                 QStringLiteral("Paste|Inserts Clipboard contents"), false,
                                                 [focusedMemo] {
                                                     if (widgets::MemoEx *memo = focusedMemo())
                                                         memo->pasteEx();
                                                 }));
}

void TQVEditorForm::createWindowActions()
{
    const QKeySequence none;
    // The MDI area's own cascade.
    m_act.WindowCascade1 = addFrameAction(QStringLiteral("&Cascade"), none, QStringLiteral("Cascade"), false,
                                          [this] { m_mdiArea->cascadeSubWindows(); });
    // Qt::Vertical stacks the windows top to bottom, each one as wide as the area, which gives the
    // horizontal strips this caption names.
    m_act.WindowTileHorizontal1 = addFrameAction(QStringLiteral("Tile &Horizontally"), none,
                                                 QStringLiteral("Tile Horizontally"), false,
                                                 [this] { TileWindows(Qt::Vertical); });
    // The area's own tiling would make a grid of three or more windows.
    m_act.WindowTileVertical1 = addFrameAction(QStringLiteral("Tile &Vertically"), none,
                                               QStringLiteral("Tile Vertically"), false,
                                               [this] { TileWindows(Qt::Horizontal); });
    // Every open window is minimized, including ones that are already minimized.
    m_act.WindowMinimizeAll1 = addFrameAction(QStringLiteral("&Minimize All"), none, QStringLiteral("Minimize All"),
                                              false, [this] {
                                                  for (TMDIChild *child : EditorWindows())
                                                      child->showMinimized();
                                              });
    // Only windows that are already minimized are touched: showMinimized is called on each of them
    // again, and the others stay where they are.
    m_act.WindowArrangeAll1 = addFrameAction(QStringLiteral("&Arrange All"), none, QStringLiteral("Arrange All"), false,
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
    // F9 here; a window's own F9 reaches the frame through runRequested, which is connected to the
    // same handler in OpenFile.
    m_act.ActRunScript = addFrameAction(QStringLiteral("Run script"), QKeySequence(Qt::Key_F9),
                                        QStringLiteral("Run|Run current script"), false,
                                        &TQVEditorForm::ActRunScriptExecute);
    m_act.ActTerminateScript = addFrameAction(QStringLiteral("Terminate Script"), QKeySequence(Qt::CTRL | Qt::Key_F2),
                                              QStringLiteral("Terminate|Terminate a running script"), false,
                                              &TQVEditorForm::ActTerminateScriptExecute);
    m_act.ActFileCloseAll = addFrameAction(QStringLiteral("Close All"), none,
                                           QStringLiteral("Close All|Close all files"), false,
                                           &TQVEditorForm::ActFileCloseAllExecute);
    m_act.ActScriptDescription = addFrameAction(QStringLiteral("Insert/Edit Script Description..."), none,
                                                QStringLiteral("Insert/Edit Script Description"), false,
                                                &TQVEditorForm::ActScriptDescriptionExecute);
    // The actions enabled at creation are the ones that need no open window; the others wait for
    // setDocumentActionsEnabled or OpenFile.
    m_act.ActScriptReference = addFrameAction(QStringLiteral("Scripting Language &Reference"), QKeySequence(Qt::Key_F1),
                                              QStringLiteral("Scripting Language Reference"), true,
                                              &TQVEditorForm::ActScriptReferenceExecute);
    m_act.ActAbout = addFrameAction(QStringLiteral("&About"), none, QString(), true, &TQVEditorForm::ActAboutExecute);
    m_act.ActScriptReferenceIndex = addFrameAction(QStringLiteral("Scripting Language Reference &Index"), none,
                                                   QString(), true, &TQVEditorForm::ActScriptReferenceIndexExecute);
    m_act.ActKeyWordHelp = addFrameAction(QStringLiteral("&Keyword Help"), QKeySequence(Qt::CTRL | Qt::Key_F1),
                                          QString(), false, &TQVEditorForm::ActKeyWordHelpExecute);
    m_act.ActEditorSettings = addFrameAction(QStringLiteral("&Editor Settings"), QKeySequence(Qt::Key_F10),
                                             QStringLiteral("Editor Settings"), true,
                                             &TQVEditorForm::ActEditorSettingsExecute);
    m_act.ActInsertFromFile = addFrameAction(QStringLiteral("Insert From &File"), none, QString(), false,
                                             &TQVEditorForm::ActInsertFromFileExecute);
    m_act.ActInsertTemplate = addFrameAction(QStringLiteral("Insert &Template"), QKeySequence(Qt::CTRL | Qt::Key_T),
                                             QString(), false, &TQVEditorForm::ActInsertTemplateExecute);
    m_act.ActSendMail = addFrameAction(QStringLiteral("Send To Torvane Website"), none,
                                       QStringLiteral("Send To Torvane Website"), false,
                                       &TQVEditorForm::ActSendMailExecute);
    m_act.ActInternet = addFrameAction(QStringLiteral("ActInternet"), none, QString(), true,
                                       &TQVEditorForm::ActInternetExecute);
    // The tooltip shows the address that the action connects to.
    m_act.ActInternet->setToolTip(addresses::connectToolTip(addresses::kScriptingPage));
    // F6; FormCreate later enables it only when qvsc exists as a file.
    m_act.ActRizoviVedivev = addFrameAction(QStringLiteral("Rizovi Vedivev"), QKeySequence(Qt::Key_F6),
                                            QStringLiteral("Rizovi Vedivev"), false,
                                            &TQVEditorForm::ActRizoviVedivevExecute);
}

void TQVEditorForm::setActionIcons()
{
    // The file, run, settings, help and exit pictures come from the current style; the three
    // arrangement pictures are drawn by arrangementIcon.
    QStyle *st = style();
    m_act.ActFileNew->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    m_act.ActFileOpen->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    m_act.ActFileSave->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    // Cascade: three 11 by 9 windows, each one shifted 2 right and 3 down from the one before.
    // Horizontal tile: two 14 by 7 strips, one above the other. Vertical tile: two 7 by 14 strips
    // side by side.
    m_act.WindowCascade1->setIcon(arrangementIcon({QRect(0, 0, 11, 9), QRect(2, 3, 11, 9), QRect(4, 6, 11, 9)}));
    m_act.WindowTileHorizontal1->setIcon(arrangementIcon({QRect(1, 1, 14, 7), QRect(1, 8, 14, 7)}));
    m_act.WindowTileVertical1->setIcon(arrangementIcon({QRect(1, 1, 7, 14), QRect(8, 1, 7, 14)}));
    m_act.ActEditorSettings->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_act.ActRunScript->setIcon(st->standardIcon(QStyle::SP_MediaPlay));
    m_act.ActRizoviVedivev->setIcon(st->standardIcon(QStyle::SP_DirOpenIcon));
    m_act.ActInternet->setIcon(st->standardIcon(QStyle::SP_DriveNetIcon));
    m_act.ActScriptReference->setIcon(st->standardIcon(QStyle::SP_DialogHelpButton));
    m_act.ActFileExit->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
}

// The actions that need an open window. setDocumentActionsEnabled switches all of them together,
// except Print, which it switches only when asked to.
QList<QAction *> TQVEditorForm::documentActions() const
{
    return {m_act.ActFileSave,    m_act.ActFileSaveAs, m_act.ActFileCloseAll,    m_act.ActFilePrint,
            m_act.ActRunScript,   m_act.ActRunScript2, m_act.ActTerminateScript, m_act.ActScriptDescription,
            m_act.ActKeyWordHelp, m_act.ActSendMail,   m_act.ActInsertFromFile,  m_act.ActInsertTemplate};
}

void TQVEditorForm::createMenus()
{
    QMenuBar *bar = menuBar();
    m_menus.MIFile = bar->addMenu(QStringLiteral("&File"));
    m_menus.MIFile->setToolTip(QStringLiteral("File related commands"));
    m_menus.MIFile->addAction(m_act.ActFileNew);
    m_menus.MIFile->addAction(m_act.ActFileOpen);
    // The single "FileName" item is only a placeholder; MIFileClick clears the submenu and fills
    // it from m_lastUsedFiles each time the File menu is about to show.
    m_menus.MIFileReopen = m_menus.MIFile->addMenu(QStringLiteral("&Reopen"));
    m_menus.MIFileReopen->addAction(QStringLiteral("FileName"));
    m_menus.MIFile->addAction(m_act.ActInsertFromFile);
    m_menus.MIFile->addSeparator();
    m_menus.MIFile->addAction(m_act.ActSendMail);
    m_menus.MIFile->addSeparator();
    m_menus.MIFile->addAction(m_act.ActFileClose);
    m_menus.MIFile->addAction(m_act.ActFileCloseAll);
    m_menus.MIFile->addSeparator();
    m_menus.MIFile->addAction(m_act.ActFileSave);
    m_menus.MIFile->addAction(m_act.ActFileSaveAs);
    m_menus.MIFile->addSeparator();
    m_menus.MIFile->addAction(m_act.ActFilePrint);
    m_menus.MIFile->addSeparator();
    m_menus.MIFile->addAction(m_act.ActEditorSettings);
    m_menus.MIFile->addSeparator();
    m_menus.MIFile->addAction(m_act.ActFileExit);
    connect(m_menus.MIFile, &QMenu::aboutToShow, this, &TQVEditorForm::MIFileClick);

    m_menus.MIEdit = bar->addMenu(QStringLiteral("&Edit"));
    m_menus.MIEdit->setToolTip(QStringLiteral("Edit commands"));
    m_menus.MIEdit->addActions({m_act.ActEditUndo, m_act.ActEditCut, m_act.ActEditCopy, m_act.ActEditPaste});
    // The frame's own Edit menu is shown first, and no window owns it.
    m_shownEditMenu = m_menus.MIEdit;
    // The clipboard actions follow the focused control, as the platform's standard ones do.
    connect(m_menus.MIEdit, &QMenu::aboutToShow, this, [this] {
        // Cut and Copy need a focused memo with a selection; Paste needs a focused memo and text
        // on the clipboard. Without a focused memo, all three are disabled.
        widgets::MemoEx *memo = widgets::MemoEx::focused();
        const bool selected = memo && memo->selLength() > 0;
        m_act.ActEditCut->setEnabled(selected);
        m_act.ActEditCopy->setEnabled(selected);
        m_act.ActEditPaste->setEnabled(memo && !QApplication::clipboard()->text().isEmpty());
    });

    m_menus.MIScript = bar->addMenu(QStringLiteral("&Script"));
    m_menus.MIScript->addAction(m_act.ActRunScript);
    m_menus.MIScript->addAction(m_act.ActTerminateScript);
    m_menus.MIScript->addSeparator();
    m_menus.MIScript->addAction(m_act.ActScriptDescription);
    m_menus.MIScript->addSeparator();
    m_menus.MIScript->addAction(m_act.ActRizoviVedivev);

    m_menus.MIWindow = bar->addMenu(QStringLiteral("&Window"));
    m_menus.MIWindow->setToolTip(QStringLiteral("Window related commands"));
    // The menu is rebuilt each time it is about to show, and once here so that it is not empty
    // before then.
    connect(m_menus.MIWindow, &QMenu::aboutToShow, this, &TQVEditorForm::rebuildWindowMenu);
    rebuildWindowMenu();

    m_menus.MIHelp = bar->addMenu(QStringLiteral("&Help"));
    m_menus.MIHelp->setToolTip(QStringLiteral("Help"));
    m_menus.MIHelp->addAction(m_act.ActScriptReference);
    m_menus.MIHelp->addAction(m_act.ActScriptReferenceIndex);
    m_menus.MIHelp->addSeparator();
    m_menus.MIHelp->addAction(m_act.ActKeyWordHelp);
    m_menus.MIHelp->addSeparator();
    m_menus.MIHelp->addAction(m_act.ActAbout);
}

void TQVEditorForm::rebuildWindowMenu()
{
    // Arrange All is not in this menu. The window items follow the MDI area's creation order, not
    // m_windows.
    m_menus.MIWindow->clear();
    m_menus.MIWindow->addActions(
        {m_act.WindowCascade1, m_act.WindowTileHorizontal1, m_act.WindowTileVertical1, m_act.WindowMinimizeAll1});
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    bool first = true;
    int number = 1;
    for (QMdiSubWindow *w : windows) {
        auto *child = qobject_cast<TMDIChild *>(w);
        // Closing windows are skipped, and the separator comes only before the first listed
        // window, so no separator is added when no window is open.
        if (!child || child->isClosing())
            continue;
        if (first) {
            m_menus.MIWindow->addSeparator();
            first = false;
        }
        // Numbered from 1 with an accelerator: two windows titled a.qvs and b.qvs give "&1 a.qvs"
        // and "&2 b.qvs". The check mark goes on ActiveChild, the front of m_windows.
        QAction *item = m_menus.MIWindow->addAction(QStringLiteral("&%1 %2").arg(number++).arg(child->windowTitle()));
        item->setCheckable(true);
        item->setChecked(child == ActiveChild());
        // The window may be gone by the time the item is chosen, so the captured pointer is used
        // only while m_windows still holds it.
        connect(item, &QAction::triggered, this, [this, child] {
            if (m_windows.contains(child))
                bringToFront(child);
        });
    }
}

void TQVEditorForm::createToolBar()
{
    // A fixed tool bar of icons only; the doubled separators make the wider gaps between the
    // groups.
    m_toolBar = addToolBar(QStringLiteral("ToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFixedHeight(30);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->addActions({m_act.ActFileNew, m_act.ActFileOpen, m_act.ActFileSave});
    m_toolBar->addSeparator();
    m_toolBar->addSeparator();
    m_toolBar->addActions({m_act.WindowCascade1, m_act.WindowTileHorizontal1, m_act.WindowTileVertical1});
    m_toolBar->addSeparator();
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_act.ActEditorSettings);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_act.ActRunScript);
    m_toolBar->addSeparator();
    m_toolBar->addActions({m_act.ActRizoviVedivev, m_act.ActInternet, m_act.ActScriptReference, m_act.ActFileExit});
}

void TQVEditorForm::createStatusBar()
{
    // Six sunken panels: the first four centred, the last two aligned left. UpdateStatusBar fills
    // panels 0 to 2.
    static constexpr std::array<int, 6> widths = {50, 20, 30, 38, 50, 50};
    QStatusBar *bar = statusBar();
    for (size_t i = 0; i < widths.size(); ++i) {
        auto *panel = new QLabel;
        panel->setFixedWidth(widths[i]);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setAlignment(i < 4 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        bar->addWidget(panel);
        m_statusPanels[i] = panel;
    }
}

// ---- Settings ----

EditorIniValues TQVEditorForm::iniValues() const
{
    // A snapshot of everything the settings file holds. LoadSettings passes it in as the values
    // for missing keys, and SaveSettings writes it. x(), y() and width(), height() pair the same
    // way as pos() and size() in LoadSettings, so a missing position reads back unchanged.
    EditorIniValues v;
    v.position = QRect(x(), y(), width(), height());
    v.initialDir = m_initialDir;
    v.lastOpenedFiles = m_lastOpenedFiles;
    v.lastUsedFiles = m_lastUsedFiles;
    v.settings = m_currentSettings;
    v.minimizeOnRun = m_minimizeOnRun;
    v.authorName = m_authorName;
    v.authorEMail = m_authorEMail;
    return v;
}

void TQVEditorForm::LoadSettings()
{
    // The frame's values stand for keys the file lacks; the lists are read whole.
    EditorIniValues v = iniValues();
    const platform::IniFile ini(m_iniFileName);
    // The values from the file overwrite v; any key the file lacks keeps the frame's own value
    // from iniValues().
    editorini::load(ini, v);
    // Missing keys read as the frame's own bounds, which stay the system's choice.
    if (v.position.topLeft() != pos())
        move(v.position.topLeft());
    if (v.position.size() != size())
        resize(v.position.size());
    m_initialDir = v.initialDir;
    m_lastOpenedFiles = v.lastOpenedFiles;
    m_lastUsedFiles = v.lastUsedFiles;
    m_currentSettings = v.settings;
    m_minimizeOnRun = v.minimizeOnRun;
    m_authorName = v.authorName;
    m_authorEMail = v.authorEMail;
}

bool TQVEditorForm::SaveSettings()
{
    // From now on, m_iniFileName points to qvse.ini, whichever file was chosen at start.
    m_iniFileName = m_appDir + QStringLiteral("qvse.ini");
    platform::IniFile ini(m_iniFileName);
    if (!editorini::save(ini, iniValues())) {
        // On failure, the error box shows the ini file's own unable-to-write text, and the
        // settings are not saved.
        widgets::dialogs().error(this, ini.unableToWriteText());
        return false;
    }
    return true;
}

// ---- Start-up ----

void TQVEditorForm::CreateDialogs()
{
    // All the dialogs have the frame as their parent, so they go when the frame goes.
    m_aboutBox = new TAboutBox(this);
    // The settings dialog edits each class's style through the style dialog it is given.
    m_styleDlg = new TStyleDlg(this);
    // The style dialog must exist before the settings dialog, which is given a reference to it.
    m_editorSettingsDlg = new TEditorSettingsDlg(*m_styleDlg, this);
    m_insertTemplateDlg = new TInsertTemplateDlg(this);
    m_sendScriptDlg = new TSendScriptDlg(this);
    m_descriptionDlg = new TDescriptionDlg(this);
}

void TQVEditorForm::CreateSearchDialog()
{
    // Made apart from the other dialogs. Windows ask for m_searchReplaceDlg through
    // childFrameParts' lambda at each use, so a window made before this call still gets the dialog
    // afterwards.
    m_searchReplaceDlg = new TSearchReplaceDlg(this);
}

void TQVEditorForm::ReopenLastOpenedFiles()
{
    // Walks the list from its end back to its start. Each OpenFile puts its window at the front,
    // so for [a, b, c] the order is c, b, a, and a ends up active. FormClose writes the list front
    // window first, so the front window comes back in front.
    for (qsizetype i = m_lastOpenedFiles.size() - 1; i >= 0; --i) {
        const QString path = m_lastOpenedFiles[i];
        if (!path.isEmpty())
            OpenFile(path, OpenIf::FileExists);
    }
}

void TQVEditorForm::OpenCommandLineFile(const QStringList &arguments)
{
    const QString path = openrequests::commandLinePath(arguments, m_appDir, QDir::currentPath());
    // An empty path means the command line named no file.
    if (!path.isEmpty())
        OpenFile(path, OpenIf::FileExists);
}

// ---- Windows ----

QList<TMDIChild *> TQVEditorForm::EditorWindows() const
{
    // m_windows' order, with the most recently active first, minus windows that have agreed to
    // close.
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
    // Windows are laid out in EditorWindows order, so the front window takes the top or the left.
    // Integer division leaves the remainder unused: a 500-pixel-high area with 3 windows gives
    // heights of 166 at 0, 166 and 332, and 2 pixels are left at the bottom.
    const QRect area = m_mdiArea->viewport()->rect();
    const int n = static_cast<int>(list.size());
    int at = 0;
    for (TMDIChild *child : list) {
        // A maximized or minimized window would not take the new geometry, so each window is made
        // normal first.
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
    // The active window is taken from the front of m_windows, which moveToFront keeps up to date,
    // not from the MDI area.
    for (TMDIChild *child : m_windows) {
        if (!child->isClosing())
            return child;
    }
    return nullptr;
}

void TQVEditorForm::moveToFront(TMDIChild *child)
{
    // Index 0 is already at the front and is left alone; a window that is not in the list yet is
    // put at the front.
    const qsizetype index = m_windows.indexOf(child);
    if (index > 0)
        m_windows.move(index, 0);
    else if (index < 0)
        m_windows.prepend(child);
}

void TQVEditorForm::bringToFront(TMDIChild *child)
{
    // The list is updated first, so that ActiveChild already names this window when
    // setActiveSubWindow fires subWindowActivated.
    moveToFront(child);
    child->show();
    m_mdiArea->setActiveSubWindow(child);
    showEditMenu(child->MIEdit());
    // The keyboard focus goes to the edit control, not to the subwindow frame.
    child->Memo()->setFocus();
}

void TQVEditorForm::showEditMenu(QMenu *menu)
{
    if (menu == m_shownEditMenu)
        return;
    QMenuBar *bar = menuBar();
    // The new menu goes in before the Script menu, which takes it to the Edit slot; only then is
    // the old menu's entry removed.
    bar->insertMenu(m_menus.MIScript->menuAction(), menu);
    if (m_shownEditMenu)
        bar->removeAction(m_shownEditMenu->menuAction());
    m_shownEditMenu = menu;
    // The owner is recorded so that childDestroyed can tell whether the menu being shown belonged
    // to the window that is going. It is nullptr for the frame's own Edit menu.
    m_shownEditMenuOwner = menu == m_menus.MIEdit ? nullptr : menu->parent();
}

void TQVEditorForm::subWindowActivated(QMdiSubWindow *window)
{
    auto *child = qobject_cast<TMDIChild *>(window);
    // Ignored: no subwindow, which happens when all of them are deactivated, and any window that
    // is unknown or already closing.
    if (!child || !m_windows.contains(child) || child->isClosing())
        return;
    moveToFront(child);
    showEditMenu(child->MIEdit());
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
    // Checked before the removal so that the owner comparison still sees the dying window.
    const bool wasShown = m_shownEditMenuOwner == object;
    m_windows.removeAt(index);
    if (wasShown) {
        // The window's menu went with it, and its entry left the menu bar.
        m_shownEditMenu = nullptr;
        m_shownEditMenuOwner = nullptr;
    }
    // The Edit slot falls back to the next window's menu, or to the frame's own menu when no
    // window is left.
    if (TMDIChild *next = ActiveChild())
        showEditMenu(next->MIEdit());
    else
        showEditMenu(m_menus.MIEdit);
}

int TQVEditorForm::IndexOfEditorID(int32_t id) const
{
    // The index is into EditorWindows(), most recent first, not into m_windows. IDs start at 0 and
    // grow by one per loaded window, and -1 means no open window has the ID.
    const QList<TMDIChild *> list = EditorWindows();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i]->EditorID() == id)
            return static_cast<int>(i);
    }
    return -1;
}

void TQVEditorForm::setDocumentActionsEnabled(bool on, bool withPrint)
{
    for (QAction *action : documentActions()) {
        // With withPrint false, Print keeps its state; OpenFile enables it only once a load has
        // succeeded.
        if (action != m_act.ActFilePrint || withPrint)
            action->setEnabled(on);
    }
    for (QAction *action : {m_act.ActFileClose, m_act.WindowCascade1, m_act.WindowTileHorizontal1,
                            m_act.WindowTileVertical1, m_act.WindowMinimizeAll1, m_act.WindowArrangeAll1})
        action->setEnabled(on);
}

TChildFrameParts TQVEditorForm::childFrameParts()
{
    TChildFrameParts parts;
    parts.appDir = m_appDir;
    // The frame's Close, Keyword Help and Insert Template actions, which the window shows in its
    // menus.
    parts.closeAction = m_act.ActFileClose;
    parts.keywordHelpAction = m_act.ActKeyWordHelp;
    parts.insertTemplateAction = m_act.ActInsertTemplate;
    // Only the frame's own actions count. The Edit actions taken off by editOnly are not among
    // them, so the edit control keeps Ctrl+Z, Ctrl+X, Ctrl+C and Ctrl+V. Actions without a key add
    // an empty sequence.
    for (const QAction *action : actions())
        parts.frameKeys << action->shortcut();
    // A single box shared by all windows, so that load errors show one at a time.
    parts.loadErrorBox = &m_loadErrorBox;
    parts.searchDialog = [this] { return m_searchReplaceDlg; };
    return parts;
}

bool TQVEditorForm::OpenFile(const QString &name, OpenIf when)
{
    // An empty name and the unnamed name never match an open window, so File New always makes a
    // new window. Other names are compared as exact strings with the window's folder plus file
    // name.
    if (!name.isEmpty() && name != TScriptDocument::kUnnamed) {
        for (TMDIChild *child : EditorWindows()) {
            if (child->filePath() == name) {
                bringToFront(child);
                return true;
            }
        }
    }
    // Opened once, before anything is shown: what decides is what is read.
    platform::RegularFile file;
    const platform::Result<> opened = file.open(name);
    // Readable gives up on any failed open, and FileExists only on a missing file or a folder. Any
    // other failure goes on, and LoadFile shows its error box.
    if (!opened) {
        const bool nothing = file.isMissing() || file.isFolder();
        if (when == OpenIf::Readable || (when == OpenIf::FileExists && nothing))
            return false;
    }
    // Enabled before the limit check and before the load; Print waits until the load has
    // succeeded.
    setDocumentActionsEnabled(true, false);
    if (EditorWindows().size() >= kMaxEditorWindows) {
        // At the window limit, the box is shown one at a time and the result is true, so the
        // caller treats the request as handled.
        m_limitBox.show([this] {
            widgets::dialogs().message(this, QStringLiteral("The maximal number of editor windows was reached."));
        });
        return true;
    }
    auto *child = new TMDIChild(childFrameParts());
    m_mdiArea->addSubWindow(child);
    m_windows.prepend(child);
    connect(child, &QObject::destroyed, this, &TQVEditorForm::childDestroyed);
    connect(child, &TMDIChild::statusChanged, this, &TQVEditorForm::UpdateStatusBar);
    connect(child, &TMDIChild::frontRequested, this, [this, child] { bringToFront(child); });
    connect(child, &TMDIChild::runRequested, this, &TQVEditorForm::ActRunScriptExecute);
    connect(child, &TMDIChild::saveFinished, this, &TQVEditorForm::StartRefreshTimer);
    child->showMaximized();
    // A closing window no longer counts for the document actions.
    connect(child, &TMDIChild::closing, this, &TQVEditorForm::UpdateActions);
    // The file already opened is handed over, so the file is opened only once.
    if (!child->LoadFile(name, file, opened)) {
        // A file that could not be read leaves no window behind.
        child->close();
        return false;
    }
    // The ID and the settings are given only after a successful load, so a failed load uses up no
    // ID.
    child->setEditorID(m_nextEditorID);
    child->ApplySettings(m_currentSettings);
    ++m_nextEditorID;
    bringToFront(child);
    UpdateStatusBar();
    m_act.ActFilePrint->setEnabled(true);
    return true;
}

void TQVEditorForm::AddLastUsedFile(const QString &path)
{
    // The list rules, such as order, duplicates and length, are in recentfiles::add.
    recentfiles::add(m_lastUsedFiles, path);
}

void TQVEditorForm::UpdateStatusBar()
{
    TMDIChild *child = ActiveChild();
    // With no window, the panels keep their last text.
    if (!child)
        return;
    widgets::MemoEx *memo = child->Memo();
    // Column and line, counted from 1: a caret at 0 and 4 shows "1: 5". Panel 1 is "*" while the
    // text is modified, and panel 2 shows INS or OVR.
    m_statusPanels[0]->setText(QStringLiteral("%1: %2").arg(memo->caretX() + 1).arg(memo->caretY() + 1));
    m_statusPanels[1]->setText(memo->isModifiedEx() ? QStringLiteral("*") : QString());
    m_statusPanels[2]->setText(memo->insertMode() ? QStringLiteral("INS") : QStringLiteral("OVR"));
}

void TQVEditorForm::UpdateActions()
{
    // Print is switched too, so closing the last window disables every document action.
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
    // The filter index is kept only on OK, but the folder becomes current on both OK and Cancel.
    if (result.accepted)
        m_openFilterIndex = result.filterIndex;
    // The dialog leaves the folder it showed as the current directory, on OK and on Cancel.
    if (!result.directory.isEmpty())
        QDir::setCurrent(result.directory);
    return result;
}

void TQVEditorForm::ActFileOpenExecute()
{
    m_openDialogDir = m_initialDir;
    const widgets::FileDialogResult result = RunOpenDialog(m_initialDir);
    if (!result.accepted || result.file.isEmpty())
        return;
    // Only a successful open adds the file to the recent list and moves m_initialDir to the file's
    // folder.
    if (!OpenFile(result.file))
        return;
    AddLastUsedFile(result.file);
    m_initialDir = platform::folderPart(result.file);
}

void TQVEditorForm::MIFileClick()
{
    // Disabled when the list is empty; the submenu is rebuilt from scratch on every show.
    m_menus.MIFileReopen->setEnabled(!m_lastUsedFiles.isEmpty());
    m_menus.MIFileReopen->clear();
    for (qsizetype i = 0; i < m_lastUsedFiles.size(); ++i) {
        // The tag is the file's index in m_lastUsedFiles at the time the menu was built.
        const int tag = static_cast<int>(i);
        QAction *item = m_menus.MIFileReopen->addAction(
            recentfiles::reopenCaption(tag, m_lastUsedFiles[i], m_initialDir));
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, tag] { MIFileReopenReopenClick(tag); });
    }
}

void TQVEditorForm::MIFileReopenReopenClick(int tag)
{
    // The list may have changed since the menu was built, so an index outside it does nothing.
    if (tag < 0 || tag >= m_lastUsedFiles.size())
        return;
    const QString path = m_lastUsedFiles[tag];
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
    // Only a SaveAs that returns true adds the new path to the recent list; Save does not.
    if (child && child->SaveAs())
        AddLastUsedFile(child->filePath());
}

void TQVEditorForm::ActFileCloseAllExecute()
{
    const QList<TMDIChild *> list = EditorWindows();
    // Goes from the back of the list to the front, so the least recently active window is asked
    // first and the active one last.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        TMDIChild *child = list[i];
        // A prompt from an earlier close may already have removed or closed this window.
        if (!m_windows.contains(child) || child->isClosing())
            continue;
        // The loop stops only at a refused close whose save failed; a refusal without a failed
        // save lets it go on to the next window.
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
    // The frame's close() runs closeEvent, which asks every window first.
    close();
}

void TQVEditorForm::WMDropFiles(const QStringList &paths)
{
    // droppedScripts decides which dropped paths are opened.
    for (const QString &path : openrequests::droppedScripts(paths))
        OpenFile(path);
}

void TQVEditorForm::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag that carries URLs is accepted here; paths that are not local files are dropped
    // silently in dropEvent.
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
    // Each window is asked front first, through its close prompt; the first refusal ends the loop
    // and keeps the frame open. No window is closed here.
    const QList<TMDIChild *> list = EditorWindows();
    for (TMDIChild *child : list) {
        // A window may already be gone by the time its turn comes.
        if (m_windows.contains(child) && !child->FormCloseQuery())
            return false;
    }
    return true;
}

void TQVEditorForm::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the frame and every window open.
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
    // The paths of named windows are kept, front window first, and ReopenLastOpenedFiles opens
    // them back to front. Unnamed windows are not kept.
    m_lastOpenedFiles.clear();
    for (TMDIChild *child : EditorWindows()) {
        if (!child->isUnnamed())
            m_lastOpenedFiles << child->filePath();
    }
    // A settings file that cannot be written has been reported; the exit goes on, so a
    // read-only program folder never keeps the user from quitting.
    SaveSettings();
    // Stopping the timer keeps a pending refresh from firing after the frame has closed.
    m_refreshTimer->stop();
}
