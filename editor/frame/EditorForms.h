#pragma once

#include "editor/settings/EditorSettings.h"
#include "widgets/Dialogs.h"
#include "widgets/ProgramStarter.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPlainTextEdit;
class QTimer;
class QToolBar;
class ScriptHelp;
struct EditorIniValues;
class TAboutBox;
class TDescriptionDlg;
class TEditorSettingsDlg;
class TInsertTemplateDlg;
class TStyleDlg;
class TSearchReplaceDlg;
class TSendScriptDlg;
class TMDIChild;
struct TChildFrameParts;

namespace platform {
class WindowEndpoint;
}

// The frame's actions, in the order of the action list.
struct TEditorFormActions {
    QAction *ActFileNew = nullptr;
    QAction *ActFileOpen = nullptr;
    QAction *ActFileClose = nullptr;
    QAction *ActFileSave = nullptr;
    QAction *ActFileSaveAs = nullptr;
    QAction *ActFilePrint = nullptr;
    QAction *ActFileExit = nullptr;
    QAction *ActRunScript2 = nullptr;
    QAction *ActEditUndo = nullptr;
    QAction *ActEditCut = nullptr;
    QAction *ActEditCopy = nullptr;
    QAction *ActEditPaste = nullptr;
    QAction *WindowCascade1 = nullptr;
    QAction *WindowTileHorizontal1 = nullptr;
    QAction *WindowTileVertical1 = nullptr;
    QAction *WindowMinimizeAll1 = nullptr;
    QAction *WindowArrangeAll1 = nullptr;
    QAction *ActRunScript = nullptr;
    QAction *ActTerminateScript = nullptr;
    QAction *ActFileCloseAll = nullptr;
    QAction *ActScriptDescription = nullptr;
    QAction *ActScriptReference = nullptr;
    QAction *ActAbout = nullptr;
    QAction *ActScriptReferenceIndex = nullptr;
    QAction *ActKeyWordHelp = nullptr;
    QAction *ActEditorSettings = nullptr;
    QAction *ActInsertFromFile = nullptr;
    QAction *ActInsertTemplate = nullptr;
    QAction *ActSendMail = nullptr;
    QAction *ActInternet = nullptr;
    QAction *ActRizoviVedivev = nullptr;
};

// The menus of the frame's menu bar, and the Reopen submenu.
struct TEditorFormMenus {
    QMenu *MIFile = nullptr;
    QMenu *MIFileReopen = nullptr;
    QMenu *MIEdit = nullptr;
    QMenu *MIScript = nullptr;
    QMenu *MIWindow = nullptr;
    QMenu *MIHelp = nullptr;
};

// The editor's frame window: menus, tool bar, status bar, message pane and the editor
// windows. Tests build it with a program folder of their own.
class TQVEditorForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMaxEditorWindows = 16;

    explicit TQVEditorForm(const QString &appDir, QWidget *parent = nullptr);
    ~TQVEditorForm() override;

    // The frame's own fields, as the settings file and the commands leave them.
    const QString &InitialDir() const { return m_initialDir; }
    const QString &IniFileName() const { return m_iniFileName; }
    const QString &AppDir() const { return m_appDir; }
    const QString &AuthorName() const { return m_authorName; }
    const QString &AuthorEMail() const { return m_authorEMail; }
    const QStringList &LastOpenedFiles() const { return m_lastOpenedFiles; }
    const QStringList &LastUsedFiles() const { return m_lastUsedFiles; }
    int32_t NextEditorID() const { return m_nextEditorID; }
    bool MinimizeOnRun() const { return m_minimizeOnRun; }
    const TEditorSettings &CurrentSettings() const { return m_currentSettings; }

    const TEditorFormActions &ActionList() const { return m_act; }
    const TEditorFormMenus &Menus() const { return m_menus; }
    QToolBar *ToolBar() const { return m_toolBar; }
    const std::array<QLabel *, 6> &StatusPanels() const { return m_statusPanels; }
    QPlainTextEdit *MsgListBox() const { return m_msgListBox; }
    // The starters of the explorer and of the main program.
    const widgets::ProgramStarter &LMDSCStarter() const { return m_lmdscStarter; }
    const widgets::ProgramStarter &LMDQVStarter() const { return m_lmdqvStarter; }
    // The delay of the explorer's refresh notice.
    QTimer *RefreshTimer() const { return m_refreshTimer; }

    // The twelve actions that need an editor window.
    QList<QAction *> documentActions() const;

    // Start-up steps after the frame.
    void CreateDialogs();
    void ReopenLastOpenedFiles();
    void OpenCommandLineFile(const QStringList &arguments);
    void CreateSearchDialog();

    // Documents. What OpenFile does when name gives nothing to load:
    enum class OpenIf {
        Always,     // no such file: a new unnamed window; one that cannot be read: its error box
        FileExists, // no such file: nothing; one that cannot be read: its error box
        Readable,   // one that cannot be read: nothing either
    };
    // False when name was not opened: it could not be read, or it named nothing that `when`
    // asks to exist.
    bool OpenFile(const QString &name, OpenIf when = OpenIf::Always);

    // The editor windows, most recently active first; closing windows left out.
    QList<TMDIChild *> EditorWindows() const;
    TMDIChild *ActiveChild() const;

