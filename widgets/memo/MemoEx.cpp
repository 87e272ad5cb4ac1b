/*
 * Builds the edit control on top of its QsciScintilla view: the constructor makes the view and the
 * lexer and sets Scintilla up for 8-bit text with CR LF line ends, and nearly every method then
 * sends Scintilla messages straight to the view. Text that enters through the control's own
 * methods is converted first (line ends to CR LF, TABs to blanks). Any other insertion is caught
 * by onModified, which records the inserted range and queues expandEnteredTabs to run after the
 * current command. m_viewHeld switches selection calls between scrolling and non-scrolling
 * Scintilla messages. changeStatus and selectionChangedEx are emitted right after commands, so the
 * owner hears of moves at once.
 */
#include "widgets/memo/MemoEx.h"

#include "platform/Cp1252.h"
#include "platform/WinColor.h"
#include "widgets/Beep.h"
#include "widgets/memo/EditingRules.h"
#include "widgets/memo/MemoExLexer.h"
#include "widgets/memo/MemoExView.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace widgets {

using Sci = QsciScintillaBase;

namespace {

using editrules::expandTabs;
using editrules::kIndent;

// CR LF for every kind of line end.
QByteArray crLfLineEnds(const QByteArray &bytes)
{
    // Bytes without any CR or LF are returned as they are.
    if (!bytes.contains('\r') && !bytes.contains('\n'))
        return bytes;
    QByteArray out;
    // A guess at the growth: each lone CR or LF gains one byte.
    out.reserve(bytes.size() + bytes.size() / 16);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // A CR LF pair stays one pair because the LF after the CR is skipped, and a lone CR or LF
        // becomes CR LF: "a\rb\nc\r\n" gives "a\r\nb\r\nc\r\n".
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
// caret move, which makes a long script slow to edit; the control and its view offer a
// plain one. Qt asks for an object's class names most derived first, so the view is
// answered by its own name before QScintilla's factory is asked about QsciScintillaBase.
QAccessibleInterface *memoAccessible(const QString &className, QObject *object)
{
    // Any other class or object gets nullptr, so Qt goes on asking its other factories.
    if ((className == QLatin1String(MemoEx::staticMetaObject.className())
         || className == QLatin1String(MemoExView::staticMetaObject.className()))
        && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::EditableText);
    return nullptr;
}

} // namespace

MemoEx::MemoEx(QWidget *parent)
    : QWidget(parent)
{
    // The view is given the control, whose friend methods it hands its events to.
    m_view = new MemoExView(*this);
    // The static local makes the factory install run once per process, when the first control is
    // built; the comma expression exists only to give the initializer a value.
    static const bool accessibleInstalled = (QAccessible::installFactory(memoAccessible), true);
    Q_UNUSED(accessibleInstalled);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    // Focus given to the control passes on to the view.
    setFocusProxy(m_view);
    setSizePolicy(m_view->sizePolicy());

    setUpView();
    // A child of the view, so that the view lets go of it before it goes.
    m_lexer = new widgets::MemoExLexer(m_view);
    m_view->setLexer(m_lexer);
    // This needs m_lexer, so it comes after the lexer is made; 9-point black on white matches the
    // member defaults.
    setTextAppearance(9, Qt::black, Qt::white);

    connect(m_view, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *text, int length, int, int, int, int, int, int) {
                onModified(position, type, text, length);
            });
    // qOverload picks the (text, position) overload of the completion-selection signal.
    connect(m_view, qOverload<const char *, int>(&QsciScintillaBase::SCN_AUTOCSELECTION), this,
            &MemoEx::onCompletionSelected);
    connect(m_view, &QsciScintillaBase::SCN_UPDATEUI, this, &MemoEx::onUpdateUi);
    // updateLineRoom runs on each zoom, just as it does after setTextAppearance.
    connect(m_view, &QsciScintillaBase::SCN_ZOOM, this, &MemoEx::updateLineRoom);
}

MemoEx::~MemoEx()
{
    // The view goes first, while the control it hands its events and signals to is whole.
    delete m_view;
}

