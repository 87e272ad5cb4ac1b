#pragma once

#include "editor/colouring/SyntaxHighlighter.h"
#include "editor/document/ScriptDocument.h"
#include "editor/settings/EditorSettings.h"
#include "widgets/memo/LineAttrs.h"

#include <QByteArrayView>

#include <QByteArray>
#include <QMdiSubWindow>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace widgets {
class MemoEx;
}
class QAction;
class QMenu;
class TQVEditorForm;
class ChildSearchText;
class TZDLinePrinter;

namespace platform {
class RegularFile;
}

// An editor window: one script in the edit control Memo, inside the frame.
class TMDIChild : public QMdiSubWindow {
    Q_OBJECT
public:
    TMDIChild(TQVEditorForm *frame, const QString &appDir, QWidget *parent = nullptr);
    ~TMDIChild() override;

    // The script's file: its name without folder, and its folder with the trailing separator.
    const QString &FileName() const { return m_document.FileName(); }
    const QString &FileDir() const { return m_document.FileDir(); }
    std::function<void(TMDIChild *)> OnEditorClose;
    int32_t EditorID = 0;
    // Highlight and the style and colour of each class, as the highlighter reads them.
    TSyntaxStyles Styles;

    widgets::MemoEx *Memo = nullptr;
    QMenu *MIEdit = nullptr;
    QMenu *EditPopupMenu = nullptr;
    std::unique_ptr<TZDLinePrinter> ZDLinePrinter;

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

    // False when the file exists but could not be read (the error box has been shown);
    // the window then stays unnamed and empty.
    bool LoadFile(const QString &path);
    // The same with the file at path as the caller has opened it.
    bool LoadFile(const QString &path, platform::RegularFile &file);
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

    bool isUnnamed() const { return m_document.isUnnamed(); }
    QString filePath() const { return m_document.filePath(); }
    // The bytes a save writes.
    QByteArray scriptBytes() const;

    void EditDescription();
    void PrintScript();
    void InsertFile(const QString &path);
    QString GetWordAtCaret() const;

    void ActEditFindExecute();
    void ActEditFindAgainExecute();
    void ActEditReplaceExecute();
    void ActFilePrintExecute();

    void FormActivate();
    // The highlighter's per-line handler over the window's style fields.
    void MemoGetLineAttr(QByteArrayView line, int index, widgets::TLineAttr *attrs) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void createActions();
    void createMenus();
    void MemoChangeStatus();
    void MemoSelectionChange();
    bool writeTo(const QString &path);
    void InstallHighlighter();

    TQVEditorForm *m_frame;
    TScriptDocument m_document;
    bool m_closing = false;
    std::unique_ptr<ChildSearchText> m_searchText;
};
