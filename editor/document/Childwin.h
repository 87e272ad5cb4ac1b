#pragma once

#include "editor/colouring/SyntaxHighlighter.h"
#include "editor/document/ScriptDocument.h"
#include "editor/settings/EditorSettings.h"
#include "platform/Result.h"
#include "widgets/memo/LineAttrs.h"

#include <QByteArrayView>

#include <QByteArray>
#include <QKeySequence>
#include <QList>
#include <QMdiSubWindow>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace widgets {
class MemoEx;
class OneBoxAtATime;
} // namespace widgets
class QAction;
class QMenu;
class ChildSearchText;
class TDescriptionDlg;
class TSearchReplaceDlg;
class TZDLinePrinter;

namespace platform {
class RegularFile;
}

// What an editor window takes from the frame that holds it, handed in when the frame makes it.
struct TChildFrameParts {
    QString appDir; // the program folder, an unnamed script's folder
    // The frame's actions that the window's menus show.
    QAction *closeAction = nullptr;
    QAction *keywordHelpAction = nullptr;
    QAction *insertTemplateAction = nullptr;
    // The frame's command keys, which the edit control leaves to their actions.
    QList<QKeySequence> frameKeys;
    // Shows the error box of a file that cannot be loaded, one at a time for all windows.
    widgets::OneBoxAtATime *loadErrorBox = nullptr;
    // Asked for at each use: the dialog is made after the windows that start-up reopens.
    std::function<TSearchReplaceDlg *()> searchDialog;
};

// The window's actions, in the order of its action list.
struct TMDIChildActions {
    QAction *ActFileSave = nullptr;
    QAction *ActFilePrint = nullptr;
    QAction *ActEditUndo = nullptr;
    QAction *ActEditCut = nullptr;
    QAction *ActEditCopy = nullptr;
    QAction *ActEditPaste = nullptr;
    QAction *ActEditSelectAll = nullptr;
    QAction *ActEditFind = nullptr;
    QAction *ActEditFindAgain = nullptr;
    QAction *ActEditReplace = nullptr;
    QAction *ActRunScript = nullptr;
    QAction *ActEditIndent = nullptr;
    QAction *ActEditUnIndent = nullptr;
    QAction *ActSetBookmark = nullptr;
    QAction *ActGotoBookmatk = nullptr;
};

// An editor window: one script in the edit control Memo, inside the frame. It tells the
// frame what happened through its signals.
class TMDIChild : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit TMDIChild(TChildFrameParts frame, QWidget *parent = nullptr);
    ~TMDIChild() override;

    // The script's file: its name without folder, and its folder with the trailing separator.
    const QString &FileName() const { return m_document.FileName(); }
    const QString &FileDir() const { return m_document.FileDir(); }
    bool isUnnamed() const { return m_document.isUnnamed(); }
    QString filePath() const { return m_document.filePath(); }
    // Given by the frame once, right after LoadFile.
    int32_t EditorID() const { return m_editorID; }
    void setEditorID(int32_t id) { m_editorID = id; }
    // Highlight and the style and colour of each class, as the highlighter reads them.
    const TSyntaxStyles &Styles() const { return m_styles; }

    widgets::MemoEx *Memo() const { return m_memo; }
    QMenu *MIEdit() const { return m_miEdit; }
    QMenu *EditPopupMenu() const { return m_editPopupMenu; }
    const TMDIChildActions &ActionList() const { return m_actions; }

    // False when the file exists but could not be read (the error box has been shown);
    // the window then stays unnamed and empty.
    bool LoadFile(const QString &path);
    // The same with the file at path as the caller has opened it, and what the open gave.
    bool LoadFile(const QString &path, platform::RegularFile &file, const platform::Result<> &opened);
    bool Save();
    bool SaveAs();
    void GotoLine(int line);
    void ApplySettings(TEditorSettings settings);

    // The close prompt; true when the window may close.
    bool FormCloseQuery();
    // True when the last Save or SaveAs ended with a write error.
    bool saveFailed() const { return m_document.saveFailed(); }
    // True once the window has agreed to close and is being closed.
    bool isClosing() const { return m_closing; }

    // The bytes a save writes.
    QByteArray scriptBytes() const;

    void EditDescription(TDescriptionDlg &dialog);
    void PrintScript();
    void InsertFile(const QString &path);
    QString GetWordAtCaret() const;

    // The frame has made this window the active one.
    void FormActivate();

signals:
    // The caret, the text, the modified flag or the insert mode may have changed.
    void statusChanged();
    // The window is to be the active one, before it shows its save dialog or close prompt.
    void frontRequested();
    // Run script (F9) in the window.
    void runRequested();
    // Save has ended other than by a write error, whether it wrote or its dialog was
    // cancelled: the explorer's refresh notice is due.
    void saveFinished();
    // The window has agreed to close and is going; it still counts among the frame's windows
    // while this is handled.
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void createActions();
    void createMenus(const TChildFrameParts &frame);
    void MemoChangeStatus();
    void MemoSelectionChange();
    bool writeTo(const QString &path);
    void InstallHighlighter();
    // The highlighter's per-line handler over the window's style fields.
    void MemoGetLineAttr(QByteArrayView line, int index, widgets::TLineAttr *attrs) const;
    void ActEditFindExecute();
    void ActEditFindAgainExecute();
    void ActEditReplaceExecute();
    void ActFilePrintExecute();

    TScriptDocument m_document;
    int32_t m_editorID = 0;
    TSyntaxStyles m_styles;
    widgets::MemoEx *m_memo = nullptr;
    QMenu *m_miEdit = nullptr;
    QMenu *m_editPopupMenu = nullptr;
    TMDIChildActions m_actions;
    std::unique_ptr<TZDLinePrinter> m_linePrinter;
    widgets::OneBoxAtATime *m_loadErrorBox;
    std::function<TSearchReplaceDlg *()> m_searchDialog;
    bool m_closing = false;
    std::unique_ptr<ChildSearchText> m_searchText;
};