void MemoEx::setUpView()
{
    MemoExView &v = *m_view;
    v.setUtf8(false);
    // Code page 0 makes Scintilla treat each byte as one character, so positions count bytes.
    v.SendScintilla(Sci::SCI_SETCODEPAGE, 0UL, 0L);
    v.setEolMode(QsciScintilla::EolWindows);
    v.setEolVisibility(false);
    // Pasted line ends are converted to the CR LF mode set above.
    v.SendScintilla(Sci::SCI_SETPASTECONVERTENDINGS, 1UL, 0L);
    // Only the notices before a change: QScintilla answers every insertion notice with an
    // accessibility event whose offset it counts from the start of the text, which makes
    // typing in a long script slow.
    v.SendScintilla(Sci::SCI_SETMODEVENTMASK,
                    static_cast<unsigned long>(Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE), 0L);

    v.setTabWidth(kIndent);
    v.setIndentationWidth(kIndent);
    v.setIndentationsUseTabs(false);
    v.setTabIndents(true);
    // Scintilla's own auto-indent, backspace unindent, completion, call tips and brace matching
    // are off; the control applies its own rules for indenting, unindenting and completion.
    v.setBackspaceUnindents(false);
    v.setAutoIndent(false);
    v.setWrapMode(QsciScintilla::WrapNone);
    v.setAutoCompletionSource(QsciScintilla::AcsNone);
    v.setAutoCompletionThreshold(-1);
    v.setCallTipsStyle(QsciScintilla::CallTipsNone);
    v.setBraceMatching(QsciScintilla::NoBraceMatch);

    // No gutter: bookmarks and line numbers are not drawn.
    for (int margin = 0; margin < 5; ++margin)
        v.setMarginWidth(margin, 0);

    // A grey guide line is drawn at column 96.
    v.setEdgeMode(QsciScintilla::EdgeLine);
    v.setEdgeColumn(96);
    v.setEdgeColor(QColor(192, 192, 192));

    const QPalette pal = QApplication::palette();
    // The selection colours are taken from the application palette once, at set-up, and kept in
    // the members as well as set on the view.
    m_selBack = pal.color(QPalette::Highlight);
    m_selFore = pal.color(QPalette::HighlightedText);
    v.setSelectionBackgroundColor(m_selBack);
    v.setSelectionForegroundColor(m_selFore);

    // There is no redo.
    for (QsciCommand *cmd : v.standardCommands()->commands()) {
        if (cmd->command() == QsciCommand::Redo) {
            // The Redo command stays in the set; only its primary and alternate keys are cleared.
            cmd->setKey(0);
            cmd->setAlternateKey(0);
        }
    }
    // Starts with Home as Scintilla's VCHOME, which goes to the first non-blank of the line.
    setSimpleBeginLine(false);
}

MemoEx *MemoEx::focused()
{
    // The view is the focus proxy, so the focus widget is the view, never the control itself.
    auto *view = qobject_cast<MemoExView *>(QApplication::focusWidget());
    return view ? &view->memo() : nullptr;
}

QsciScintilla &MemoEx::scintilla() const
{
    return *m_view;
}

bool MemoEx::event(QEvent *event)
{
    // Keys sent to the control, and those the view hands over (MemoExView::event), are the
    // view's to handle.
    if (event->type() == QEvent::KeyPress)
        return m_view->keyFromControl(static_cast<QKeyEvent *>(event));
    return QWidget::event(event);
}

int MemoEx::firstVisibleLine() const
{
    return static_cast<int>(m_view->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE));
}

void MemoEx::setFirstVisibleLine(int line)
{
    // A negative line is clamped to 0.
    m_view->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(qMax(0, line)));
}

int MemoEx::linesOnScreen() const
{
    return static_cast<int>(m_view->SendScintilla(Sci::SCI_LINESONSCREEN));
}

void MemoEx::ensureCursorVisible()
{
    m_view->SendScintilla(Sci::SCI_SCROLLCARET);
}

QWidget *MemoEx::viewport() const
{
    return m_view->viewport();
}

QPoint MemoEx::pointFromPosition(int position) const
{
    const auto pos = static_cast<long>(position);
    // Both coordinates are asked for separately, from the same position.
    return QPoint(static_cast<int>(m_view->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, pos)),
                  static_cast<int>(m_view->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, pos)));
}

int MemoEx::lineHeight() const
{
    return static_cast<int>(m_view->SendScintilla(Sci::SCI_TEXTHEIGHT, 0UL));
}

