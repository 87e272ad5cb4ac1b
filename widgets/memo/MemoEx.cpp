#include "widgets/memo/MemoEx.h"

#include "platform/Cp1252.h"
#include "platform/WinColor.h"
#include "widgets/Beep.h"
#include "widgets/memo/EditingRules.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

namespace widgets {

namespace {

using editrules::expandTabs;
using editrules::kIndent;

// CR LF for every kind of line end.
QByteArray crLfLineEnds(const QByteArray &bytes)
{
    if (!bytes.contains('\r') && !bytes.contains('\n'))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            out.append("\r\n");
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out.append("\r\n");
        } else {
            out.append(c);
        }
    }
    return out;
}

// QScintilla's own accessible counts the characters from the start of the text on every
// caret move, which makes a long script slow to edit; the control offers a plain one.
QAccessibleInterface *memoAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(MemoEx::staticMetaObject.className()) && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::EditableText);
    return nullptr;
}

} // namespace

MemoEx::MemoEx(QWidget *parent)
    : QsciScintilla(parent)
{
    // Installed after QScintilla's factory, so it is asked first.
    static const bool accessibleInstalled = (QAccessible::installFactory(memoAccessible), true);
    Q_UNUSED(accessibleInstalled);
    setUtf8(false);
    SendScintilla(SCI_SETCODEPAGE, 0UL, 0L);
    setEolMode(EolWindows);
    setEolVisibility(false);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1UL, 0L);
    // Only the notices before a change: QScintilla answers every insertion notice with an
    // accessibility event whose offset it counts from the start of the text, which makes
    // typing in a long script slow.
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE), 0L);

    setTabWidth(kIndent);
    setIndentationWidth(kIndent);
    setIndentationsUseTabs(false);
    setTabIndents(true);
    QsciScintilla::setBackspaceUnindents(false);
    QsciScintilla::setAutoIndent(false);
    setWrapMode(WrapNone);
    setAutoCompletionSource(AcsNone);
    setAutoCompletionThreshold(-1);
    setCallTipsStyle(CallTipsNone);
    setBraceMatching(NoBraceMatch);

    // No gutter: bookmarks and line numbers are not drawn.
    for (int margin = 0; margin < 5; ++margin)
        setMarginWidth(margin, 0);

    setEdgeMode(EdgeLine);
    setEdgeColumn(96);
    setEdgeColor(QColor(192, 192, 192));

    const QPalette pal = QApplication::palette();
    m_selBack = pal.color(QPalette::Highlight);
    m_selFore = pal.color(QPalette::HighlightedText);
    setSelectionBackgroundColor(m_selBack);
    setSelectionForegroundColor(m_selFore);

    // There is no redo.
    for (QsciCommand *cmd : standardCommands()->commands()) {
        if (cmd->command() == QsciCommand::Redo) {
            cmd->setKey(0);
            cmd->setAlternateKey(0);
        }
    }
    setSimpleBeginLine(false);

    m_lexer = new widgets::MemoExLexer(this);
    setLexer(m_lexer);
    setTextAppearance(9, Qt::black, Qt::white);

    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *text, int length, int, int, int, int, int, int) {
                onModified(position, type, text, length);
            });
    connect(this, qOverload<const char *, int>(&QsciScintillaBase::SCN_AUTOCSELECTION), this,
            &MemoEx::onCompletionSelected);
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &MemoEx::onUpdateUi);
    connect(this, &QsciScintillaBase::SCN_ZOOM, this, &MemoEx::updateLineRoom);
}

QByteArray MemoEx::textBytes() const
{
    return textView().toByteArray();
}

QByteArrayView MemoEx::textView() const
{
    const long length = SendScintilla(SCI_GETLENGTH);
    const char *chars = static_cast<const char *>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return QByteArrayView(chars, length);
}

void MemoEx::setTextBytes(const QByteArray &bytes)
{
    const QByteArray text = expandTabs(bytes);
    beginTextLoad(text.size());
    appendLoadedText(text);
    endTextLoad();
}

void MemoEx::beginTextLoad(qsizetype expectedSize)
{
    // Not recorded for undo: the history would hold a second copy of the whole text.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    SendScintilla(SCI_CLEARALL);
    // Room for the whole text at once, so the pieces are not copied again as it grows.
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(expectedSize));
}

