// The edit control's drawing: room for the accents, and the characters 0x80 to 0x9F drawn by the table.
#include "widgets/memo/MemoEx.h"

#include "platform/Cp1252.h"
#include "platform/WinColor.h"
#include "widgets/memo/MemoExLexer.h"
#include "widgets/memo/MemoExView.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace widgets {

using Sci = QsciScintillaBase;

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
    font.setPointSizeF(qMax(2.0, font.pointSizeF() + m_view->SendScintilla(Sci::SCI_GETZOOM)));
    int ascent = 0, descent = 0, above = 0, below = 0;
    for (const int variant : {0, 1, 2, 3}) {
        font.setBold(variant & 1);
        font.setItalic(variant & 2);
        const QFontMetricsF metrics(font, m_view->viewport());
        ascent = qMax(ascent, static_cast<int>(std::floor(metrics.ascent())));
        descent = qMax(descent, static_cast<int>(std::floor(metrics.descent())));
        for (const QChar ch : table) {
            const QRectF ink = metrics.boundingRect(ch);
            above = qMax(above, static_cast<int>(std::ceil(-ink.top())));
            below = qMax(below, static_cast<int>(std::ceil(ink.bottom())));
        }
    }
    m_view->SendScintilla(Sci::SCI_SETEXTRAASCENT, static_cast<unsigned long>(qMax(0, above - ascent)));
    m_view->SendScintilla(Sci::SCI_SETEXTRADESCENT, static_cast<unsigned long>(qMax(0, below - descent)));
}

void MemoEx::viewPaint(QPaintEvent *event)
{
    m_view->basePaint(event);
    paintTableCharacters(event->rect());
}

namespace {

// How Scintilla shows a style, as its platform layer makes the font; glyphs on demand.
struct StyleLook {
    int style = -1;
    QRawFont font;
    QColor fore, back;
    bool underline = false;
    std::array<quint32, 32> glyphs{};
    std::array<bool, 32> glyphKnown{};

    // The glyph of a table character of the bytes 0x80 to 0x9F.
    quint32 glyph(unsigned char byte, QChar ch)
    {
        const size_t slot = byte - 0x80;
        if (!glyphKnown[slot]) {
            const QList<quint32> found = font.glyphIndexesForString(QString(ch));
            glyphs[slot] = found.isEmpty() ? 0 : found.first();
            glyphKnown[slot] = true;
        }
        return glyphs[slot];
    }
};

StyleLook styleLook(MemoExView &view, int style)
{
    const auto s = static_cast<unsigned long>(style);
    char face[128] = {};
    view.SendScintilla(Sci::SCI_STYLEGETFONT, s, face);
    QFont font;
    font.setFamily(QString::fromLatin1(face));
    const double points = view.SendScintilla(Sci::SCI_STYLEGETSIZEFRACTIONAL, s) / 100.0
                        + view.SendScintilla(Sci::SCI_GETZOOM);
    font.setPointSizeF(qMax(2.0, points));
    font.setItalic(view.SendScintilla(Sci::SCI_STYLEGETITALIC, s) != 0);
    // QScintilla hands Qt's own weight over as a negative number.
    font.setWeight(
        static_cast<QFont::Weight>(qBound(1L, std::abs(view.SendScintilla(Sci::SCI_STYLEGETWEIGHT, s)), 1000L)));
    StyleLook look;
    look.style = style;
    look.font = QRawFont::fromFont(font);
    look.fore = platform::fromWinColor(static_cast<int32_t>(view.SendScintilla(Sci::SCI_STYLEGETFORE, s)));
    look.back = platform::fromWinColor(static_cast<int32_t>(view.SendScintilla(Sci::SCI_STYLEGETBACK, s)));
    look.underline = view.SendScintilla(Sci::SCI_STYLEGETUNDERLINE, s) != 0;
    return look;
}

// Paints the table characters of an area of the view over Scintilla's drawing, a line at
// a time; the painter begins at the first such character, so most paints cost no painter.
class TableCharacterPainter {
public:
    TableCharacterPainter(const MemoEx &memo, MemoExView &view, const QRect &area, int lineHeight,
                          const QColor &selFore, const QColor &selBack)
        : m_memo(memo)
        , m_view(view)
        , m_area(area)
        , m_lineHeight(lineHeight)
        , m_selFore(selFore)
        , m_selBack(selBack)
        , m_overtype(!memo.insertMode())
        , m_caret(memo.caretPosition())
        , m_textLeft(static_cast<int>(view.SendScintilla(Sci::SCI_GETMARGINLEFT)))
    {
    }

    void paintLine(int line);

private:
    void paintCell(int pos, unsigned char byte, QChar ch, int y);
    StyleLook &lookOf(int style);
    bool isSelected(int position) const;
    void begin(const StyleLook &look);

