#include "widgets/memo/MemoExLexer.h"

#include "platform/WinColor.h"

#include <Qsci/qsciscintilla.h>
#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <cstring>

namespace widgets {

namespace {

using Sci = QsciScintillaBase;

constexpr int kMaxStyle = Sci::STYLE_MAX;

// Scintilla keeps 32 to 39 for its own purposes (default, line numbers, braces, ...).
bool isReserved(int style)
{
    return style >= Sci::STYLE_DEFAULT && style <= Sci::STYLE_LASTPREDEFINED;
}

uint64_t keyOf(const TLineAttr &a)
{
    return (uint64_t(uint32_t(a.FC) & 0xFFFFFF)) | (uint64_t(uint32_t(a.BC) & 0xFFFFFF) << 24)
         | (uint64_t(a.Style & 0x0F) << 48);
}

uint8_t styleBitsOf(const QFont &font)
{
    uint8_t bits = 0;
    if (font.bold())
        bits |= fsBold;
    if (font.italic())
        bits |= fsItalic;
    if (font.underline())
        bits |= fsUnderline;
    if (font.strikeOut())
        bits |= fsStrikeOut;
    return bits;
}

} // namespace

MemoExLexer::MemoExLexer(QObject *parent)
    : QsciLexerCustom(parent)
    , m_plainFont(QStringLiteral("Courier New"), 9)
{
    m_plainFont.setFixedPitch(true);
    m_plain = TLineAttr{0, 0xFFFFFF, styleBitsOf(m_plainFont), 0};
    resetStyles();
}

void MemoExLexer::setGetLineAttr(GetLineAttrFn handler)
{
    m_handler = std::move(handler);
    recolourAll();
}

void MemoExLexer::setPlain(const QFont &font, int32_t fontColor, int32_t background)
{
    m_plainFont = font;
    m_plain = TLineAttr{fontColor, background, styleBitsOf(font), 0};
    recolourAll();
}

void MemoExLexer::setColouring(bool on)
{
    if (m_colouring == on)
        return;
    m_colouring = on;
    recolourAll();
}

void MemoExLexer::resetStyles()
{
    m_used.clear();
    attrOfStyle_.fill(m_plain);
    lastKey_ = keyOf(m_plain);
    m_lastStyle = 0;
}

void MemoExLexer::recolourAll()
{
    resetStyles();
    QsciScintilla *ed = editor();
    if (!ed)
        return;
    announceStyle(Sci::STYLE_DEFAULT);
    announceStyle(0);
    // Only coloured lines hold styles other than plain (and lines edited since, which are
    // coloured before they are shown): the cost follows what was shown, not the length.
    applyChange();
    const long length = ed->SendScintilla(Sci::SCI_GETLENGTH);
    for (const LineRange &r : m_coloured) {
        const long from = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, (unsigned long)r.first);
        long to = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, (unsigned long)r.end);
        if (to < 0 || to > length)
            to = length;
        if (to > from) {
            ed->SendScintilla(Sci::SCI_STARTSTYLING, (unsigned long)from, 0L);
            ed->SendScintilla(Sci::SCI_SETSTYLING, (unsigned long)(to - from), 0L);
        }
    }
    m_coloured.clear();
    settleEndStyled();
    ed->viewport()->update();
}

TLineAttr MemoExLexer::styleAttr(int style) const
{
    if (style < 0 || style > kMaxStyle)
        return m_plain;
    return attrOfStyle_[size_t(style)];
}

const char *MemoExLexer::language() const
{
    return "MemoEx";
}

QString MemoExLexer::description(int style) const
{
    // Every number that can carry an attribute is described, so that QsciScintilla sets
    // up all of them when the lexer is attached; later changes then only edit styles that
    // Scintilla already has, which is safe while it paints.
    if (style < 0 || style > kMaxStyle || (isReserved(style) && style != Sci::STYLE_DEFAULT))
        return {};
    return style == 0 ? QStringLiteral("Plain") : QStringLiteral("Style %1").arg(style);
}

QColor MemoExLexer::color(int style) const
{
    return platform::fromWinColor(styleAttr(style).FC);
}

QColor MemoExLexer::paper(int style) const
{
    return platform::fromWinColor(styleAttr(style).BC);
}

QFont MemoExLexer::font(int style) const
{
    const uint8_t bits = styleAttr(style).Style;
    QFont f = m_plainFont;
    f.setBold(bits & fsBold);
    f.setItalic(bits & fsItalic);
    f.setUnderline(bits & fsUnderline);
    f.setStrikeOut(bits & fsStrikeOut);
    return f;
}