void MemoEx::appendLoadedText(QByteArrayView bytes)
{
    // APPENDTEXT takes a length, so NUL bytes survive.
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.data());
}

void MemoEx::endTextLoad()
{
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_GOTOPOS, 0UL, 0L);
    m_tabStart = m_tabEnd = -1;
}

void MemoEx::clearText()
{
    SendScintilla(SCI_CLEARALL);
}

int MemoEx::lineCountEx() const
{
    return static_cast<int>(SendScintilla(SCI_GETLINECOUNT));
}

int MemoEx::lineStart(int line) const
{
    return static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
}

int MemoEx::lineEndPos(int line) const
{
    return static_cast<int>(SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)));
}

int MemoEx::lineOf(int position) const
{
    return static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
}

QByteArray MemoEx::lineBytes(int line) const
{
    if (line < 0 || line >= lineCountEx())
        return {};
    const int start = lineStart(line);
    return rangeBytes(start, lineEndPos(line) - start);
}

QByteArray MemoEx::rangeBytes(int start, int length) const
{
    if (length <= 0)
        return {};
    // The range pointer moves Scintilla's gap only when it lies inside the range; the
    // character pointer would move it to the end of the text every time.
    const char *chars = reinterpret_cast<const char *>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), static_cast<long>(length)));
    return chars ? QByteArray(chars, length) : QByteArray();
}

QString MemoEx::lineString(int line) const
{
    return platform::cp1252::toUnicode(lineBytes(line));
}

int MemoEx::caretPosition() const
{
    return static_cast<int>(SendScintilla(SCI_GETCURRENTPOS));
}

int MemoEx::caretY() const
{
    return lineOf(caretPosition());
}

int MemoEx::caretX() const
{
    return caretPosition() - lineStart(caretY());
}

void MemoEx::setCaret(int column, int line)
{
    const int count = lineCountEx();
    line = qBound(0, line, count - 1);
    const int start = lineStart(line);
    const int end = lineEndPos(line);
    const int pos = qBound(start, start + qMax(0, column), end);
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(pos));
}

int MemoEx::selStart() const
{
    return static_cast<int>(SendScintilla(SCI_GETSELECTIONSTART));
}

int MemoEx::selLength() const
{
    return static_cast<int>(SendScintilla(SCI_GETSELECTIONEND)) - selStart();
}

void MemoEx::setSelStart(int position)
{
    const int length = static_cast<int>(SendScintilla(SCI_GETLENGTH));
    const int pos = qBound(0, position, length);
    if (m_viewHeld > 0)
        select(pos, pos);
    else
        SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(pos));
}

void MemoEx::setSelLength(int length)
{
    const int total = static_cast<int>(SendScintilla(SCI_GETLENGTH));
    const int start = selStart();
    const int end = qBound(start, start + length, total);
    select(start, end);
}

void MemoEx::select(int anchor, int caret)
{
    // Scintilla's SETSEL scrolls the caret into view, which lays out its line; SETSELECTION
    // leaves the view alone.
    if (m_viewHeld > 0)
        SendScintilla(SCI_SETSELECTION, static_cast<unsigned long>(caret), static_cast<long>(anchor));
    else
        SendScintilla(SCI_SETSEL, static_cast<unsigned long>(anchor), static_cast<long>(caret));
}

void MemoEx::holdView()
{
    ++m_viewHeld;
}

void MemoEx::releaseView()
{
    if (m_viewHeld == 0 || --m_viewHeld > 0)
        return;
    select(static_cast<int>(SendScintilla(SCI_GETANCHOR)), caretPosition());
}

QByteArray MemoEx::selectedBytes() const
{
    return rangeBytes(selStart(), selLength());
}

QString MemoEx::selectedString() const
{
    return platform::cp1252::toUnicode(selectedBytes());
}

void MemoEx::replaceSelection(const QByteArray &bytes)
{
    const QByteArray text = expandTabs(crLfLineEnds(bytes));
    const int start = selStart();
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_TARGETFROMSELECTION);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(text.size()), text.constData());
    SendScintilla(SCI_ENDUNDOACTION);
    select(start, start + static_cast<int>(text.size()));
}

