#include "platform/MemoExLexer.h"

#include "platform/WinColor.h"

#include <Qsci/qsciscintilla.h>
#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <cstring>

namespace platform {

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
    , plainFont_(QStringLiteral("Courier New"), 9)
{
    plainFont_.setFixedPitch(true);
    plain_ = TLineAttr{0, 0xFFFFFF, styleBitsOf(plainFont_), 0};
    resetStyles();
}

void MemoExLexer::setGetLineAttr(GetLineAttrFn handler)
{
    handler_ = std::move(handler);
    recolourAll();
}

void MemoExLexer::setPlain(const QFont &font, int32_t fontColor, int32_t background)
{
    plainFont_ = font;
    plain_ = TLineAttr{fontColor, background, styleBitsOf(font), 0};
    recolourAll();
}

void MemoExLexer::setColouring(bool on)
{
    if (colouring_ == on)
        return;
    colouring_ = on;
    recolourAll();
}

void MemoExLexer::resetStyles()
{
    used_.clear();
    attrOfStyle_.fill(plain_);
    lastKey_ = keyOf(plain_);
    lastStyle_ = 0;
}

void MemoExLexer::recolourAll()
{
    resetStyles();
    QsciScintilla *ed = editor();
    if (!ed)
        return;
    announceStyle(Sci::STYLE_DEFAULT);
    announceStyle(0);
    // Drops every line's styling, then marks all of it stale (clearing alone counts the
    // text as styled); Scintilla asks again for the lines it shows next. Text not styled
    // yet, as a script just loaded, has nothing to drop, and clearing would pass over
    // every byte of it.
    if (ed->SendScintilla(Sci::SCI_GETENDSTYLED) > 0)
        ed->SendScintilla(Sci::SCI_CLEARDOCUMENTSTYLE);
    ed->SendScintilla(Sci::SCI_STARTSTYLING, 0UL, 0L);
    ed->viewport()->update();
}

TLineAttr MemoExLexer::styleAttr(int style) const
{
    if (style < 0 || style > kMaxStyle)
        return plain_;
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
    return fromWinColor(styleAttr(style).FC);
}

QColor MemoExLexer::paper(int style) const
{
    return fromWinColor(styleAttr(style).BC);
}

QFont MemoExLexer::font(int style) const
{
    const uint8_t bits = styleAttr(style).Style;
    QFont f = plainFont_;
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
        return lastStyle_;
    int style = -1;
    if (key == keyOf(plain_)) {
        style = 0;
    } else {
        for (const Entry &e : used_)
            if (e.key == key) {
                style = e.style;
                break;
            }
    }
    if (style < 0) {
        int next = used_.empty() ? 1 : used_.back().style + 1;
        if (isReserved(next))
            next = Sci::STYLE_LASTPREDEFINED + 1;
        if (next > kMaxStyle) {
            // Out of style numbers: the rest shows plainly until the next recolouring.
            style = 0;
        } else {
            style = next;
            used_.push_back({key, style});
            attrOfStyle_[size_t(style)] = TLineAttr{attr.FC, attr.BC, uint8_t(attr.Style & 0x0F), 0};
            announceStyle(style);
        }
    }
    lastKey_ = key;
    lastStyle_ = style;
    return style;
}

void MemoExLexer::styleText(int start, int end)
{
    QsciScintilla *ed = editor();
    if (!ed)
        return;
    const long length = ed->SendScintilla(Sci::SCI_GETLENGTH);
    start = std::clamp(start, 0, int(length));
    end = std::clamp(end, start, int(length));
    // Whole lines, their line ends included.
    const long firstLine = ed->SendScintilla(Sci::SCI_LINEFROMPOSITION, (unsigned long)start);
    const long lastLine = ed->SendScintilla(Sci::SCI_LINEFROMPOSITION, (unsigned long)std::max(start, end - 1));
    const long rangeStart = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, (unsigned long)firstLine);
    long rangeEnd = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, (unsigned long)(lastLine + 1));
    if (rangeEnd < 0 || rangeEnd > length)
        rangeEnd = length;
    const long rangeLength = rangeEnd - rangeStart;
    if (rangeLength <= 0)
        return;

    // A copy, so that a handler can do anything without invalidating the text it reads.
    text_.resize(rangeLength);
    const auto *text = reinterpret_cast<const char *>(
        ed->SendScintilla(Sci::SCI_GETRANGEPOINTER, (unsigned long)rangeStart, rangeLength));
    if (!text)
        return;
    std::memcpy(text_.data(), text, size_t(rangeLength));
    styles_.resize(rangeLength);
    std::memset(styles_.data(), 0, size_t(rangeLength));

    if (colouring_ && handler_) {
        for (long line = firstLine; line <= lastLine; ++line) {
            const long ls = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, (unsigned long)line) - rangeStart;
            const long le = ed->SendScintilla(Sci::SCI_GETLINEENDPOSITION, (unsigned long)line) - rangeStart;
            const long n = le - ls;
            if (n <= 0)
                continue;
            attrs_.assign(size_t(n) + 1, plain_);
            handler_(QByteArrayView(text_.constData() + ls, n), int(line), attrs_.data());
            char *out = styles_.data() + ls;
            for (long i = 0; i < n; ++i)
                out[i] = char(styleFor(attrs_[size_t(i)]));
        }
    }

    startStyling(int(rangeStart));
    ed->SendScintilla(Sci::SCI_SETSTYLINGEX, (uintptr_t)rangeLength, styles_.constData());
}

} // namespace platform
