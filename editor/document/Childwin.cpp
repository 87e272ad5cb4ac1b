/*
 * Runs one script in an MDI subwindow with a MemoEx editor. The constructor builds the editor, the
 * search helper, the line printer, the actions and the menus, in that order. It then hands the
 * command keys to the actions, installs the highlighter and connects the editor's signals, and it
 * ends with FormCreate, which sets the state of a new unnamed window. m_document keeps the file
 * path, whether the loaded file held one empty line, and whether a save failed. Loading streams
 * file pieces into the editor, and saving writes the editor's bytes through m_document. The frame
 * learns of changes through statusChanged, saveFinished, closing and frontRequested. Colouring
 * reads m_styles, which only FormCreate and ApplySettings set.
 */
#include "editor/document/Childwin.h"

#include "common/DescriptionDlgs.h"
#include "common/DescriptionHeader.h"
#include "editor/colouring/SyntaxHighlighter.h"
#include "editor/completion/CompletionList.h"
#include "editor/document/InsertText.h"
#include "editor/document/ScriptFile.h"
#include "editor/help/WordAtCaret.h"
#include "editor/printing/ScriptPrinting.h"
#include "editor/printing/ZDLinePrinter.h"
#include "editor/search/ChildSearchText.h"
#include "editor/search/ScriptSearch.h"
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

TMDIChild::TMDIChild(TChildFrameParts frame, QWidget *parent)
    : QMdiSubWindow(parent)
    , m_document(frame.appDir)
    , m_loadErrorBox(frame.loadErrorBox)
    , m_searchDialog(std::move(frame.searchDialog))
{
    // Qt deletes the window once a close is accepted, so ignoring the event in closeEvent is the
    // only way the window stays alive.
    setAttribute(Qt::WA_DeleteOnClose);
    // Shown as the window's system menu, also in the menu bar while the window is maximised.
    setWindowIcon(style()->standardIcon(QStyle::SP_FileIcon));
    // The editor is created first because the search helper, the completion list, the actions and
    // the menus below all refer to it.
    m_memo = new widgets::MemoEx(this);
    setWidget(m_memo);
    // The search helper holds the editor by reference, so it can only be built after m_memo
    // exists.
    m_searchText = std::make_unique<ChildSearchText>(*m_memo);
    m_linePrinter = std::make_unique<TZDLinePrinter>();
    // The printer is set up once here, and every later PrintScript call reuses it.
    scriptprinting::SetUpLinePrinter(*m_linePrinter);
    m_memo->setCompletionEntries(completion::identifiers());
    // createActions must run before createMenus, which adds the actions, and before the key loop
    // below, which reads their shortcuts.
    createActions();
    createMenus(frame);
    // The command keys of the window and of the frame belong to their actions; Scintilla
    // would take some of them for itself (Ctrl+U lower-cases, Ctrl+T swaps lines).
    QList<QKeySequence> keys;
    for (const QAction *action : actions())
        keys << action->shortcut();
    keys << frame.frameKeys;
    m_memo->releaseKeys(keys);
    // From here on, every line the editor draws goes through the highlighter, which uses m_styles.
    InstallHighlighter();
    connect(m_memo, &widgets::MemoEx::changeStatus, this, &TMDIChild::MemoChangeStatus);
    connect(m_memo, &widgets::MemoEx::selectionChangedEx, this, &TMDIChild::MemoSelectionChange);
    // An edit ends what the loaded file said about an empty text.
    connect(m_memo, &widgets::MemoEx::textAboutToChange, this, [this] { m_document.textEdited(); });
    // Needed for the empty-line case in eventFilter, which sees the editor's key presses before
    // the editor handles them.
    m_memo->installEventFilter(this);
    // FormCreate runs last, so its defaults for the caption, the styles and the disabled actions
    // override anything set during construction.
    FormCreate();
}

TMDIChild::~TMDIChild() = default;