int MemoEx::textWidth(const QByteArray &bytes) const
{
    // The width is measured in the default style, the style of plain text.
    return static_cast<int>(
        m_view->SendScintilla(Sci::SCI_TEXTWIDTH, static_cast<unsigned long>(Sci::STYLE_DEFAULT), bytes.constData()));
}

QByteArray MemoEx::textBytes() const
{
    // Unlike textView, this is a copy that stays valid after the text changes.
    return textView().toByteArray();
}

QByteArrayView MemoEx::textView() const
{
    const long length = m_view->SendScintilla(Sci::SCI_GETLENGTH);
    // Scintilla's character pointer makes its buffer contiguous by moving the gap to the end, and
    // the pointer is good only until the next change.
    const char *chars = static_cast<const char *>(m_view->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    return QByteArrayView(chars, length);
}

void MemoEx::setTextBytes(const QByteArray &bytes)
{
    // TABs are expanded once here, so the load pieces are already converted, and the exact size is
    // known for the allocation.
    const QByteArray text = expandTabs(bytes);
    beginTextLoad(text.size());
    appendLoadedText(text);
    endTextLoad();
}

void MemoEx::beginTextLoad(qsizetype expectedSize)
{
    // Not recorded for undo: the history would hold a second copy of the whole text.
    m_view->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
    // With collection off, the clearing is not recorded either.
    m_view->SendScintilla(Sci::SCI_CLEARALL);
    // Room for the whole text at once, so the pieces are not copied again as it grows.
    m_view->SendScintilla(Sci::SCI_ALLOCATE, static_cast<unsigned long>(expectedSize));
}

void MemoEx::appendLoadedText(QByteArrayView bytes)
{
    // APPENDTEXT takes a length, so NUL bytes survive.
    m_view->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.data());
}

void MemoEx::endTextLoad()
{
    m_view->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1UL);
    // Emptying the buffer also drops anything recorded before the load, so an undo cannot bring
    // back the old text.
    m_view->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    m_view->SendScintilla(Sci::SCI_GOTOPOS, 0UL, 0L);
    // The load's insert notices set a TAB range and queue expandEnteredTabs; clearing the range
    // makes that queued call return at once, since loaded text has no TABs.
    m_tabStart = m_tabEnd = -1;
}

void MemoEx::clearText()
{
    // Unlike a load, this removal is recorded for undo and passes through onModified.
    m_view->SendScintilla(Sci::SCI_CLEARALL);
}

int MemoEx::lineCountEx() const
{
    return static_cast<int>(m_view->SendScintilla(Sci::SCI_GETLINECOUNT));
}

int MemoEx::lineStart(int line) const
{
    return static_cast<int>(m_view->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
}

int MemoEx::lineEndPos(int line) const
{
    return static_cast<int>(m_view->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)));
}

int MemoEx::lineOf(int position) const
{
    return static_cast<int>(m_view->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
}

QByteArray MemoEx::lineBytes(int line) const
{
    // A line outside 0..lineCountEx()-1 gives empty bytes.
    if (line < 0 || line >= lineCountEx())
        return {};
    const int start = lineStart(line);
    // The length stops at lineEndPos, so the line end is left out.
    return rangeBytes(start, lineEndPos(line) - start);
}

QByteArray MemoEx::rangeBytes(int start, int length) const
{
    if (length <= 0)
        return {};
    // The range pointer moves Scintilla's gap only when it lies inside the range; the
    // character pointer would move it to the end of the text every time.
    const char *chars = reinterpret_cast<const char *>(
        m_view->SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), static_cast<long>(length)));
    // A null range pointer gives empty bytes.
    return chars ? QByteArray(chars, length) : QByteArray();
}

QString MemoEx::lineString(int line) const
{
    // The bytes are decoded with the Windows-1252 table, not Latin-1.
    return platform::cp1252::toUnicode(lineBytes(line));
}

int MemoEx::caretPosition() const
{
    return static_cast<int>(m_view->SendScintilla(Sci::SCI_GETCURRENTPOS));
}

int MemoEx::caretY() const
{
    return lineOf(caretPosition());
}

int MemoEx::caretX() const
{
    // The column counts bytes from the line's start.
    return caretPosition() - lineStart(caretY());
}

