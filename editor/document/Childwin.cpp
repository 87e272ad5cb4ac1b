#include "editor/document/Childwin.h"

#include "common/DescriptionDlgs.h"
#include "common/DescriptionHeader.h"
#include "editor/colouring/SyntaxHighlighter.h"
#include "editor/completion/CompletionList.h"
#include "editor/document/InsertText.h"
#include "editor/document/ScriptFile.h"
#include "editor/frame/EditorForms.h"
#include "editor/help/WordAtCaret.h"
#include "editor/printing/ScriptPrinting.h"
#include "editor/printing/ZDLinePrinter.h"
#include "editor/search/ChildSearchText.h"
#include "editor/search/ScriptSearch.h"
#include "platform/AppDir.h"
#include "platform/Cp1252.h"
#include "platform/RegularFile.h"
#include "platform/WinColor.h"
#include "widgets/Actions.h"
#include "widgets/Dialogs.h"
#include "widgets/memo/MemoEx.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>

TMDIChild::TMDIChild(TQVEditorForm *frame, const QString &appDir, QWidget *parent)
    : QMdiSubWindow(parent)
    , m_frame(frame)
    , m_document(appDir)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Shown as the window's system menu, also in the menu bar while the window is maximised.
    setWindowIcon(style()->standardIcon(QStyle::SP_FileIcon));
    Memo = new widgets::MemoEx(this);
    setWidget(Memo);
    m_searchText = std::make_unique<ChildSearchText>(*Memo);
    ZDLinePrinter = std::make_unique<TZDLinePrinter>();
    scriptprinting::SetUpLinePrinter(*ZDLinePrinter);
    Memo->setCompletionEntries(completion::identifiers());
    createActions();
    createMenus();
    // The command keys of the window and of the frame belong to their actions; Scintilla
    // would take some of them for itself (Ctrl+U lower-cases, Ctrl+T swaps lines).
    QList<QKeySequence> keys;
    for (const QList<QAction *> &list : {actions(), frame->actions()}) {
        for (const QAction *action : list)
            keys << action->shortcut();
    }
    Memo->releaseKeys(keys);
    InstallHighlighter();
    connect(Memo, &widgets::MemoEx::changeStatus, this, &TMDIChild::MemoChangeStatus);
    connect(Memo, &widgets::MemoEx::selectionChangedEx, this, &TMDIChild::MemoSelectionChange);
    // An edit ends what the loaded file said about an empty text.
    connect(Memo, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int type, const char *, int, int, int, int, int, int, int) {
                if (type & (QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE))
                    m_document.textEdited();
            });
    Memo->installEventFilter(this);
    FormCreate();
}

TMDIChild::~TMDIChild() = default;