void MemoEx::replaceRange(int start, int end, const QByteArray &bytes)
{
    SendScintilla(SCI_BEGINUNDOACTION);
    replaceTarget(start, end, bytes);
    SendScintilla(SCI_ENDUNDOACTION);
}

void MemoEx::replaceTarget(int start, int end, const QByteArray &bytes)
{
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(start), static_cast<long>(end));
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
}

void MemoEx::insertBytes(const QByteArray &bytes)
{
    const QByteArray text = expandTabs(crLfLineEnds(bytes));
    // The selection goes first, as an undo step of its own; an empty text only removes it.
    if (selLength() > 0)
        SendScintilla(SCI_REPLACESEL, static_cast<unsigned long>(0), "");
    const int pos = caretPosition();
    if (!text.isEmpty())
        SendScintilla(SCI_INSERTTEXT, static_cast<unsigned long>(pos), text.constData());
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(pos + text.size()));
}

void MemoEx::setModifiedEx(bool modified)
{
    m_modified = modified;
    if (!modified)
        SendScintilla(SCI_SETSAVEPOINT);
    emit changeStatus();
}

void MemoEx::clearUndoHistory()
{
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}

bool MemoEx::canUndo() const
{
    return SendScintilla(SCI_CANUNDO) != 0;
}

// Scintilla reports caret and selection moves only when it next paints; the owner wants
// them at once, also after commands that came through its actions rather than a key.
void MemoEx::reportStatus()
{
    emit selectionChangedEx();
    emit changeStatus();
}

void MemoEx::undoEx()
{
    SendScintilla(SCI_UNDO);
    reportStatus();
}

void MemoEx::cutEx()
{
    if (selLength() == 0)
        return;
    copyEx();
    replaceSelection({});
    reportStatus();
}

void MemoEx::copyEx()
{
    if (selLength() == 0)
        return;
    QApplication::clipboard()->setText(selectedString());
}

void MemoEx::pasteEx()
{
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    if (!platform::cp1252::encodable(text)) {
        widgets::beep();
        return;
    }
    const QByteArray bytes = expandTabs(crLfLineEnds(platform::cp1252::fromUnicode(text)));
    const int start = selStart();
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_TARGETFROMSELECTION);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
    SendScintilla(SCI_ENDUNDOACTION);
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(start + bytes.size()));
    reportStatus();
}

void MemoEx::selectAllEx()
{
    SendScintilla(SCI_SELECTALL);
    reportStatus();
}

bool MemoEx::insertMode() const
{
    return SendScintilla(SCI_GETOVERTYPE) == 0;
}

void MemoEx::setInsertMode(bool insert)
{
    SendScintilla(SCI_SETOVERTYPE, insert ? 0UL : 1UL);
    emit changeStatus();
}

void MemoEx::setSimpleBeginLine(bool on)
{
    m_simpleBeginLine = on;
    const unsigned long home = SCK_HOME;
    const unsigned long shiftHome = SCK_HOME | (static_cast<unsigned long>(SCMOD_SHIFT) << 16);
    SendScintilla(SCI_ASSIGNCMDKEY, home, static_cast<long>(on ? SCI_HOME : SCI_VCHOME));
    SendScintilla(SCI_ASSIGNCMDKEY, shiftHome, static_cast<long>(on ? SCI_HOMEEXTEND : SCI_VCHOMEEXTEND));
}

void MemoEx::setTextAppearance(int pointSize, const QColor &fore, const QColor &back)
{
    m_pointSize = pointSize;
    m_fore = fore;
    m_back = back;
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Any size goes, as the settings file holds it; a size Qt refuses falls back to 1 point.
    font.setPointSize(pointSize > 0 ? pointSize : 1);
    m_lexer->setPlain(font, platform::toWinColor(fore), platform::toWinColor(back));
    setCaretForegroundColor(fore);
    updateLineRoom();
}

void MemoEx::releaseKeys(const QList<QKeySequence> &keys)
{
    for (QsciCommand *cmd : standardCommands()->commands()) {
        for (const QKeySequence &sequence : keys) {
            if (sequence.isEmpty())
                continue;
            const int key = sequence[0].toCombined();
            if (cmd->key() == key)
                cmd->setKey(0);
            if (cmd->alternateKey() == key)
                cmd->setAlternateKey(0);
        }
    }
}

