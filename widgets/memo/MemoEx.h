#pragma once

#include "widgets/memo/LineAttrs.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QFont>
#include <QKeySequence>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

class MemoExProbe;
class QListWidget;
class QMenu;
class QMimeData;
class QsciScintilla;

namespace widgets {

class MemoExLexer;
class MemoExView;

// The multi-line edit control of the editor windows. It holds a QsciScintilla view, its
// focus proxy, which shows the text and gets the focus, the mouse and the drops; owners
// use the control's own API only. Every key press comes to the control, whether it was sent
// there or to the view, so that event filters on the control see it. Scintilla runs in
// 8-bit mode with CR LF line ends; the text is handed over as bytes, so that a position
// counts CR LF as two. Positions, lines and columns are counted from 0.
//
// Scintilla reads and draws 8-bit text as Latin-1; the control converts at its edges with
// the Windows-1252 table instead: typed, composed, pasted and dropped text, the clipboard,
// and the characters 0x80 to 0x9F that it draws. A text holding a character that the table
// lacks is refused whole where it would enter: nothing is inserted or removed, and the
// control beeps.
//
// Behaviours that differ from Scintilla's own: no redo; every TAB that enters the text
// (typing, paste, drop, insertion) becomes four blanks; Home follows SimpleBeginLine;
// Backspace unindents to a word start of a line above; one modified flag (isModifiedEx),
// set by every change of the text and cleared only by setModifiedEx(false); the
// completion list inserts the name of an entry, never its shown text.
class MemoEx : public QWidget {
    Q_OBJECT
public:
    explicit MemoEx(QWidget *parent = nullptr);
    ~MemoEx() override;

    // The control whose view has the keyboard focus, or none.
    static MemoEx *focused();

    // Text as bytes (Windows-1252), lines separated by CR LF. Setting it replaces the whole
    // text and leaves nothing to undo.
    QByteArray textBytes() const;
    // The text where the control keeps it, without a copy; valid until the text changes.
    QByteArrayView textView() const;
    void setTextBytes(const QByteArray &bytes);
    void clearText();
    // The text replaced piece by piece, as a file is read, without undo history: begin with
    // the size expected, append each piece (TABs already turned into blanks), then end.
    void beginTextLoad(qsizetype expectedSize);
    void appendLoadedText(QByteArrayView bytes);
    void endTextLoad();

    // Lines without their line ends.
    int lineCountEx() const;
    QByteArray lineBytes(int line) const;
    QString lineString(int line) const;
    // Position of a line's first byte, of its end (before the line end), line of a position.
    int lineStart(int line) const;
    int lineEndPos(int line) const;
    int lineOf(int position) const;
    QByteArray rangeBytes(int start, int length) const;

    // Lines in view: the first one shown, and how many whole lines the view holds.
    int firstVisibleLine() const;
    void setFirstVisibleLine(int line);
    int linesOnScreen() const;
    // Scrolls the caret into view.
    void ensureCursorVisible();
    // Where the text is drawn; it gets the mouse and the drops.
    QWidget *viewport() const;
    // The top left of the cell of the character at a position, in viewport coordinates.
    QPoint pointFromPosition(int position) const;
    // Height of a line and width of plain text, in pixels.
    int lineHeight() const;
    int textWidth(const QByteArray &bytes) const;

    // Caret: column and line.
    int caretX() const;
    int caretY() const;
    void setCaret(int column, int line);
    int caretPosition() const;

    // Selection as a start position and a length in bytes.
    int selStart() const;
    int selLength() const;
    void setSelStart(int position); // caret there, selection cleared, scrolled into view
    void setSelLength(int length);  // that many bytes from selStart selected, caret at the end
    QByteArray selectedBytes() const;
    QString selectedString() const;
    // One undo step: the selection is replaced and the new text becomes the selection.
    void replaceSelection(const QByteArray &bytes);
    // While the view is held (holds nest), setting the selection and replacing it do not
    // scroll, so a long run of them costs no layout; the last release scrolls the caret
    // into view.
    void holdView();
    void releaseView();
    bool isViewHeld() const { return m_viewHeld > 0; }
    // Replaces the selection (removal and insertion are undone one at a time), TABs and
    // line ends converted; the caret goes behind the inserted text.
    void insertBytes(const QByteArray &bytes);
    // One undo step: the bytes from start to end replaced by bytes as they are (no TAB or
    // line end conversion); the selection moves with the text around it.
    void replaceRange(int start, int end, const QByteArray &bytes);

    // The changes between the two are undone as one step; pairs nest.
    void beginUndoAction();
    void endUndoAction();

    bool isModifiedEx() const { return m_modified; }
    void setModifiedEx(bool modified);
    void clearUndoHistory();
    bool canUndo() const;
    void undoEx();

    void cutEx();
    void copyEx();
    void pasteEx();
    void selectAllEx();

    bool insertMode() const;
    void setInsertMode(bool insert);

    void blockIndent();
    void blockUnindent();
    void setOrClearBookmark();
    void gotoBookmark();
    bool hasBookmark() const { return m_bookmarkLine >= 0; }

