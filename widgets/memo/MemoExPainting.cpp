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

bool MemoEx::isSelected(int position) const
{
    const long count = m_view->SendScintilla(Sci::SCI_GETSELECTIONS);
    for (long i = 0; i < count; ++i) {
        const long start = m_view->SendScintilla(Sci::SCI_GETSELECTIONNSTART, static_cast<unsigned long>(i));
        const long end = m_view->SendScintilla(Sci::SCI_GETSELECTIONNEND, static_cast<unsigned long>(i));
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
    const int lineHeight = static_cast<int>(m_view->SendScintilla(Sci::SCI_TEXTHEIGHT, 0UL));
    if (lineHeight <= 0)
        return;
    const int first = static_cast<int>(m_view->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE));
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
        m_view->SendScintilla(Sci::SCI_STYLEGETFONT, s, face);
        QFont font;
        font.setFamily(QString::fromLatin1(face));
        const double points = m_view->SendScintilla(Sci::SCI_STYLEGETSIZEFRACTIONAL, s) / 100.0
                            + m_view->SendScintilla(Sci::SCI_GETZOOM);
        font.setPointSizeF(qMax(2.0, points));
        font.setItalic(m_view->SendScintilla(Sci::SCI_STYLEGETITALIC, s) != 0);
        // QScintilla hands Qt's own weight over as a negative number.
        font.setWeight(
            static_cast<QFont::Weight>(qBound(1L, std::abs(m_view->SendScintilla(Sci::SCI_STYLEGETWEIGHT, s)), 1000L)));
        Look look;
        look.style = style;
        look.font = QRawFont::fromFont(font);
        look.fore = platform::fromWinColor(static_cast<int32_t>(m_view->SendScintilla(Sci::SCI_STYLEGETFORE, s)));
        look.back = platform::fromWinColor(static_cast<int32_t>(m_view->SendScintilla(Sci::SCI_STYLEGETBACK, s)));
        look.underline = m_view->SendScintilla(Sci::SCI_STYLEGETUNDERLINE, s) != 0;
        looks.push_back(look);
        return looks.back();
    };

    QPainter painter;
    qreal ascent = 0;
    const bool overtype = !insertMode();
    const int caret = caretPosition();
    const int textLeft = static_cast<int>(m_view->SendScintilla(Sci::SCI_GETMARGINLEFT));

    for (int line = top; line <= bottom; ++line) {
        const int start = lineStart(line);
        const int end = lineEndPos(line);
        if (end <= start)
            continue;
        const int y = static_cast<int>(
            m_view->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(start)));
        const auto positionAt = [&](int x) {
            return static_cast<int>(m_view->SendScintilla(
                Sci::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(qMax(0, x)), static_cast<long>(y)));
        };
        const int from = qBound(start, positionAt(area.left()) - 1, end);
        const int to = qBound(from, positionAt(area.right() + 1) + 1, end);
        if (to <= from)
            continue;
        const auto *bytes = reinterpret_cast<const unsigned char *>(m_view->SendScintilla(
            Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), static_cast<long>(to - from)));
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
            const long style = m_view->SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(pos));
            Look &look = lookOf(static_cast<int>(style & 0xFF));
            if (!look.font.isValid())
                continue;
            if (!painter.isActive()) {
                painter.begin(m_view->viewport());
                painter.setClipRect(QRect(textLeft, area.top(), qMax(0, area.right() + 1 - textLeft), area.height()));
                // As Scintilla truncates it, below the room it leaves above the text.
                ascent = std::floor(look.font.ascent()) + m_view->SendScintilla(Sci::SCI_GETEXTRAASCENT);
            }
            const size_t slot = byte - 0x80;
            if (!look.glyphKnown[slot]) {
                const QList<quint32> glyphs = look.font.glyphIndexesForString(QString(ch));
                look.glyphs[slot] = glyphs.isEmpty() ? 0 : glyphs.first();
                look.glyphKnown[slot] = true;
            }
            const bool selected = isSelected(pos);
            const QColor &fore = selected ? m_selFore : look.fore;
            const qreal x0 = m_view->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(pos));
            const qreal x1 = m_view->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(pos + 1));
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

} // namespace widgets
