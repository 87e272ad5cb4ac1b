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
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace widgets {

namespace {

using editrules::expandTabs;
using editrules::kIndent;
constexpr long kCompletionWidth = 300;

// A key's text that begins with a printable character, one outside the basic plane too.
bool startsPrintable(const QString &text)
{
    if (text.isEmpty())
        return false;
    if (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::isPrint(QChar::surrogateToUcs4(text[0], text[1]));
    return text[0].isPrint();
}

bool isWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Characters that accept the selected completion entry before they are inserted.
QByteArray completionFillUps()
{
    QByteArray fillUps;
    for (int c = 0x20; c <= 0xFF; ++c) {
        if (c == 0x7F || isWordByte(static_cast<unsigned char>(c)))
            continue;
        fillUps.append(static_cast<char>(c));
    }
    return fillUps;
}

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
    if (className == QLatin1String("MemoEx") && object && object->isWidgetType())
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

// Scintilla makes a line as high as its fonts' ascent and descent, cut to whole pixels,
// and clips whatever a glyph draws beyond: in some faces and sizes the accents above the
// capitals (É, Š, Ÿ) reach higher. The lines get the room of the highest and lowest glyph
// of the table, in every style the lexer may use, at the size shown (zoom included).
void MemoEx::updateLineRoom()
{
    static const QString table = [] {
        QString chars;
        for (int byte = 0x21; byte <= 0xFF; ++byte) {
            const QChar ch = platform::cp1252::charFor(static_cast<unsigned char>(byte));
            if (ch.category() != QChar::Other_Control)
                chars += ch;
        }
        return chars;
    }();
    QFont font = m_lexer->plainFont();
    font.setPointSizeF(qMax(2.0, font.pointSizeF() + SendScintilla(SCI_GETZOOM)));
    int ascent = 0, descent = 0, above = 0, below = 0;
    for (const int variant : {0, 1, 2, 3}) {
        font.setBold(variant & 1);
        font.setItalic(variant & 2);
        const QFontMetricsF metrics(font, viewport());
        ascent = qMax(ascent, static_cast<int>(std::floor(metrics.ascent())));
        descent = qMax(descent, static_cast<int>(std::floor(metrics.descent())));
        for (const QChar ch : table) {
            const QRectF ink = metrics.boundingRect(ch);
            above = qMax(above, static_cast<int>(std::ceil(-ink.top())));
            below = qMax(below, static_cast<int>(std::ceil(ink.bottom())));
        }
    }
    SendScintilla(SCI_SETEXTRAASCENT, static_cast<unsigned long>(qMax(0, above - ascent)));
    SendScintilla(SCI_SETEXTRADESCENT, static_cast<unsigned long>(qMax(0, below - descent)));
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

void MemoEx::setCompletionEntries(const QStringList &entries)
{
    m_completionNames.clear();
    m_completionShown.clear();
    m_completionList.clear();
    for (const QString &entry : entries) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? entry : entry.left(eq);
        const QString shown = eq < 0 ? entry : entry.mid(eq + 1);
        m_completionNames << name;
        m_completionShown << platform::cp1252::fromUnicode(shown);
        if (!m_completionList.isEmpty())
            m_completionList.append('\n');
        m_completionList.append(m_completionShown.last());
    }
}

bool MemoEx::completionActive() const
{
    return SendScintilla(SCI_AUTOCACTIVE) != 0;
}

int MemoEx::wordStartAtCaret() const
{
    const int pos = caretPosition();
    const int start = lineStart(caretY());
    const QByteArray before = rangeBytes(start, pos - start);
    int wordStart = pos;
    while (wordStart > start && isWordByte(static_cast<unsigned char>(before[wordStart - 1 - start])))
        --wordStart;
    return wordStart;
}

void MemoEx::showCompletion()
{
    if (!m_completionEnabled || m_completionList.isEmpty())
        return;
    const int pos = caretPosition();
    const int wordStart = wordStartAtCaret();
    // Set on every showing: QsciScintilla resets some of these when its lexer changes.
    static const QByteArray fillUps = completionFillUps();
    SendScintilla(SCI_AUTOCSETSEPARATOR, static_cast<unsigned long>('\n'), 0L);
    SendScintilla(SCI_AUTOCSETIGNORECASE, 1UL, 0L);
    SendScintilla(SCI_AUTOCSETCASEINSENSITIVEBEHAVIOUR,
                  static_cast<unsigned long>(SC_CASEINSENSITIVEBEHAVIOUR_IGNORECASE), 0L);
    SendScintilla(SCI_AUTOCSETORDER, static_cast<unsigned long>(SC_ORDER_CUSTOM), 0L);
    SendScintilla(SCI_AUTOCSETAUTOHIDE, 0UL, 0L);
    SendScintilla(SCI_AUTOCSETCHOOSESINGLE, 0UL, 0L);
    SendScintilla(SCI_AUTOCSETDROPRESTOFWORD, 0UL, 0L);
    // Backspace inside the word selects anew with the shorter word instead of closing.
    SendScintilla(SCI_AUTOCSETCANCELATSTART, 0UL, 0L);
    SendScintilla(SCI_AUTOCSETMAXHEIGHT, 6UL, 0L);
    // 300 pixels wide; Scintilla takes the limit in average characters of the text's font.
    const long charWidth = qMax(1L, SendScintilla(SCI_TEXTWIDTH, static_cast<unsigned long>(STYLE_DEFAULT), "n"));
    SendScintilla(SCI_AUTOCSETMAXWIDTH, static_cast<unsigned long>(qMax(1L, kCompletionWidth / charWidth)), 0L);
    SendScintilla(SCI_AUTOCSTOPS, 0UL, "");
    SendScintilla(SCI_AUTOCSETFILLUPS, 0UL, fillUps.constData());
    SendScintilla(SCI_AUTOCSHOW, static_cast<unsigned long>(pos - wordStart), m_completionList.constData());
    // Long shown texts end at the list's edge; a scroll bar would cover one of the six rows.
    if (QListWidget *list = completionListWidget())
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    selectCompletionEntry(wordBeforeCaret());
}

QListWidget *MemoEx::completionListWidget() const
{
    // Each showing makes a new list; the lists of earlier showings may not be gone yet.
    for (QListWidget *list : findChildren<QListWidget *>()) {
        if (list->isVisible())
            return list;
    }
    return nullptr;
}

QByteArray MemoEx::wordBeforeCaret() const
{
    const int wordStart = wordStartAtCaret();
    return rangeBytes(wordStart, caretPosition() - wordStart);
}

void MemoEx::selectCompletionEntry(const QByteArray &wordBytes)
{
    // The first entry in list order whose name begins with the word, case ignored.
    // Scintilla searches its sorted copy of the list and, with case ignored, may land on a
    // later entry (VarArrayCreate before VymMode for "v").
    const qsizetype index = editrules::completionIndex(m_completionNames, platform::cp1252::toUnicode(wordBytes));
    QListWidget *list = completionListWidget();
    if (index < 0 || !list) {
        // A text that no entry begins with: Scintilla selects none.
        SendScintilla(SCI_AUTOCSELECT, 0UL, "\x01");
        return;
    }
    // The rows are the entries in list order (SC_ORDER_CUSTOM).
    list->setCurrentRow(static_cast<int>(index));
}

void MemoEx::onCompletionSelected(const char *text, int position)
{
    // Scintilla would insert the shown text; the name alone goes in instead.
    SendScintilla(SCI_AUTOCCANCEL);
    const QByteArray shown(text);
    const qsizetype index = m_completionShown.indexOf(shown);
    if (index < 0)
        return;
    const QByteArray name = platform::cp1252::fromUnicode(m_completionNames[index]);
    replaceTarget(position, caretPosition(), name);
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(position + name.size()));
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
    SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(start + target), static_cast<long>(column - target));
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
        SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(lineStart(line)), static_cast<long>(restBlanks));
    const QByteArray indent(blanks, ' ');
    const int pos = caretPosition();
    SendScintilla(SCI_INSERTTEXT, static_cast<unsigned long>(pos), indent.constData());
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(pos + blanks));
}