void TMDIChild::createActions()
{
    // Save, Print and Run reach the window through the frame's actions of the same keys,
    // which act on the active window; registering the keys twice would make them ambiguous.
    ActFileSave = widgets::makeAction(this, QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S),
                                      QStringLiteral("Save|Save current file"));
    ActFilePrint = widgets::makeAction(this, QStringLiteral("&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P),
                                       QStringLiteral("Print|Print current file"));
    ActRunScript = widgets::makeAction(this, QStringLiteral("Run script"), QKeySequence(Qt::Key_F9));
    connect(ActFileSave, &QAction::triggered, this, [this] { Save(); });
    connect(ActFilePrint, &QAction::triggered, this, &TMDIChild::ActFilePrintExecute);
    connect(ActRunScript, &QAction::triggered, this, [this] { m_frame->ActRunScriptExecute(); });

    ActEditUndo = widgets::makeAction(this, QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                                      QStringLiteral("Undo|Undo last operation"));
    ActEditCut = widgets::makeAction(this, QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X),
                                     QStringLiteral("Cut|Cuts the selection and puts it on the Clipboard"));
    ActEditCopy = widgets::makeAction(this, QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                                      QStringLiteral("Copy|Copies the selection and puts it on the Clipboard"));
    ActEditPaste = widgets::makeAction(this, QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
                                       QStringLiteral("Paste|Inserts Clipboard contents"));
    ActEditSelectAll = widgets::makeAction(this, QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A));
    ActEditFind = widgets::makeAction(this, QStringLiteral("&Find..."), QKeySequence(Qt::CTRL | Qt::Key_F),
                                      QStringLiteral("Find|Find text in current file"));
    ActEditFindAgain = widgets::makeAction(this, QStringLiteral("F&ind Again"), QKeySequence(Qt::Key_F3));
    ActEditReplace = widgets::makeAction(this, QStringLiteral("&Replace..."), QKeySequence(Qt::CTRL | Qt::Key_R),
                                         QStringLiteral("Replace|Replace text in current file"));
    ActEditIndent = widgets::makeAction(this, QStringLiteral("&Indent Block"), QKeySequence(Qt::CTRL | Qt::Key_I));
    ActEditUnIndent = widgets::makeAction(this, QStringLiteral("&Unindent Block"), QKeySequence(Qt::CTRL | Qt::Key_U));
    ActSetBookmark = widgets::makeAction(this, QStringLiteral("Set &Bookmark"), QKeySequence(Qt::CTRL | Qt::Key_B),
                                         QStringLiteral("set bookmark"));
    ActGotoBookmatk = widgets::makeAction(this, QStringLiteral("&Go to Bookmark"), QKeySequence(Qt::CTRL | Qt::Key_G));

    connect(ActEditUndo, &QAction::triggered, Memo, &widgets::MemoEx::undoEx);
    connect(ActEditCut, &QAction::triggered, Memo, &widgets::MemoEx::cutEx);
    connect(ActEditCopy, &QAction::triggered, Memo, &widgets::MemoEx::copyEx);
    connect(ActEditPaste, &QAction::triggered, Memo, &widgets::MemoEx::pasteEx);
    connect(ActEditSelectAll, &QAction::triggered, Memo, &widgets::MemoEx::selectAllEx);
    connect(ActEditFind, &QAction::triggered, this, &TMDIChild::ActEditFindExecute);
    connect(ActEditFindAgain, &QAction::triggered, this, &TMDIChild::ActEditFindAgainExecute);
    connect(ActEditReplace, &QAction::triggered, this, &TMDIChild::ActEditReplaceExecute);
    connect(ActEditIndent, &QAction::triggered, Memo, &widgets::MemoEx::blockIndent);
    connect(ActEditUnIndent, &QAction::triggered, Memo, &widgets::MemoEx::blockUnindent);
    connect(ActSetBookmark, &QAction::triggered, Memo, &widgets::MemoEx::setOrClearBookmark);
    connect(ActGotoBookmatk, &QAction::triggered, Memo, &widgets::MemoEx::gotoBookmark);

    for (QAction *a :
         {ActEditUndo, ActEditCut, ActEditCopy, ActEditPaste, ActEditSelectAll, ActEditFind, ActEditFindAgain,
          ActEditReplace, ActEditIndent, ActEditUnIndent, ActSetBookmark, ActGotoBookmatk}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
}

void TMDIChild::createMenus()
{
    MIEdit = new QMenu(QStringLiteral("&Edit"), this);
    MIEdit->addAction(ActEditUndo);
    MIEdit->addSeparator();
    MIEdit->addActions({ActEditCut, ActEditCopy, ActEditPaste, ActEditSelectAll});
    MIEdit->addSeparator();
    MIEdit->addAction(m_frame->ActInsertTemplate);
    MIEdit->addSeparator();
    MIEdit->addActions({ActEditFind, ActEditFindAgain, ActEditReplace});
    MIEdit->addSeparator();
    MIEdit->addActions({ActEditIndent, ActEditUnIndent});

    EditPopupMenu = new QMenu(this);
    EditPopupMenu->addAction(m_frame->ActFileClose);
    EditPopupMenu->addSeparator();
    EditPopupMenu->addAction(m_frame->ActKeyWordHelp);
    EditPopupMenu->addSeparator();
    EditPopupMenu->addAction(ActEditUndo);
    EditPopupMenu->addSeparator();
    EditPopupMenu->addActions({ActEditCut, ActEditCopy, ActEditPaste, ActEditSelectAll});
    EditPopupMenu->addSeparator();
    EditPopupMenu->addAction(m_frame->ActInsertTemplate);
    EditPopupMenu->addSeparator();
    EditPopupMenu->addActions({ActEditIndent, ActEditUnIndent});
    EditPopupMenu->addSeparator();
    EditPopupMenu->addActions({ActEditFind, ActEditFindAgain, ActEditReplace});
    EditPopupMenu->addSeparator();
    EditPopupMenu->addActions({ActSetBookmark, ActGotoBookmatk});
    Memo->setPopupMenu(EditPopupMenu);
}