void TMDIChild::createActions()
{
    TMDIChildActions &a = m_actions;
    // Save, Print and Run reach the window through the frame's actions of the same keys,
    // which act on the active window; registering the keys twice would make them ambiguous.
    a.ActFileSave = widgets::makeAction(this, QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S),
                                        QStringLiteral("Save|Save current file"));
    a.ActFilePrint = widgets::makeAction(this, QStringLiteral("&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P),
                                         QStringLiteral("Print|Print current file"));
    // Run has no status tip and only emits runRequested; the frame decides what running means.
    a.ActRunScript = widgets::makeAction(this, QStringLiteral("Run script"), QKeySequence(Qt::Key_F9));
    // Save's bool result is dropped, because a triggered action has no caller that could use it.
    connect(a.ActFileSave, &QAction::triggered, this, [this] { Save(); });
    connect(a.ActFilePrint, &QAction::triggered, this, &TMDIChild::ActFilePrintExecute);
    connect(a.ActRunScript, &QAction::triggered, this, &TMDIChild::runRequested);

    a.ActEditUndo = widgets::makeAction(this, QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                                        QStringLiteral("Undo|Undo last operation"));
    a.ActEditCut = widgets::makeAction(this, QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X),
                                       QStringLiteral("Cut|Cuts the selection and puts it on the Clipboard"));
    a.ActEditCopy = widgets::makeAction(this, QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                                        QStringLiteral("Copy|Copies the selection and puts it on the Clipboard"));
    a.ActEditPaste = widgets::makeAction(this, QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
                                         QStringLiteral("Paste|Inserts Clipboard contents"));
    a.ActEditSelectAll = widgets::makeAction(this, QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A));
    a.ActEditFind = widgets::makeAction(this, QStringLiteral("&Find..."), QKeySequence(Qt::CTRL | Qt::Key_F),
                                        QStringLiteral("Find|Find text in current file"));
    a.ActEditFindAgain = widgets::makeAction(this, QStringLiteral("F&ind Again"), QKeySequence(Qt::Key_F3));
    a.ActEditReplace = widgets::makeAction(this, QStringLiteral("&Replace..."), QKeySequence(Qt::CTRL | Qt::Key_R),
                                           QStringLiteral("Replace|Replace text in current file"));
    a.ActEditIndent = widgets::makeAction(this, QStringLiteral("&Indent Block"), QKeySequence(Qt::CTRL | Qt::Key_I));
    a.ActEditUnIndent = widgets::makeAction(this, QStringLiteral("&Unindent Block"),
                                            QKeySequence(Qt::CTRL | Qt::Key_U));
    a.ActSetBookmark = widgets::makeAction(this, QStringLiteral("Set &Bookmark"), QKeySequence(Qt::CTRL | Qt::Key_B),
                                           QStringLiteral("set bookmark"));
    a.ActGotoBookmatk = widgets::makeAction(this, QStringLiteral("&Go to Bookmark"),
                                            QKeySequence(Qt::CTRL | Qt::Key_G));

    connect(a.ActEditUndo, &QAction::triggered, m_memo, &widgets::MemoEx::undoEx);
    connect(a.ActEditCut, &QAction::triggered, m_memo, &widgets::MemoEx::cutEx);
    connect(a.ActEditCopy, &QAction::triggered, m_memo, &widgets::MemoEx::copyEx);
    connect(a.ActEditPaste, &QAction::triggered, m_memo, &widgets::MemoEx::pasteEx);
    connect(a.ActEditSelectAll, &QAction::triggered, m_memo, &widgets::MemoEx::selectAllEx);
    connect(a.ActEditFind, &QAction::triggered, this, &TMDIChild::ActEditFindExecute);
    connect(a.ActEditFindAgain, &QAction::triggered, this, &TMDIChild::ActEditFindAgainExecute);
    connect(a.ActEditReplace, &QAction::triggered, this, &TMDIChild::ActEditReplaceExecute);
    connect(a.ActEditIndent, &QAction::triggered, m_memo, &widgets::MemoEx::blockIndent);
    connect(a.ActEditUnIndent, &QAction::triggered, m_memo, &widgets::MemoEx::blockUnindent);
    connect(a.ActSetBookmark, &QAction::triggered, m_memo, &widgets::MemoEx::setOrClearBookmark);
    connect(a.ActGotoBookmatk, &QAction::triggered, m_memo, &widgets::MemoEx::gotoBookmark);

    for (QAction *action : {a.ActEditUndo, a.ActEditCut, a.ActEditCopy, a.ActEditPaste, a.ActEditSelectAll,
                            a.ActEditFind, a.ActEditFindAgain, a.ActEditReplace, a.ActEditIndent, a.ActEditUnIndent,
                            a.ActSetBookmark, a.ActGotoBookmatk}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
}