void MemoEx::keyPressEvent(QKeyEvent *event)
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
            SendScintilla(SCI_AUTOCCOMPLETE);
        const QByteArray word = wordBeforeCaret();
        QsciScintilla::keyPressEvent(event);
        // A longer or shorter word selects anew; an emptied one selects nothing.
        if (completionActive()) {
            if (const QByteArray now = wordBeforeCaret(); now != word)
                selectCompletionEntry(now);
        }
        return;
    }
    if (key == Qt::Key_Backspace && mods == Qt::NoModifier && m_backspaceUnindents && selLength() == 0
        && !isReadOnly()) {
        SendScintilla(SCI_BEGINUNDOACTION);
        const bool done = backspaceUnindent();
        SendScintilla(SCI_ENDUNDOACTION);
        if (done) {
            event->accept();
            return;
        }
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (mods & ~Qt::ShiftModifier) == Qt::NoModifier
        && !isReadOnly()) {
        SendScintilla(SCI_BEGINUNDOACTION);
        QsciScintilla::keyPressEvent(event);
        if (m_autoIndent)
            autoIndentNewLine();
        SendScintilla(SCI_ENDUNDOACTION);
        return;
    }
    if ((key == Qt::Key_V && mods == Qt::ControlModifier) || (key == Qt::Key_Insert && mods == Qt::ShiftModifier)) {
        pasteEx();
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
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
    QsciScintilla::inputMethodEvent(&commit);
    return true;
}