bool MemoExLexer::eolFill(int) const
{
    return false;
}

QColor MemoExLexer::defaultColor(int style) const
{
    return color(style);
}

QColor MemoExLexer::defaultPaper(int style) const
{
    return paper(style);
}

QFont MemoExLexer::defaultFont(int style) const
{
    return font(style);
}

void MemoExLexer::announceStyle(int style)
{
    emit colorChanged(color(style), style);
    emit fontChanged(font(style), style);
    emit paperChanged(paper(style), style);
}

int MemoExLexer::styleFor(const TLineAttr &attr)
{
    const uint64_t key = keyOf(attr);
    if (key == lastKey_)
        return m_lastStyle;
    int style = -1;
    if (key == keyOf(m_plain)) {
        style = 0;
    } else {
        for (const Entry &e : m_used)
            if (e.key == key) {
                style = e.style;
                break;
            }
    }
    if (style < 0) {
        int next = m_used.empty() ? 1 : m_used.back().style + 1;
        if (isReserved(next))
            next = Sci::STYLE_LASTPREDEFINED + 1;
        if (next > kMaxStyle) {
            // Out of style numbers: the rest shows plainly until the next recolouring.
            style = 0;
        } else {
            style = next;
            m_used.push_back({key, style});
            attrOfStyle_[size_t(style)] = TLineAttr{attr.FC, attr.BC, uint8_t(attr.Style & 0x0F), 0};
            announceStyle(style);
        }
    }
    lastKey_ = key;
    m_lastStyle = style;
    return style;
}

void MemoExLexer::setEditor(QsciScintilla *ed)
{
    QObject::disconnect(m_modified);
    m_coloured.clear();
    m_changedLine = -1;
    QsciLexerCustom::setEditor(ed);
    if (!ed)
        return;
    // The notices before a change are enough: the line it starts on, and the line count
    // before it, which the next use of the record compares with the count after it.
    const long mask = ed->SendScintilla(Sci::SCI_GETMODEVENTMASK);
    ed->SendScintilla(Sci::SCI_SETMODEVENTMASK,
                      (unsigned long)(mask | Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE));
    m_modified = connect(ed, &QsciScintillaBase::SCN_MODIFIED, this,
                         [this](int position, int type, const char *, int, int, int, int, int, int, int) {
                             noteChange(position, type);
                         });
}

void MemoExLexer::noteChange(int position, int modificationType)
{
    if (!(modificationType & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE)))
        return;
    applyChange();
    QsciScintilla *ed = editor();
    m_changedLine = int(ed->SendScintilla(Sci::SCI_LINEFROMPOSITION, (unsigned long)position));
    m_linesBeforeChange = int(ed->SendScintilla(Sci::SCI_GETLINECOUNT));
}

// A change that began on line L and added k lines (removed -k) leaves the lines before L as
// they were and the lines after the changed ones as they were, k lines further on; lines L
// to L + k are new or changed, and lose their colours.
void MemoExLexer::applyChange()
{
    if (m_changedLine < 0)
        return;
    QsciScintilla *ed = editor();
    const int line = m_changedLine;
    m_changedLine = -1;
    if (!ed || m_coloured.empty())
        return;
    const int added = int(ed->SendScintilla(Sci::SCI_GETLINECOUNT)) - m_linesBeforeChange;
    const int goneEnd = line + 1 + std::max(0, -added); // old lines [line, goneEnd) are gone
    auto it = rangeAtOrAfter(line);
    if (it == m_coloured.end())
        return;
    std::vector<LineRange> after;
    if (it->first < line)
        after.push_back({it->first, line});
    for (auto r = it; r != m_coloured.end(); ++r) {
        const int first = std::max(r->first, goneEnd);
        if (first < r->end)
            after.push_back({first + added, r->end + added});
    }
    m_coloured.erase(it, m_coloured.end());
    m_coloured.insert(m_coloured.end(), after.begin(), after.end());
}

std::vector<MemoExLexer::LineRange>::iterator MemoExLexer::rangeAtOrAfter(int line)
{
    return std::upper_bound(m_coloured.begin(), m_coloured.end(), line,
                            [](int l, const LineRange &r) { return l < r.end; });
}

bool MemoExLexer::isColoured(int line)
{
    applyChange();
    auto it = rangeAtOrAfter(line);
    return it != m_coloured.end() && it->first <= line;
}