void TMDIChild::InstallHighlighter()
{
    Memo->setGetLineAttr(
        [this](QByteArrayView line, int index, widgets::TLineAttr *attrs) { MemoGetLineAttr(line, index, attrs); });
}

void TMDIChild::MemoGetLineAttr(QByteArrayView line, int, widgets::TLineAttr *attrs) const
{
    ::MemoGetLineAttr(line, Styles, attrs);
}

void TMDIChild::FormCreate()
{
    m_document.setUnnamed();
    setWindowTitle(FileName());
    Memo->setCompletionEnabled(true);
    Styles = TSyntaxStyles(); // a new window's colouring: numbers bold, unlike the settings
    ActEditUndo->setEnabled(false);
    ActEditCut->setEnabled(false);
    ActEditCopy->setEnabled(false);
}

bool TMDIChild::LoadFile(const QString &path)
{
    platform::RegularFile file(path);
    return LoadFile(path, file);
}

bool TMDIChild::LoadFile(const QString &path, platform::RegularFile &file)
{
    bool ok = true;
    if (TScriptDocument::namesFile(path, file)) {
        QString error;
        Memo->beginTextLoad(file.size());
        ok = m_document.load(
            file, path, [this](QByteArrayView piece) { Memo->appendLoadedText(piece); }, error);
        Memo->endTextLoad();
        if (!ok) {
            Memo->clearText();
            m_frame->LoadErrorBox.show([this, &error] { widgets::dialogs().error(this, error); });
        }
    } else {
        m_document.setUnnamed();
        Memo->clearText();
    }
    setWindowTitle(FileName());
    Memo->clearUndoHistory();
    Memo->setCaret(0, 0);
    Memo->setModifiedEx(false);
    Memo->setFocus();
    m_frame->UpdateStatusBar();
    return ok;
}

QByteArray TMDIChild::scriptBytes() const
{
    return m_document.fileBytes(Memo->textView());
}

bool TMDIChild::writeTo(const QString &path)
{
    QString error;
    if (!m_document.write(path, Memo->textView(), error)) {
        widgets::dialogs().error(this, error);
        return false;
    }
    return true;
}

bool TMDIChild::Save()
{
    bool result = false;
    if (!isUnnamed()) {
        result = writeTo(filePath());
        if (result)
            Memo->setModifiedEx(false);
    } else {
        result = SaveAs();
    }
    // A write error ends the command where it happened.
    if (saveFailed())
        return false;
    m_frame->UpdateStatusBar();
    m_frame->StartRefreshTimer();
    return result;
}

bool TMDIChild::SaveAs()
{
    m_document.forgetFailedSave();
    m_frame->bringToFront(this);
    widgets::FileDialogRequest request;
    request.directory = FileDir();
    request.fileName = FileName();
    request.filters = scriptfile::kDialogFilters;
    request.defaultSuffix = QStringLiteral("qvs");
    request.confirmOverwrite = true;
    const widgets::FileDialogResult answer = widgets::dialogs().saveFile(this, request);
    if (!answer.accepted || answer.file.isEmpty())
        return false;
    // The window takes the new name before writing: after a failed write the next Save
    // tries the new file again and never the one the user chose to keep. The caption keeps
    // the old name until the file is written.
    m_document.setPath(answer.file);
    if (!writeTo(answer.file))
        return false;
    Memo->setModifiedEx(false);
    setWindowTitle(FileName());
    m_frame->UpdateStatusBar();
    return true;
}

void TMDIChild::GotoLine(int line)
{
    // 0 or less is the first line; line - 1 would overflow for the lowest value.
    Memo->setCaret(0, line > 0 ? line - 1 : 0);
    Memo->ensureCursorVisible();
}

void TMDIChild::ApplySettings(TEditorSettings settings)
{
    Memo->setTextAppearance(settings.FontSize, platform::fromWinColor(settings.FontColor),
                            platform::fromWinColor(settings.Color));
    Memo->setCompletionEnabled(settings.AutoCompletion);
    Memo->setAutoIndentEx(settings.AutoIndent);
    Memo->setBackspaceUnindentsEx(settings.BackspaceUnindents);
    Memo->setSimpleBeginLine(settings.SimpleBeginLine);
    Styles = TSyntaxStyles::fromSettings(settings);
    Memo->recolourAll();
}