void MemoEx::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    const QString preedit = event->preeditString();
    if (platform::cp1252::sameInLatin1(commit) && platform::cp1252::sameInLatin1(preedit)) {
        QsciScintilla::inputMethodEvent(event);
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
        QsciScintilla::inputMethodEvent(&mapped);
        event->accept();
    }
    expandEnteredTabs();
    reportStatus();
}

QVariant MemoEx::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const QVariant value = QsciScintilla::inputMethodQuery(query);
    if (query == Qt::ImSurroundingText || query == Qt::ImCurrentSelection)
        return platform::cp1252::fromLatin1Form(value.toString());
    return value;
}

// Scintilla asks before each paste of its own (the X selection's on a middle click, its
// paste command) and at every move of a drag. A refused paste beeps; a drag of text goes
// on, and its drop is refused with the beep (dropEvent).
bool MemoEx::canInsertFromMimeData(const QMimeData *source) const
{
    if (!QsciScintilla::canInsertFromMimeData(source))
        return false;
    if (m_dragging || platform::cp1252::encodable(source->text()))
        return true;
    widgets::beep();
    return false;
}

QByteArray MemoEx::fromMimeData(const QMimeData *source, bool &rectangular) const
{
    QsciScintilla::fromMimeData(source, rectangular);
    const QString text = source->text();
    return platform::cp1252::encodable(text) ? platform::cp1252::fromUnicode(text) : QByteArray();
}

QMimeData *MemoEx::toMimeData(const QByteArray &text, bool rectangular) const
{
    QMimeData *mime = QsciScintilla::toMimeData(text, rectangular);
    mime->setText(platform::cp1252::toUnicode(text));
    return mime;
}

void MemoEx::paintEvent(QPaintEvent *event)
{
    QsciScintilla::paintEvent(event);
    paintTableCharacters(event->rect());
}

bool MemoEx::isSelected(int position) const
{
    const long count = SendScintilla(SCI_GETSELECTIONS);
    for (long i = 0; i < count; ++i) {
        const long start = SendScintilla(SCI_GETSELECTIONNSTART, static_cast<unsigned long>(i));
        const long end = SendScintilla(SCI_GETSELECTIONNEND, static_cast<unsigned long>(i));
        if (position >= start && position < end)
            return true;
    }
    return false;
}