    void setAutoIndentEx(bool on) { m_autoIndent = on; }
    bool autoIndentEx() const { return m_autoIndent; }
    // The control's own backspace unindent (Scintilla's is kept off).
    void setBackspaceUnindentsEx(bool on) { m_backspaceUnindents = on; }
    bool backspaceUnindentsEx() const { return m_backspaceUnindents; }
    void setSimpleBeginLine(bool on);
    bool simpleBeginLine() const { return m_simpleBeginLine; }

    // The per-line attribute callback through which the text is coloured.
    void setGetLineAttr(widgets::GetLineAttrFn handler);
    // Every line's colouring is marked stale and asked for again when shown.
    void recolourAll();
    // The attributes the character at a position is drawn with: plain on a line not
    // coloured yet.
    TLineAttr attrAt(int position) const;
    // The attributes of text that nothing colours.
    TLineAttr plainAttr() const;

    // Font size in points, text and background colours of plain text.
    void setTextAppearance(int pointSize, const QColor &fore, const QColor &back);
    // The font of plain text, at the size set (zoom left out).
    QFont textFont() const;
    QColor textColor() const { return m_fore; }
    QColor backgroundColor() const { return m_back; }
    int fontPointSize() const { return m_pointSize; }

    // Completion list: each entry "name=shown text".
    void setCompletionEntries(const QStringList &entries);
    void setCompletionEnabled(bool on) { m_completionEnabled = on; }
    bool completionEnabled() const { return m_completionEnabled; }
    void showCompletion();
    bool completionActive() const;

    // Scintilla's own bindings of these keys go, so that the owner's actions get them.
    void releaseKeys(const QList<QKeySequence> &keys);

    // The pop-up menu of the control, shown on a right click.
    void setPopupMenu(QMenu *menu) { m_popup = menu; }

    // The view's answers, the text around the caret in characters.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // Caret moved, text changed or insert mode toggled.
    void changeStatus();
    void selectionChangedEx();
    // Text is about to be inserted or removed. The text must not be changed from here.
    void textAboutToChange();

protected:
    // Key presses and composed text sent to the control are the view's.
    bool event(QEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    friend class MemoExView;
    // Tests only: Scintilla's own commands and the lexer's record, which no owner needs.
    friend class ::MemoExProbe;
    QsciScintilla &scintilla() const;
    MemoExLexer &lexer() const { return *m_lexer; }

    // The view's events that the control has rules for.
    void viewKeyPress(QKeyEvent *event);
    void viewMouseRelease(QMouseEvent *event);
    void viewContextMenu(QContextMenuEvent *event);
    void viewDragEnter(QDragEnterEvent *event);
    void viewDragMove(QDragMoveEvent *event);
    void viewDrop(QDropEvent *event);
    void viewInputMethod(QInputMethodEvent *event);
    QVariant viewInputMethodQuery(Qt::InputMethodQuery query) const;
    void viewPaint(QPaintEvent *event);
    bool canInsertFromMimeData(const QMimeData *source) const;
    QByteArray fromMimeData(const QMimeData *source, bool &rectangular) const;
    QMimeData *toMimeData(const QByteArray &text, bool rectangular) const;

    void setUpView();
    bool typeText(const QString &text);
    void paintTableCharacters(const QRect &area);
    void updateLineRoom();
    void onModified(int position, int modificationType, const char *text, int length);
    void onCompletionSelected(const char *text, int position);
    // Scintilla's target set to start..end and replaced by bytes.
    void replaceTarget(int start, int end, const QByteArray &bytes);
    void onUpdateUi(int updated);
    void handleKey(QKeyEvent *event);
    int wordStartAtCaret() const;
    QByteArray wordBeforeCaret() const;
    QListWidget *completionListWidget() const;
    void selectCompletionEntry(const QByteArray &wordBytes);
    void reportStatus();
    void expandEnteredTabs();
    bool backspaceUnindent();
    void autoIndentNewLine();
    void indentLines(bool indent);
    void select(int anchor, int caret);

    bool m_modified = false;
    bool m_autoIndent = true;
    bool m_backspaceUnindents = false;
    bool m_simpleBeginLine = false;
    bool m_completionEnabled = true;
    int m_viewHeld = 0;
    int m_bookmarkLine = -1;
    int m_bookmarkColumn = 0;
    int m_pointSize = 9;
    QColor m_fore = Qt::black;
    QColor m_back = Qt::white;
    QColor m_selFore;
    QColor m_selBack;
    QByteArray m_completionList; // shown texts, separated by '\n'
    QStringList m_completionNames;
    QList<QByteArray> m_completionShown;
    QMenu *m_popup = nullptr;
    MemoExView *m_view = nullptr;
    MemoExLexer *m_lexer = nullptr;
    bool m_dragging = false; // inside Scintilla's handling of a drag's enter or move
    bool m_tabFixQueued = false;
    int m_tabStart = -1; // range of inserted text that held a TAB
    int m_tabEnd = -1;
};

} // namespace widgets