void MemoEx::setCaret(int column, int line)
{
    const int count = lineCountEx();
    // The line is clamped to the existing lines and the column to the line's text: line "abc"
    // starting at 10 with column 7 gives min(17, 13) = 13, the line end.
    line = qBound(0, line, count - 1);
    const int start = lineStart(line);
    const int end = lineEndPos(line);
    const int pos = qBound(start, start + qMax(0, column), end);
    m_view->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(pos));
}

int MemoEx::selStart() const
{
    return static_cast<int>(m_view->SendScintilla(Sci::SCI_GETSELECTIONSTART));
}

int MemoEx::selLength() const
{
    return static_cast<int>(m_view->SendScintilla(Sci::SCI_GETSELECTIONEND)) - selStart();
}

void MemoEx::setSelStart(int position)
{
    const int length = static_cast<int>(m_view->SendScintilla(Sci::SCI_GETLENGTH));
    // The position is clamped to 0..text length.
    const int pos = qBound(0, position, length);
    // While the view is held, a collapsed selection is set without scrolling; otherwise GOTOPOS
    // moves the caret, clears the selection and scrolls.
    if (m_viewHeld > 0)
        select(pos, pos);
    else
        m_view->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(pos));
}

void MemoEx::setSelLength(int length)
{
    const int total = static_cast<int>(m_view->SendScintilla(Sci::SCI_GETLENGTH));
    const int start = selStart();
    // The end is clamped to start..total: start 5, length 10, total 8 gives 5..8; a negative
    // length gives an empty selection at start.
    const int end = qBound(start, start + length, total);
    select(start, end);
}

void MemoEx::select(int anchor, int caret)
{
    // Scintilla's SETSEL scrolls the caret into view, which lays out its line; SETSELECTION
    // leaves the view alone.
    if (m_viewHeld > 0)
        m_view->SendScintilla(Sci::SCI_SETSELECTION, static_cast<unsigned long>(caret), static_cast<long>(anchor));
    else
        m_view->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), static_cast<long>(caret));
}

void MemoEx::holdView()
{
    ++m_viewHeld;
}

void MemoEx::releaseView()
{
    // A release without a hold is ignored, and only the release that brings the count to 0 goes
    // on.
    if (m_viewHeld == 0 || --m_viewHeld > 0)
        return;
    // Setting the same anchor and caret again, with the count now 0, takes the SETSEL path, which
    // scrolls the caret into view.
    select(static_cast<int>(m_view->SendScintilla(Sci::SCI_GETANCHOR)), caretPosition());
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
    // "a\tb\n" becomes "a    b\r\n", 9 bytes; the start is taken before the replacement because
    // the new text begins there.
    const QByteArray text = expandTabs(crLfLineEnds(bytes));
    const int start = selStart();
    beginUndoAction();
    m_view->SendScintilla(Sci::SCI_TARGETFROMSELECTION);
    m_view->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(text.size()), text.constData());
    endUndoAction();
    // The anchor goes at the start and the caret at the end of the new text.
    select(start, start + static_cast<int>(text.size()));
}

void MemoEx::replaceRange(int start, int end, const QByteArray &bytes)
{
    beginUndoAction();
    // The bytes are not converted here; expandEnteredTabs relies on this to put in its own result
    // as it is.
    replaceTarget(start, end, bytes);
    endUndoAction();
}

void MemoEx::replaceTarget(int start, int end, const QByteArray &bytes)
{
    m_view->SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(start), static_cast<long>(end));
    m_view->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
}

void MemoEx::insertBytes(const QByteArray &bytes)
{
    const QByteArray text = expandTabs(crLfLineEnds(bytes));
    // The selection goes first, as an undo step of its own; an empty text only removes it.
    if (selLength() > 0)
        m_view->SendScintilla(Sci::SCI_REPLACESEL, static_cast<unsigned long>(0), "");
    const int pos = caretPosition();
    if (!text.isEmpty())
        m_view->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(pos), text.constData());
    // The caret ends right after the inserted text, which is left unselected.
    m_view->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(pos + text.size()));
}

void MemoEx::setModifiedEx(bool modified)
{
    // changeStatus is emitted on every call, even when the flag does not change.
    m_modified = modified;
    emit changeStatus();
}

void MemoEx::beginUndoAction()
{
    m_view->SendScintilla(Sci::SCI_BEGINUNDOACTION);
}