// Scintilla draws the bytes 0x80 to 0x9F as the Latin-1 control characters, which fonts
// show as empty boxes. Each cell of such a byte that the table defines is painted again,
// in the cell Scintilla measured for it, with its character in the style Scintilla used.
// The cell's left pixel column, where the caret and the margin line stand, is left alone.
void MemoEx::paintTableCharacters(const QRect &area)
{
    const int lineHeight = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, 0UL));
    if (lineHeight <= 0)
        return;
    const int first = static_cast<int>(SendScintilla(SCI_GETFIRSTVISIBLELINE));
    const int top = first + qMax(0, area.top()) / lineHeight;
    const int bottom = qMin(lineCountEx() - 1, first + area.bottom() / lineHeight);

    // How Scintilla shows a style, as its platform layer makes the font; glyphs on demand.
    struct Look {
        int style = -1;
        QRawFont font;
        QColor fore, back;
        bool underline = false;
        std::array<quint32, 32> glyphs{};
        std::array<bool, 32> glyphKnown{};
    };
    std::vector<Look> looks;
    const auto lookOf = [&](int style) -> Look & {
        for (Look &look : looks)
            if (look.style == style)
                return look;
        const auto s = static_cast<unsigned long>(style);
        char face[128] = {};
        SendScintilla(SCI_STYLEGETFONT, s, face);
        QFont font;
        font.setFamily(QString::fromLatin1(face));
        const double points = SendScintilla(SCI_STYLEGETSIZEFRACTIONAL, s) / 100.0 + SendScintilla(SCI_GETZOOM);
        font.setPointSizeF(qMax(2.0, points));
        font.setItalic(SendScintilla(SCI_STYLEGETITALIC, s) != 0);
        // QScintilla hands Qt's own weight over as a negative number.
        font.setWeight(static_cast<QFont::Weight>(qBound(1L, std::abs(SendScintilla(SCI_STYLEGETWEIGHT, s)), 1000L)));
        Look look;
        look.style = style;
        look.font = QRawFont::fromFont(font);
        look.fore = platform::fromWinColor(static_cast<int32_t>(SendScintilla(SCI_STYLEGETFORE, s)));
        look.back = platform::fromWinColor(static_cast<int32_t>(SendScintilla(SCI_STYLEGETBACK, s)));
        look.underline = SendScintilla(SCI_STYLEGETUNDERLINE, s) != 0;
        looks.push_back(look);
        return looks.back();
    };

    QPainter painter;
    qreal ascent = 0;
    const bool overtype = !insertMode();
    const int caret = caretPosition();
    const int textLeft = static_cast<int>(SendScintilla(SCI_GETMARGINLEFT));

    for (int line = top; line <= bottom; ++line) {
        const int start = lineStart(line);
        const int end = lineEndPos(line);
        if (end <= start)
            continue;
        const int y = static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(start)));
        const auto positionAt = [&](int x) {
            return static_cast<int>(
                SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(qMax(0, x)), static_cast<long>(y)));
        };
        const int from = qBound(start, positionAt(area.left()) - 1, end);
        const int to = qBound(from, positionAt(area.right() + 1) + 1, end);
        if (to <= from)
            continue;
        const auto *bytes = reinterpret_cast<const unsigned char *>(
            SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), static_cast<long>(to - from)));
        if (!bytes)
            continue;
        for (int i = 0; i < to - from; ++i) {
            const unsigned char byte = bytes[i];
            if (byte < 0x80 || byte >= 0xA0)
                continue;
            const QChar ch = platform::cp1252::charFor(byte);
            if (ch.unicode() < 0xA0)
                continue; // undefined in the table: stays the control character
            const int pos = from + i;
            const long style = SendScintilla(SCI_GETSTYLEAT, static_cast<unsigned long>(pos));
            Look &look = lookOf(static_cast<int>(style & 0xFF));
            if (!look.font.isValid())
                continue;
            if (!painter.isActive()) {
                painter.begin(viewport());
                painter.setClipRect(QRect(textLeft, area.top(), qMax(0, area.right() + 1 - textLeft), area.height()));
                // As Scintilla truncates it, below the room it leaves above the text.
                ascent = std::floor(look.font.ascent()) + SendScintilla(SCI_GETEXTRAASCENT);
            }
            const size_t slot = byte - 0x80;
            if (!look.glyphKnown[slot]) {
                const QList<quint32> glyphs = look.font.glyphIndexesForString(QString(ch));
                look.glyphs[slot] = glyphs.isEmpty() ? 0 : glyphs.first();
                look.glyphKnown[slot] = true;
            }
            const bool selected = isSelected(pos);
            const QColor &fore = selected ? m_selFore : look.fore;
            const qreal x0 = SendScintilla(SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(pos));
            const qreal x1 = SendScintilla(SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(pos + 1));
            const int cellHeight = overtype && pos == caret ? lineHeight - 2 : lineHeight;
            painter.fillRect(QRectF(x0 + 1, y, x1 - x0 - 1, cellHeight), selected ? m_selBack : look.back);
            QGlyphRun run;
            run.setRawFont(look.font);
            run.setGlyphIndexes({look.glyphs[slot]});
            run.setPositions({QPointF(0, 0)});
            painter.setPen(fore);
            painter.drawGlyphRun(QPointF(x0, y + ascent), run);
            if (look.underline)
                painter.fillRect(QRectF(x0 + 1, y + ascent + 1, x1 - x0 - 1, 1), fore);
        }
    }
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

// Dropped files belong to the frame; the control takes dropped text only.
void MemoEx::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    m_dragging = true;
    QsciScintilla::dragEnterEvent(event);
    m_dragging = false;
}

void MemoEx::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    m_dragging = true;
    QsciScintilla::dragMoveEvent(event);
    m_dragging = false;
}

void MemoEx::dropEvent(QDropEvent *event)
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
    QsciScintilla::dropEvent(event);
    expandEnteredTabs();
}

} // namespace widgets