signals:
    // The frame has closed at the end of a completed shut-down; the program ends.
    void frameClosed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void FormDestroy();
    void createActions();
    void createFileActions();
    void createEditActions();
    void createWindowActions();
    void createScriptAndHelpActions();
    void setActionIcons();
    template <class Handler>
    QAction *addFrameAction(const QString &caption, const QKeySequence &shortcut, const QString &hint, bool enabled,
                            Handler handler);
    QAction *editOnly(QAction *action);
    void createMenus();
    void createToolBar();
    void createStatusBar();
    // What a new editor window takes from the frame.
    TChildFrameParts childFrameParts();
    void subWindowActivated(QMdiSubWindow *window);
    void childDestroyed(QObject *child);
    void moveToFront(TMDIChild *child);
    void bringToFront(TMDIChild *child);
    void showEditMenu(QMenu *menu);
    void rebuildWindowMenu();
    // The windows one above the other (Qt::Vertical) or side by side, filling the area.
    void TileWindows(Qt::Orientation orientation);
    int IndexOfEditorID(int32_t id) const;
    void setDocumentActionsEnabled(bool on, bool withPrint);
    void AddLastUsedFile(const QString &path);
    void UpdateStatusBar();
    void UpdateActions();
    // What the settings file holds, as the frame has it now.
    EditorIniValues iniValues() const;
    void LoadSettings();
    bool SaveSettings();
    // The Open dialog of scripts in the folder, keeping its filter for the next one.
    widgets::FileDialogResult RunOpenDialog(const QString &directory);
    void messageReceived(unsigned msg, qint32 wParam, qint32 lParam);
    bool closeAllForExit();
    ScriptHelp &help();

    // Handlers.
    void ActFileNewExecute();
    void ActFileOpenExecute();
    void ActFileSaveExecute();
    void ActFileSaveAsExecute();
    void ActFileCloseAllExecute();
    void ActFilePrintExecute();
    void ActFileExitExecute();
    void MIFileClick();
    void MIFileReopenReopenClick(int tag);
    void WMDropFiles(const QStringList &paths);
    void ActRunScriptExecute();
    void ActRunScript2Execute();
    int NextTempFileNumber() const;
    QString TempFileName(int n) const;
    void ActTerminateScriptExecute();
    void WMQVErrorMsg(qint32 wParam, qint32 lParam);
    void HandleErrorMessage(const QList<QByteArray> &lines);
    void WMQVLoadFile(qint32 wParam, qint32 lParam);
    void StartRefreshTimer();
    void RefreshTimerTimer();
    void ActScriptDescriptionExecute();
    void ActScriptReferenceExecute();
    void ActScriptReferenceIndexExecute();
    void ActKeyWordHelpExecute();
    void ShowKeywordHelp(const QString &keyword);
    void ActAboutExecute();
    void ActInternetExecute();
    void ActRizoviVedivevExecute();
    void ActEditorSettingsExecute();
    void ActInsertFromFileExecute();
    void ActInsertTemplateExecute();
    void ActSendMailExecute();

    // Fields, in their declared order.
    QString m_initialDir;
    QString m_iniFileName;
    QString m_appDir;
    QString m_tempDir;
    QString m_templatesDir;
    QString m_authorName;
    QString m_authorEMail;
    QStringList m_lastOpenedFiles;
    QStringList m_lastUsedFiles;
    int32_t m_nextEditorID = 0;
    bool m_minimizeOnRun = false;
    TEditorSettings m_currentSettings;
    // The window-limit message and the error box of a file that cannot be loaded, each shown
    // one at a time: a request handled in the box's event loop shows no second one.
    widgets::OneBoxAtATime m_limitBox;
    widgets::OneBoxAtATime m_loadErrorBox;

    // Components.
    QMdiArea *m_mdiArea = nullptr;
    TEditorFormMenus m_menus;
    QToolBar *m_toolBar = nullptr;
    std::array<QLabel *, 6> m_statusPanels{};
    QPlainTextEdit *m_msgListBox = nullptr;
    QTimer *m_refreshTimer = nullptr;
    widgets::ProgramStarter m_lmdscStarter;
    widgets::ProgramStarter m_lmdqvStarter;
    platform::WindowEndpoint *m_endpoint = nullptr;
    TAboutBox *m_aboutBox = nullptr;
    TSendScriptDlg *m_sendScriptDlg = nullptr;
    TStyleDlg *m_styleDlg = nullptr;
    TEditorSettingsDlg *m_editorSettingsDlg = nullptr;
    TInsertTemplateDlg *m_insertTemplateDlg = nullptr;
    TDescriptionDlg *m_descriptionDlg = nullptr;
    TSearchReplaceDlg *m_searchReplaceDlg = nullptr;
    std::unique_ptr<ScriptHelp> m_help;
    TEditorFormActions m_act;

    QList<TMDIChild *> m_windows; // by activation, most recent first
    QMenu *m_shownEditMenu = nullptr;
    QObject *m_shownEditMenuOwner = nullptr; // the editor window whose Edit menu is shown
    int m_openFilterIndex = 0;
    QString m_openDialogDir; // the folder Open last gave the open dialog
    // The message pane's text as the reports gave it, each line followed by CR LF; the
    // pane's own plain text turns a no-break space into a blank.
    QString m_paneText;
};