void MemoEx::endUndoAction()
{
    m_view->SendScintilla(Sci::SCI_ENDUNDOACTION);
}

void MemoEx::clearUndoHistory()
{
    m_view->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
}

bool MemoEx::canUndo() const
{
    return m_view->SendScintilla(Sci::SCI_CANUNDO) != 0;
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
    m_view->SendScintilla(Sci::SCI_UNDO);
    reportStatus();
}

void MemoEx::cutEx()
{
    // With nothing selected there is nothing to copy or cut.
    if (selLength() == 0)
        return;
    copyEx();
    // The copy comes first, while the selection still exists; the removal is one undo step.
    replaceSelection({});
    reportStatus();
}

void MemoEx::copyEx()
{
    if (selLength() == 0)
        return;
    // The clipboard gets Unicode text decoded from the selection with the Windows-1252 table.
    QApplication::clipboard()->setText(selectedString());
}

void MemoEx::pasteEx()
{
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // One character the table lacks refuses the whole paste: nothing changes and the control
    // beeps.
    if (!platform::cp1252::encodable(text)) {
        widgets::beep();
        return;
    }
    const QByteArray bytes = expandTabs(crLfLineEnds(platform::cp1252::fromUnicode(text)));
    const int start = selStart();
    beginUndoAction();
    m_view->SendScintilla(Sci::SCI_TARGETFROMSELECTION);
    m_view->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
    endUndoAction();
    // Unlike replaceSelection, the pasted text is left unselected, with the caret behind it.
    m_view->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(start + bytes.size()));
    reportStatus();
}

void MemoEx::selectAllEx()
{
    m_view->SendScintilla(Sci::SCI_SELECTALL);
    reportStatus();
}

bool MemoEx::insertMode() const
{
    // Overtype off means insert mode.
    return m_view->SendScintilla(Sci::SCI_GETOVERTYPE) == 0;
}

void MemoEx::setInsertMode(bool insert)
{
    m_view->SendScintilla(Sci::SCI_SETOVERTYPE, insert ? 0UL : 1UL);
    emit changeStatus();
}

void MemoEx::setSimpleBeginLine(bool on)
{
    m_simpleBeginLine = on;
    const unsigned long home = Sci::SCK_HOME;
    // Scintilla key codes keep the key in the low 16 bits and the modifiers above them.
    const unsigned long shiftHome = Sci::SCK_HOME | (static_cast<unsigned long>(Sci::SCMOD_SHIFT) << 16);
    // On: Home goes to column 0. Off: VCHOME goes to the first non-blank, and to column 0 when the
    // caret is already there.
    m_view->SendScintilla(Sci::SCI_ASSIGNCMDKEY, home, static_cast<long>(on ? Sci::SCI_HOME : Sci::SCI_VCHOME));
    m_view->SendScintilla(Sci::SCI_ASSIGNCMDKEY, shiftHome,
                          static_cast<long>(on ? Sci::SCI_HOMEEXTEND : Sci::SCI_VCHOMEEXTEND));
}

void MemoEx::setTextAppearance(int pointSize, const QColor &fore, const QColor &back)
{
    m_pointSize = pointSize;
    m_fore = fore;
    m_back = back;
    QFont font(QStringLiteral("Courier New"));
    // If Courier New is missing, the style hint and fixed pitch ask Qt for some other monospace
    // font.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Any size goes, as the settings file holds it; a size Qt refuses falls back to 1 point.
    font.setPointSize(pointSize > 0 ? pointSize : 1);
    // The lexer takes the colours as Windows colour values.
    m_lexer->setPlain(font, platform::toWinColor(fore), platform::toWinColor(back));
    // The caret is drawn in the text colour.
    m_view->setCaretForegroundColor(fore);
    updateLineRoom();
}