int MemoExLexer::colouredLineCount()
{
    applyChange();
    int count = 0;
    for (const LineRange &r : m_coloured)
        count += r.end - r.first;
    return count;
}

void MemoExLexer::markColoured(int line)
{
    auto it = rangeAtOrAfter(line);
    if (it != m_coloured.end() && it->first <= line)
        return;
    const bool joinsBefore = it != m_coloured.begin() && std::prev(it)->end == line;
    const bool joinsAfter = it != m_coloured.end() && it->first == line + 1;
    if (joinsBefore && joinsAfter) {
        std::prev(it)->end = it->end;
        m_coloured.erase(it);
    } else if (joinsBefore) {
        std::prev(it)->end = line + 1;
    } else if (joinsAfter) {
        it->first = line;
    } else {
        m_coloured.insert(it, {line, line + 1});
    }
}

// Scintilla counts everything before its end of styling as styled and asks for styles
// only beyond it: keeping it at the first line not coloured makes it ask whenever it is
// about to draw such a line, wherever the coloured lines lie.
void MemoExLexer::settleEndStyled()
{
    QsciScintilla *ed = editor();
    int line = 0;
    if (!m_coloured.empty() && m_coloured.front().first == 0)
        line = m_coloured.front().end;
    long pos = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, (unsigned long)line);
    if (pos < 0)
        pos = ed->SendScintilla(Sci::SCI_GETLENGTH);
    ed->SendScintilla(Sci::SCI_STARTSTYLING, (unsigned long)pos, 0L);
}

// The line's bytes and its line end, the line end plain.
void MemoExLexer::colourLine(int line)
{
    QsciScintilla *ed = editor();
    const long start = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, (unsigned long)line);
    const long end = ed->SendScintilla(Sci::SCI_GETLINEENDPOSITION, (unsigned long)line);
    long next = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, (unsigned long)(line + 1));
    if (next < 0)
        next = ed->SendScintilla(Sci::SCI_GETLENGTH);
    const long n = end - start;
    if (start < 0 || n < 0 || next < end)
        return;
    m_styles.fill(0, next - start);
    if (n > 0 && m_colouring && m_handler) {
        const auto *text = reinterpret_cast<const char *>(
            ed->SendScintilla(Sci::SCI_GETRANGEPOINTER, (unsigned long)start, n));
        if (!text)
            return;
        // A copy, so that a handler can do anything without invalidating the text it reads.
        m_text.resize(n);
        std::memcpy(m_text.data(), text, size_t(n));
        m_attrs.assign(size_t(n) + 1, m_plain);
        m_handler(QByteArrayView(m_text), line, m_attrs.data());
        char *out = m_styles.data();
        for (long i = 0; i < n; ++i)
            out[i] = char(styleFor(m_attrs[size_t(i)]));
    }
    if (next > start) {
        ed->SendScintilla(Sci::SCI_STARTSTYLING, (unsigned long)start, 0L);
        ed->SendScintilla(Sci::SCI_SETSTYLINGEX, (uintptr_t)(next - start), m_styles.constData());
    }
    markColoured(line);
}

void MemoExLexer::colourLines(int first, int last)
{
    QsciScintilla *ed = editor();
    if (!ed)
        return;
    applyChange();
    first = std::max(first, 0);
    last = std::min(last, int(ed->SendScintilla(Sci::SCI_GETLINECOUNT)) - 1);
    for (int line = first; line <= last; ++line)
        if (!isColoured(line))
            colourLine(line);
    settleEndStyled();
}

void MemoExLexer::styleText(int, int end)
{
    QsciScintilla *ed = editor();
    if (!ed)
        return;
    // Scintilla wants the styles up to end, for drawing; of those lines the ones on screen
    // (the last one maybe in part) are coloured, the others when they come on screen.
    const long length = ed->SendScintilla(Sci::SCI_GETLENGTH);
    const long last = ed->SendScintilla(Sci::SCI_LINEFROMPOSITION,
                                        (unsigned long)std::clamp(long(end) - 1, 0L, length));
    const long topShown = ed->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    const long firstShown = ed->SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, (unsigned long)topShown);
    const long lastShown = ed->SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE,
                                             (unsigned long)(topShown + ed->SendScintilla(Sci::SCI_LINESONSCREEN)));
    colourLines(int(firstShown), int(std::min(last, lastShown)));
}

} // namespace widgets