void MemoEx::setGetLineAttr(widgets::GetLineAttrFn handler)
{
    m_lexer->setGetLineAttr(std::move(handler));
}

void MemoEx::recolourAll()
{
    m_lexer->recolourAll();
}

void MemoEx::indentLines(bool indent)
{
    if (selLength() == 0)
        return;
    const int start = selStart();
    const int end = start + selLength();
    const int first = lineOf(start);
    int last = lineOf(end);
    const bool endsAtLineStart = last > first && end == lineStart(last);
    if (endsAtLineStart)
        --last;

    SendScintilla(SCI_BEGINUNDOACTION);
    for (int line = first; line <= last; ++line) {
        const int pos = lineStart(line);
        if (indent) {
            SendScintilla(SCI_INSERTTEXT, static_cast<unsigned long>(pos), "    ");
        } else {
            const QByteArray text = lineBytes(line);
            int blanks = 0;
            while (blanks < kIndent && blanks < text.size() && text[blanks] == ' ')
                ++blanks;
            if (blanks > 0)
                SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(pos), static_cast<long>(blanks));
        }
    }
    SendScintilla(SCI_ENDUNDOACTION);

    const int newStart = lineStart(first);
    const int newEnd = endsAtLineStart ? lineStart(last + 1) : lineEndPos(last);
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(newStart), static_cast<long>(newEnd));
    reportStatus();
}

void MemoEx::blockIndent()
{
    indentLines(true);
}

void MemoEx::blockUnindent()
{
    indentLines(false);
}

void MemoEx::setOrClearBookmark()
{
    if (m_bookmarkLine == caretY()) {
        m_bookmarkLine = -1;
        return;
    }
    m_bookmarkLine = caretY();
    m_bookmarkColumn = caretX();
}

void MemoEx::gotoBookmark()
{
    if (m_bookmarkLine < 0)
        return;
    setCaret(m_bookmarkColumn, m_bookmarkLine);
    SendScintilla(SCI_SCROLLCARET);
    reportStatus();
}

void MemoEx::onModified(int position, int modificationType, const char *, int length)
{
    if (!(modificationType & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)))
        return;
    m_modified = true;
    // The document cannot change inside its own notification, so a TAB that came in is
    // turned into blanks right after the command that brought it.
    if (modificationType & SC_MOD_BEFOREINSERT) {
        m_tabStart = m_tabStart < 0 ? position : qMin(m_tabStart, position);
        m_tabEnd = qMax(m_tabEnd, position) + length;
        if (!m_tabFixQueued) {
            m_tabFixQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_tabFixQueued = false;
                    expandEnteredTabs();
                },
                Qt::QueuedConnection);
        }
    } else if (m_tabStart >= 0) {
        m_tabEnd = qMax(m_tabStart, m_tabEnd - length);
    }
}

void MemoEx::expandEnteredTabs()
{
    if (m_tabStart < 0)
        return;
    const int total = static_cast<int>(SendScintilla(SCI_GETLENGTH));
    const int start = qBound(0, m_tabStart, total);
    const int end = qBound(start, m_tabEnd, total);
    m_tabStart = m_tabEnd = -1;
    const QByteArray range = rangeBytes(start, end - start);
    if (!range.contains('\t'))
        return;
    const int caret = caretPosition();
    const int tabsBeforeCaret = caret > start ? static_cast<int>(range.left(caret - start).count('\t')) : 0;
    const QByteArray expanded = expandTabs(range);
    replaceRange(start, end, expanded);
    const int newCaret = caret >= end ? caret + static_cast<int>(expanded.size() - range.size())
                                      : caret + 3 * tabsBeforeCaret;
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(newCaret));
}

void MemoEx::onUpdateUi(int updated)
{
    if (updated & SC_UPDATE_SELECTION)
        emit selectionChangedEx();
    emit changeStatus();
}

void MemoEx::mouseReleaseEvent(QMouseEvent *event)
{
    QsciScintilla::mouseReleaseEvent(event);
    emit selectionChangedEx();
    emit changeStatus();
}

void MemoEx::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_popup) {
        QsciScintilla::contextMenuEvent(event);
        return;
    }
    m_popup->exec(event->globalPos());
    event->accept();
}

} // namespace widgets