bool TMDIChild::FormCloseQuery()
{
    m_document.forgetFailedSave();
    if (!Memo->isModifiedEx())
        return true;
    m_frame->bringToFront(this);
    const QString text = QStringLiteral("Script file '") + FileName()
                       + QStringLiteral("' was changed.\n\rSave it now?");
    switch (widgets::dialogs().confirm(this, text)) {
    case widgets::Answer::Cancel: return false;
    case widgets::Answer::No: return true;
    case widgets::Answer::Yes: return Save();
    }
    return false;
}

void TMDIChild::closeEvent(QCloseEvent *event)
{
    if (!m_closing && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    // FormClose: the window is counted as closing while the frame updates its actions.
    m_closing = true;
    if (OnEditorClose)
        OnEditorClose(this);
    QMdiSubWindow::closeEvent(event);
}

bool TMDIChild::eventFilter(QObject *watched, QEvent *event)
{
    // Delete or Backspace on the one empty line of a loaded file removes that line, though
    // the control's text, empty before and after, does not change.
    if (watched == Memo && event->type() == QEvent::KeyPress && m_document.emptyLine()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && Memo->textView().isEmpty()) {
            m_document.textEdited();
            Memo->setModifiedEx(true);
        }
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

void TMDIChild::FormActivate()
{
    m_frame->UpdateStatusBar();
}

void TMDIChild::MemoChangeStatus()
{
    ActEditUndo->setEnabled(Memo->canUndo());
    m_frame->UpdateStatusBar();
}

void TMDIChild::MemoSelectionChange()
{
    const bool selected = Memo->selLength() > 0;
    ActEditCut->setEnabled(selected);
    ActEditCopy->setEnabled(selected);
}

void TMDIChild::EditDescription()
{
    TDescriptionDlg *dialog = m_frame->DescriptionDlg;
    if (!dialog)
        return;
    // Copies: the text may change while the dialog is up.
    const QString firstLine = Memo->lineString(0);
    const bool empty = Memo->textView().isEmpty();
    dialog->SetDescription(header::descriptionOf(firstLine));
    if (widgets::dialogs().exec(*dialog) != QDialog::Accepted)
        return;
    const QString line = header::headerLine(header::trimmed(dialog->Description));
    // Only the first line changes: a header is replaced, or the new line goes in front.
    const QByteArray bytes = platform::cp1252::fromUnicode(line);
    if (header::isHeaderLine(firstLine))
        Memo->replaceRange(0, Memo->lineEndPos(0), bytes);
    else
        Memo->replaceRange(0, 0, empty ? bytes : bytes + "\r\n");
    Memo->setModifiedEx(true);
}

void TMDIChild::PrintScript()
{
    // The lines as the file holds them: an empty text is no line at all, unless it is the
    // one empty line its file held.
    QList<QByteArray> lines;
    if (!Memo->textView().isEmpty() || m_document.emptyLine()) {
        for (int i = 0; i < Memo->lineCountEx(); ++i)
            lines << Memo->lineBytes(i);
    }
    scriptprinting::PrintScript(this, *ZDLinePrinter, FileName(), lines);
}

void TMDIChild::ActFilePrintExecute()
{
    PrintScript();
}

void TMDIChild::InsertFile(const QString &path)
{
    const InsertionRead read = readInsertionText(path);
    if (!read.ok) {
        widgets::dialogs().error(this, read.error);
        return;
    }
    Memo->insertBytes(read.text);
}

QString TMDIChild::GetWordAtCaret() const
{
    return wordAtCaret(Memo->lineString(Memo->caretY()), Memo->caretX());
}

void TMDIChild::ActEditFindExecute()
{
    if (TSearchReplaceDlg *dialog = m_frame->SearchReplaceDlg)
        ScriptSearch(*m_searchText, *dialog, this).ActEditFindExecute();
}

void TMDIChild::ActEditFindAgainExecute()
{
    if (TSearchReplaceDlg *dialog = m_frame->SearchReplaceDlg)
        ScriptSearch(*m_searchText, *dialog, this).ActEditFindAgainExecute();
}

void TMDIChild::ActEditReplaceExecute()
{
    if (TSearchReplaceDlg *dialog = m_frame->SearchReplaceDlg)
        ScriptSearch(*m_searchText, *dialog, this).ActEditReplaceExecute();
}