// The Edit menu and the popup share the same action objects, so enabling Undo, Cut or Copy updates
// both menus at once.
void TMDIChild::createMenus(const TChildFrameParts &frame)
{
    m_miEdit = new QMenu(QStringLiteral("&Edit"), this);
    m_miEdit->addAction(m_actions.ActEditUndo);
    m_miEdit->addSeparator();
    m_miEdit->addActions(
        {m_actions.ActEditCut, m_actions.ActEditCopy, m_actions.ActEditPaste, m_actions.ActEditSelectAll});
    m_miEdit->addSeparator();
    m_miEdit->addAction(frame.insertTemplateAction);
    m_miEdit->addSeparator();
    m_miEdit->addActions({m_actions.ActEditFind, m_actions.ActEditFindAgain, m_actions.ActEditReplace});
    m_miEdit->addSeparator();
    m_miEdit->addActions({m_actions.ActEditIndent, m_actions.ActEditUnIndent});

    m_editPopupMenu = new QMenu(this);
    m_editPopupMenu->addAction(frame.closeAction);
    m_editPopupMenu->addSeparator();
    m_editPopupMenu->addAction(frame.keywordHelpAction);
    m_editPopupMenu->addSeparator();
    m_editPopupMenu->addAction(m_actions.ActEditUndo);
    m_editPopupMenu->addSeparator();
    m_editPopupMenu->addActions(
        {m_actions.ActEditCut, m_actions.ActEditCopy, m_actions.ActEditPaste, m_actions.ActEditSelectAll});
    m_editPopupMenu->addSeparator();
    m_editPopupMenu->addAction(frame.insertTemplateAction);
    m_editPopupMenu->addSeparator();
    m_editPopupMenu->addActions({m_actions.ActEditIndent, m_actions.ActEditUnIndent});
    m_editPopupMenu->addSeparator();
    m_editPopupMenu->addActions({m_actions.ActEditFind, m_actions.ActEditFindAgain, m_actions.ActEditReplace});
    m_editPopupMenu->addSeparator();
    m_editPopupMenu->addActions({m_actions.ActSetBookmark, m_actions.ActGotoBookmatk});
    m_memo->setPopupMenu(m_editPopupMenu);
}

void TMDIChild::InstallHighlighter()
{
    // The line index the editor passes is not used; a line's colouring depends only on its bytes
    // and m_styles.
    m_memo->setGetLineAttr(
        [this](QByteArrayView line, int index, widgets::TLineAttr *attrs) { MemoGetLineAttr(line, index, attrs); });
}

void TMDIChild::MemoGetLineAttr(QByteArrayView line, int, widgets::TLineAttr *attrs) const
{
    ::MemoGetLineAttr(line, m_styles, attrs);
}

void TMDIChild::FormCreate()
{
    // The document becomes unnamed before the caption is set, so the caption shows the unnamed
    // name.
    m_document.setUnnamed();
    setWindowTitle(FileName());
    m_memo->setCompletionEnabled(true);
    m_styles = TSyntaxStyles(); // a new window's colouring: numbers bold, unlike the settings
    // Undo, Cut and Copy start disabled. MemoChangeStatus and MemoSelectionChange enable them
    // later.
    m_actions.ActEditUndo->setEnabled(false);
    m_actions.ActEditCut->setEnabled(false);
    m_actions.ActEditCopy->setEnabled(false);
}

bool TMDIChild::LoadFile(const QString &path)
{
    // The open result is passed along rather than checked here, so the overload and the document's
    // load decide how an open failure is reported.
    platform::RegularFile file;
    const platform::Result<> opened = file.open(path);
    return LoadFile(path, file, opened);
}

bool TMDIChild::LoadFile(const QString &path, platform::RegularFile &file, const platform::Result<> &opened)
{
    bool ok = true;
    // When the path does not name a file to load, the window becomes a new unnamed empty window,
    // and the call still returns true.
    if (TScriptDocument::namesFile(path, file)) {
        // beginTextLoad gets the file size before any piece arrives. endTextLoad runs even when
        // the read fails, before the text is cleared.
        m_memo->beginTextLoad(file.size());
        const platform::Result<> read = m_document.load(
            file, opened, path, [this](QByteArrayView piece) { m_memo->appendLoadedText(piece); });
        m_memo->endTextLoad();
        ok = read.has_value();
        if (!ok) {
            // After a failed read no partial text is kept; the window shows an empty text, and the
            // error box shows the message.
            m_memo->clearText();
            m_loadErrorBox->show([this, &read] { widgets::dialogs().error(this, read.error()); });
        }
    } else {
        m_document.setUnnamed();
        m_memo->clearText();
    }
    setWindowTitle(FileName());
    // Clearing the undo history and the modified flag on both paths keeps the load from counting
    // as an edit that could be undone.
    m_memo->clearUndoHistory();
    m_memo->setCaret(0, 0);
    m_memo->setModifiedEx(false);
    m_memo->setFocus();
    emit statusChanged();
    return ok;
}

