// Text entering the edit control: keys, composed text, pastes and drops, through the Windows-1252 table.
#include "widgets/memo/MemoEx.h"

#include "platform/Cp1252.h"
#include "widgets/Beep.h"
#include "widgets/memo/EditingRules.h"
#include "widgets/memo/MemoExView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace widgets {

using Sci = QsciScintillaBase;

namespace {

// A key's text that begins with a printable character, one outside the basic plane too.
bool startsPrintable(const QString &text)
{
    if (text.isEmpty())
        return false;
    if (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::isPrint(QChar::surrogateToUcs4(text[0], text[1]));
    return text[0].isPrint();
}

} // namespace

bool MemoEx::backspaceUnindent()
{
    const int line = caretY();
    const int column = caretX();
    const std::optional<int> unindented = editrules::backspaceUnindentColumn(
        lineBytes(line), column, line, [this](int above) { return lineBytes(above); });
    if (!unindented)
        return false;
    const int target = *unindented;
    const int start = lineStart(line);
    m_view->SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(start + target),
                          static_cast<long>(column - target));
    return true;
}

void MemoEx::autoIndentNewLine()
{
    const int line = caretY();
    if (line == 0)
        return;
    const int blanks = editrules::leadingBlanks(lineBytes(line - 1));
    if (blanks == 0)
        return;
    // The text moved down with the caret keeps its own leading blanks out of the count.
    const int restBlanks = editrules::leadingBlanks(lineBytes(line));
    if (restBlanks > 0 && caretX() == 0)
        m_view->SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(lineStart(line)),
                              static_cast<long>(restBlanks));
    const QByteArray indent(blanks, ' ');
    const int pos = caretPosition();
    m_view->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(pos), indent.constData());
    m_view->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(pos + blanks));
}

void MemoEx::viewKeyPress(QKeyEvent *event)
{
    handleKey(event);
    expandEnteredTabs();
    reportStatus();
}

void MemoEx::handleKey(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;

    if (key == Qt::Key_Space && mods == Qt::ControlModifier) {
        showCompletion();
        event->accept();
        return;
    }
    // Scintilla inserts a key's printable text as Latin-1, which has no euro sign or dash.
    if (const QString text = event->text(); startsPrintable(text) && !platform::cp1252::sameInLatin1(text)) {
        typeText(text);
        event->accept();
        return;
    }
    if (completionActive()) {
        // Tab is a typed character like any other: it accepts the entry, then goes in.
        if (key == Qt::Key_Tab && mods == Qt::NoModifier)
            m_view->SendScintilla(Sci::SCI_AUTOCCOMPLETE);
        const QByteArray word = wordBeforeCaret();
        m_view->baseKeyPress(event);
        // A longer or shorter word selects anew; an emptied one selects nothing.
        if (completionActive()) {
            if (const QByteArray now = wordBeforeCaret(); now != word)
                selectCompletionEntry(now);
        }
        return;
    }
    if (key == Qt::Key_Backspace && mods == Qt::NoModifier && m_backspaceUnindents && selLength() == 0
        && !m_view->isReadOnly()) {
        beginUndoAction();
        const bool done = backspaceUnindent();
        endUndoAction();
        if (done) {
            event->accept();
            return;
        }
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (mods & ~Qt::ShiftModifier) == Qt::NoModifier
        && !m_view->isReadOnly()) {
        beginUndoAction();
        m_view->baseKeyPress(event);
        if (m_autoIndent)
            autoIndentNewLine();
        endUndoAction();
        return;
    }
    if ((key == Qt::Key_V && mods == Qt::ControlModifier) || (key == Qt::Key_Insert && mods == Qt::ShiftModifier)) {
        pasteEx();
        event->accept();
        return;
    }
    m_view->baseKeyPress(event);
}

// Typed text goes in as Scintilla's input-method commit does (overtype, completion list and
// all), in the Latin-1 form of its Windows-1252 bytes, which Scintilla turns into those bytes.
bool MemoEx::typeText(const QString &text)
{
    if (!platform::cp1252::encodable(text)) {
        widgets::beep();
        return false;
    }
    QInputMethodEvent commit;
    commit.setCommitString(platform::cp1252::toLatin1Form(text));
    m_view->baseInputMethod(&commit);
    return true;
}

void MemoEx::inputMethodEvent(QInputMethodEvent *event)
{
    viewInputMethod(event);
}

QVariant MemoEx::inputMethodQuery(Qt::InputMethodQuery query) const
{
    return viewInputMethodQuery(query);
}

void MemoEx::viewInputMethod(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    const QString preedit = event->preeditString();
    if (platform::cp1252::sameInLatin1(commit) && platform::cp1252::sameInLatin1(preedit)) {
        m_view->baseInputMethod(event);
    } else {
        // A composition the table cannot hold is shown as nothing and committed as nothing.
        const bool preeditOk = platform::cp1252::encodable(preedit);
        const bool commitOk = platform::cp1252::encodable(commit);
        if (!commitOk)
            widgets::beep();
        QInputMethodEvent mapped(preeditOk ? platform::cp1252::toLatin1Form(preedit) : QString(),
                                 preeditOk ? event->attributes() : QList<QInputMethodEvent::Attribute>());
        if (commitOk)
            mapped.setCommitString(platform::cp1252::toLatin1Form(commit), event->replacementStart(),
                                   event->replacementLength());
        m_view->baseInputMethod(&mapped);
        event->accept();
    }
    expandEnteredTabs();
    reportStatus();
}

QVariant MemoEx::viewInputMethodQuery(Qt::InputMethodQuery query) const
{
    const QVariant value = m_view->baseInputMethodQuery(query);
    if (query == Qt::ImSurroundingText || query == Qt::ImCurrentSelection)
        return platform::cp1252::fromLatin1Form(value.toString());
    return value;
}

// Scintilla asks before each paste of its own (the X selection's on a middle click, its
// paste command) and at every move of a drag. A refused paste beeps; a drag of text goes
// on, and its drop is refused with the beep (dropEvent).
bool MemoEx::canInsertFromMimeData(const QMimeData *source) const
{
    if (!m_view->baseCanInsertFromMimeData(source))
        return false;
    if (m_dragging || platform::cp1252::encodable(source->text()))
        return true;
    widgets::beep();
    return false;
}

QByteArray MemoEx::fromMimeData(const QMimeData *source, bool &rectangular) const
{
    m_view->baseFromMimeData(source, rectangular);
    const QString text = source->text();
    return platform::cp1252::encodable(text) ? platform::cp1252::fromUnicode(text) : QByteArray();
}

QMimeData *MemoEx::toMimeData(const QByteArray &text, bool rectangular) const
{
    QMimeData *mime = m_view->baseToMimeData(text, rectangular);
    mime->setText(platform::cp1252::toUnicode(text));
    return mime;
}

// Dropped files belong to the frame; the control takes dropped text only.
void MemoEx::viewDragEnter(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    m_dragging = true;
    m_view->baseDragEnter(event);
    m_dragging = false;
}

void MemoEx::viewDragMove(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    m_dragging = true;
    m_view->baseDragMove(event);
    m_dragging = false;
}

void MemoEx::viewDrop(QDropEvent *event)
{
    if (event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    if (!platform::cp1252::encodable(event->mimeData()->text())) {
        widgets::beep();
        event->ignore();
        return;
    }
    m_view->baseDrop(event);
    expandEnteredTabs();
}

} // namespace widgets