    const MemoEx &m_memo;
    MemoExView &m_view;
    const QRect m_area;
    const int m_lineHeight;
    const QColor &m_selFore;
    const QColor &m_selBack;
    const bool m_overtype;
    const int m_caret;
    const int m_textLeft;
    QPainter m_painter;
    qreal m_ascent = 0;
    std::vector<StyleLook> m_looks;
};

void TableCharacterPainter::paintLine(int line)
{
    const int start = m_memo.lineStart(line);
    const int end = m_memo.lineEndPos(line);
    if (end <= start)
        return;
    const int y = static_cast<int>(m_view.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(start)));
    const auto positionAt = [&](int x) {
        return static_cast<int>(m_view.SendScintilla(Sci::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(qMax(0, x)),
                                                     static_cast<long>(y)));
    };
    const int from = qBound(start, positionAt(m_area.left()) - 1, end);
    const int to = qBound(from, positionAt(m_area.right() + 1) + 1, end);
    if (to <= from)
        return;
    const auto *bytes = reinterpret_cast<const unsigned char *>(
        m_view.SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), static_cast<long>(to - from)));
    if (!bytes)
        return;
    for (int i = 0; i < to - from; ++i) {
        const unsigned char byte = bytes[i];
        if (byte < 0x80 || byte >= 0xA0)
            continue;
        const QChar ch = platform::cp1252::charFor(byte);
        if (ch.unicode() < 0xA0)
            continue; // undefined in the table: stays the control character
        paintCell(from + i, byte, ch, y);
    }
}

void TableCharacterPainter::paintCell(int pos, unsigned char byte, QChar ch, int y)
{
    const long style = m_view.SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(pos));
    StyleLook &look = lookOf(static_cast<int>(style & 0xFF));
    if (!look.font.isValid())
        return;
    if (!m_painter.isActive())
        begin(look);
    const quint32 glyph = look.glyph(byte, ch);
    const bool selected = isSelected(pos);
    const QColor &fore = selected ? m_selFore : look.fore;
    const qreal x0 = m_view.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(pos));
    const qreal x1 = m_view.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(pos + 1));
    const int cellHeight = m_overtype && pos == m_caret ? m_lineHeight - 2 : m_lineHeight;
    m_painter.fillRect(QRectF(x0 + 1, y, x1 - x0 - 1, cellHeight), selected ? m_selBack : look.back);
    QGlyphRun run;
    run.setRawFont(look.font);
    run.setGlyphIndexes({glyph});
    run.setPositions({QPointF(0, 0)});
    m_painter.setPen(fore);
    m_painter.drawGlyphRun(QPointF(x0, y + m_ascent), run);
    if (look.underline)
        m_painter.fillRect(QRectF(x0 + 1, y + m_ascent + 1, x1 - x0 - 1, 1), fore);
}

StyleLook &TableCharacterPainter::lookOf(int style)
{
    for (StyleLook &look : m_looks)
        if (look.style == style)
            return look;
    m_looks.push_back(styleLook(m_view, style));
    return m_looks.back();
}

bool TableCharacterPainter::isSelected(int position) const
{
    const long count = m_view.SendScintilla(Sci::SCI_GETSELECTIONS);
    for (long i = 0; i < count; ++i) {
        const long start = m_view.SendScintilla(Sci::SCI_GETSELECTIONNSTART, static_cast<unsigned long>(i));
        const long end = m_view.SendScintilla(Sci::SCI_GETSELECTIONNEND, static_cast<unsigned long>(i));
        if (position >= start && position < end)
            return true;
    }
    return false;
}

void TableCharacterPainter::begin(const StyleLook &look)
{
    m_painter.begin(m_view.viewport());
    m_painter.setClipRect(QRect(m_textLeft, m_area.top(), qMax(0, m_area.right() + 1 - m_textLeft), m_area.height()));
    // As Scintilla truncates it, below the room it leaves above the text.
    m_ascent = std::floor(look.font.ascent()) + m_view.SendScintilla(Sci::SCI_GETEXTRAASCENT);
}

} // namespace

// Scintilla draws the bytes 0x80 to 0x9F as the Latin-1 control characters, which fonts
// show as empty boxes. Each cell of such a byte that the table defines is painted again,
// in the cell Scintilla measured for it, with its character in the style Scintilla used.
// The cell's left pixel column, where the caret and the margin line stand, is left alone.
void MemoEx::paintTableCharacters(const QRect &area)
{
    const int height = lineHeight();
    if (height <= 0)
        return;
    const int first = firstVisibleLine();
    const int top = first + qMax(0, area.top()) / height;
    const int bottom = qMin(lineCountEx() - 1, first + area.bottom() / height);
    TableCharacterPainter painter(*this, *m_view, area, height, m_selFore, m_selBack);
    for (int line = top; line <= bottom; ++line)
        painter.paintLine(line);
}

} // namespace widgets