QByteArray TMDIChild::scriptBytes() const
{
    // The document turns the editor's text into the bytes the file would hold.
    return m_document.fileBytes(m_memo->textView());
}

bool TMDIChild::writeTo(const QString &path)
{
    // A failed write shows the error and returns false, and the modified flag is left for the
    // caller to handle.
    if (const platform::Result<> written = m_document.write(path, m_memo->textView()); !written) {
        widgets::dialogs().error(this, written.error());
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
            m_memo->setModifiedEx(false);
    } else {
        result = SaveAs();
    }
    // A write error ends the command where it happened.
    if (saveFailed())
        return false;
    // A cancelled Save As still reaches these emits, with result false, unless saveFailed reports
    // a failed write.
    emit statusChanged();
    emit saveFinished();
    return result;
}

bool TMDIChild::SaveAs()
{
    // Clears an earlier failure, so Save's check after this call only reflects this attempt.
    m_document.forgetFailedSave();
    emit frontRequested();
    widgets::FileDialogRequest request;
    request.directory = FileDir();
    request.fileName = FileName();
    request.filters = scriptfile::kDialogFilters;
    request.defaultSuffix = QStringLiteral("qvs");
    request.confirmOverwrite = true;
    const widgets::FileDialogResult answer = widgets::dialogs().saveFile(this, request);
    // When the dialog is cancelled or returns no file, the path, the caption and the modified flag
    // stay as they were.
    if (!answer.accepted || answer.file.isEmpty())
        return false;
    // The window takes the new name before writing: after a failed write the next Save
    // tries the new file again and never the one the user chose to keep. The caption keeps
    // the old name until the file is written.
    m_document.setPath(answer.file);
    if (!writeTo(answer.file))
        return false;
    m_memo->setModifiedEx(false);
    setWindowTitle(FileName());
    emit statusChanged();
    return true;
}

// The line number is 1-based: GotoLine(5) puts the caret at column 0 of row index 4.
void TMDIChild::GotoLine(int line)
{
    // 0 or less is the first line; line - 1 would overflow for the lowest value.
    m_memo->setCaret(0, line > 0 ? line - 1 : 0);
    m_memo->ensureCursorVisible();
}

void TMDIChild::ApplySettings(TEditorSettings settings)
{
    // The settings hold Windows colour integers, which fromWinColor converts for the control.
    m_memo->setTextAppearance(settings.FontSize, platform::fromWinColor(settings.FontColor),
                              platform::fromWinColor(settings.Color));
    m_memo->setCompletionEnabled(settings.AutoCompletion);
    m_memo->setAutoIndentEx(settings.AutoIndent);
    m_memo->setBackspaceUnindentsEx(settings.BackspaceUnindents);
    m_memo->setSimpleBeginLine(settings.SimpleBeginLine);
    m_styles = TSyntaxStyles::fromSettings(settings);
    // Existing lines were coloured with the old styles; without recolourAll they would keep them
    // until they happen to be redrawn.
    m_memo->recolourAll();
}

bool TMDIChild::FormCloseQuery()
{
    m_document.forgetFailedSave();
    // An unmodified window closes without a question.
    if (!m_memo->isModifiedEx())
        return true;
    emit frontRequested();
    const QString text = QStringLiteral("Script file '") + FileName()
                       + QStringLiteral("' was changed.\n\rSave it now?");
    switch (widgets::dialogs().confirm(this, text)) {
    case widgets::Answer::Cancel: return false;
    case widgets::Answer::No: return true;
    // Yes closes the window only when Save succeeds; a failed or cancelled save keeps it open.
    case widgets::Answer::Yes: return Save();
    }
    // Reached only for an answer outside the three cases, and it keeps the window open.
    return false;
}