void MemoEx::releaseKeys(const QList<QKeySequence> &keys)
{
    for (QsciCommand *cmd : m_view->standardCommands()->commands()) {
        for (const QKeySequence &sequence : keys) {
            if (sequence.isEmpty())
                continue;
            // Only the first key of a sequence is compared, as a combined key and modifier code.
            const int key = sequence[0].toCombined();
            if (cmd->key() == key)
                cmd->setKey(0);
            // The primary and alternate bindings are checked on their own, so a key bound either
            // way is released.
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

TLineAttr MemoEx::attrAt(int position) const
{
    const long style = m_view->SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(position));
    // The style at the position is mapped back to its attributes by the lexer.
    return m_lexer->styleAttr(static_cast<int>(style));
}

TLineAttr MemoEx::plainAttr() const
{
    return m_lexer->plainAttr();
}

QFont MemoEx::textFont() const
{
    return m_lexer->plainFont();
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

    // All the lines change inside one undo action.
    beginUndoAction();
    for (int line = first; line <= last; ++line) {
        const int pos = lineStart(line);
        if (indent) {
            // Four blanks, the same as kIndent.
            m_view->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(pos), "    ");
        } else {
            const QByteArray text = lineBytes(line);
            int blanks = 0;
            // Up to kIndent leading blanks are removed, fewer when the line has fewer; a line
            // without any is left alone.
            while (blanks < kIndent && blanks < text.size() && text[blanks] == ' ')
                ++blanks;
            if (blanks > 0)
                m_view->SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(pos), static_cast<long>(blanks));
        }
    }
    endUndoAction();

    const int newStart = lineStart(first);
    // The new selection covers whole lines: to the end of the last line, or to the start of the
    // next one when the old selection ended there.
    const int newEnd = endsAtLineStart ? lineStart(last + 1) : lineEndPos(last);
    m_view->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(newStart), static_cast<long>(newEnd));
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
    // There is one bookmark: setting it on its own line clears it, and setting it on another line
    // moves it.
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
    // setCaret clamps, so a bookmark beyond the current text lands on the last line or at a line
    // end.
    setCaret(m_bookmarkColumn, m_bookmarkLine);
    m_view->SendScintilla(Sci::SCI_SCROLLCARET);
    reportStatus();
}

void MemoEx::onModified(int position, int modificationType, const char *, int length)
{
    // Notices other than the two kinds before a change are ignored.
    if (!(modificationType & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE)))
        return;
    m_modified = true;
    // The document cannot change inside its own notification, so a TAB that came in is
    // turned into blanks right after the command that brought it.
    if (modificationType & Sci::SC_MOD_BEFOREINSERT) {
        // The range grows to cover each insertion: 1 byte at 10 gives 10..11, and 2 more bytes at
        // 11 give 10..13.
        m_tabStart = m_tabStart < 0 ? position : qMin(m_tabStart, position);
        m_tabEnd = qMax(m_tabEnd, position) + length;
        // Only one call is queued at a time; later notices just widen the range.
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
        // A removal while a range is pending shrinks its end, never below its start: 10..13 less 2
        // bytes gives 10..11.
        m_tabEnd = qMax(m_tabStart, m_tabEnd - length);
    }
    // Emitted before every insertion or removal, including those of loads and of the control's own
    // edits.
    emit textAboutToChange();
}

void MemoEx::expandEnteredTabs()
{
    if (m_tabStart < 0)
        return;
    const int total = static_cast<int>(m_view->SendScintilla(Sci::SCI_GETLENGTH));
    // The range is clamped to the current length, since removals only shrink it roughly.
    const int start = qBound(0, m_tabStart, total);
    const int end = qBound(start, m_tabEnd, total);
    // The range is cleared before the replacement, whose own insert notice then sets a fresh
    // range; the follow-up call that queues finds no TAB and stops.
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
    m_view->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(newCaret));
}

void MemoEx::onUpdateUi(int updated)
{
    // The selection signal comes only when Scintilla reports that the selection changed; the
    // status signal comes on every update.
    if (updated & Sci::SC_UPDATE_SELECTION)
        emit selectionChangedEx();
    emit changeStatus();
}

void MemoEx::viewMouseRelease(QMouseEvent *event)
{
    // Scintilla handles the release first, so the signals report the final selection.
    m_view->baseMouseRelease(event);
    emit selectionChangedEx();
    emit changeStatus();
}

void MemoEx::viewContextMenu(QContextMenuEvent *event)
{
    if (!m_popup) {
        // Without a pop-up menu set, Scintilla's own context menu is shown.
        m_view->baseContextMenu(event);
        return;
    }
    // The menu opens at the click's screen position, and the call waits until the menu closes.
    m_popup->exec(event->globalPos());
    event->accept();
}

} // namespace widgets