void TMDIChild::closeEvent(QCloseEvent *event)
{
    // Once a close has been accepted, m_closing skips the question, so a repeated close event is
    // not asked again.
    if (!m_closing && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    // FormClose: the window is counted as closing while the frame updates its actions.
    m_closing = true;
    emit closing();
    QMdiSubWindow::closeEvent(event);
}

bool TMDIChild::eventFilter(QObject *watched, QEvent *event)
{
    // Delete or Backspace on the one empty line of a loaded file removes that line, though
    // the control's text, empty before and after, does not change.
    if (watched == m_memo && event->type() == QEvent::KeyPress && m_document.emptyLine()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && m_memo->textView().isEmpty()) {
            m_document.textEdited();
            m_memo->setModifiedEx(true);
        }
    }
    // The key event is never consumed, so the editor still handles Delete and Backspace itself.
    return QMdiSubWindow::eventFilter(watched, event);
}

void TMDIChild::FormActivate()
{
    emit statusChanged();
}

void TMDIChild::MemoChangeStatus()
{
    // Undo follows the editor's own undo state on every status change.
    m_actions.ActEditUndo->setEnabled(m_memo->canUndo());
    emit statusChanged();
}

void TMDIChild::MemoSelectionChange()
{
    // Cut and Copy are enabled only while a selection of at least one character exists.
    const bool selected = m_memo->selLength() > 0;
    m_actions.ActEditCut->setEnabled(selected);
    m_actions.ActEditCopy->setEnabled(selected);
}

void TMDIChild::EditDescription(TDescriptionDlg &dialog)
{
    // Copies: the text may change while the dialog is up.
    const QString firstLine = m_memo->lineString(0);
    const bool empty = m_memo->textView().isEmpty();
    dialog.SetDescription(header::descriptionOf(firstLine));
    if (widgets::dialogs().exec(dialog) != QDialog::Accepted)
        return;
    const QString line = header::headerLine(header::trimmed(dialog.Description));
    // Only the first line changes: a header is replaced, or the new line goes in front.
    const QByteArray bytes = platform::cp1252::fromUnicode(line);
    if (header::isHeaderLine(firstLine))
        m_memo->replaceRange(0, m_memo->lineEndPos(0), bytes);
    else
        m_memo->replaceRange(0, 0, empty ? bytes : bytes + "\r\n");
    m_memo->setModifiedEx(true);
}

void TMDIChild::PrintScript()
{
    // The lines as the file holds them: an empty text is no line at all, unless it is the
    // one empty line its file held.
    QList<QByteArray> lines;
    if (!m_memo->textView().isEmpty() || m_document.emptyLine()) {
        // One entry per editor line, read as bytes so the printer gets the file's characters
        // unchanged.
        for (int i = 0; i < m_memo->lineCountEx(); ++i)
            lines << m_memo->lineBytes(i);
    }
    scriptprinting::PrintScript(this, *m_linePrinter, FileName(), lines);
}

void TMDIChild::ActFilePrintExecute()
{
    PrintScript();
}

void TMDIChild::InsertFile(const QString &path)
{
    const platform::Result<QByteArray> read = readInsertionText(path);
    // On a read error nothing is inserted and the editor text stays unchanged.
    if (!read) {
        widgets::dialogs().error(this, read.error());
        return;
    }
    m_memo->insertBytes(*read);
}

QString TMDIChild::GetWordAtCaret() const
{
    // The word is taken from the caret's line using the caret column.
    return wordAtCaret(m_memo->lineString(m_memo->caretY()), m_memo->caretX());
}

void TMDIChild::ActEditFindExecute()
{
    // m_searchDialog may give null, and then the command does nothing. ScriptSearch is a temporary
    // built per command, so any state between searches lives in the dialog and m_searchText.
    if (TSearchReplaceDlg *dialog = m_searchDialog())
        ScriptSearch(*m_searchText, *dialog, this).ActEditFindExecute();
}

void TMDIChild::ActEditFindAgainExecute()
{
    if (TSearchReplaceDlg *dialog = m_searchDialog())
        ScriptSearch(*m_searchText, *dialog, this).ActEditFindAgainExecute();
}

void TMDIChild::ActEditReplaceExecute()
{
    if (TSearchReplaceDlg *dialog = m_searchDialog())
        ScriptSearch(*m_searchText, *dialog, this).ActEditReplaceExecute();
}
