#pragma once

#include "widgets/memo/LineAttrs.h"

#include <Qsci/qscilexercustom.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QFont>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace widgets {

// Colours a QsciScintilla line by line through a GetLineAttrFn, and only the lines that are
// shown: a line's colours depend on that line alone, so a line off screen is coloured when it
// comes on screen, and an edit recolours only the lines that it touched. The lexer keeps a
// record of the coloured lines, moved along with the lines as text is inserted and removed,
// and keeps Scintilla's end of styling at the first line not coloured, so that Scintilla asks
// again whenever it is about to draw such a line. Each distinct combination of foreground,
// background and font style becomes a Scintilla style; the plain attributes are style 0.
// Positions are bytes: Scintilla runs in 8-bit mode.
class MemoExLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    explicit MemoExLexer(QObject *parent = nullptr);

    void setGetLineAttr(GetLineAttrFn handler);

    // The control's font (family, size and style), font colour and background colour.
    // Everything is coloured anew.
    void setPlain(const QFont &font, int32_t fontColor, int32_t background);
    const QFont &plainFont() const { return m_plainFont; }
    TLineAttr plainAttr() const { return m_plain; }

    // Off: every character shows plainly and the handler is not asked. Recolours on change.
    void setColouring(bool on);
    bool colouring() const { return m_colouring; }

    // Marks every line's colouring stale and repaints, so the handler is asked again for
    // every line shown (after the handler's settings changed).
    void recolourAll();

    // Colours the lines first to last (0-based) that are not coloured, shown or not: for a
    // need of their styles beyond the screen.
    void colourLines(int first, int last);
    // Whether a line's colours are in place, and how many lines have them.
    bool isColoured(int line);
    int colouredLineCount();

    // The attributes a style number stands for (plain for a number not in use).
    TLineAttr styleAttr(int style) const;
    // Style numbers in use, plain included.
    int stylesInUse() const { return int(m_used.size()) + 1; }

    const char *language() const override;
    QString description(int style) const override;
    QColor color(int style) const override;
    QColor paper(int style) const override;
    QFont font(int style) const override;
    bool eolFill(int style) const override;
    QColor defaultColor(int style) const override;
    QColor defaultPaper(int style) const override;
    QFont defaultFont(int style) const override;

    void setEditor(QsciScintilla *editor) override;
    // Colours the lines of the range that are shown and not coloured yet.
    void styleText(int start, int end) override;

private:
    int styleFor(const TLineAttr &attr);
    void announceStyle(int style);
    void resetStyles();
    void noteChange(int position, int modificationType);
    void applyChange();
    void colourLine(int line);
    void markColoured(int line);
    // Coloured lines [first, end).
    struct LineRange {
        int first;
        int end;
    };
    // The first coloured range that holds the line or lies after it.
    std::vector<LineRange>::iterator rangeAtOrAfter(int line);
    void settleEndStyled();

    GetLineAttrFn m_handler;
    bool m_colouring = true;
    QFont m_plainFont;
    TLineAttr m_plain;

    // Style number -> attributes; valid for numbers in m_used.
    std::array<TLineAttr, 256> attrOfStyle_{};
    struct Entry {
        uint64_t key;
        int style;
    };
    std::vector<Entry> m_used;
    uint64_t lastKey_ = 0;
    int m_lastStyle = 0;

    // Coloured lines, as ascending, disjoint, non-adjacent ranges.
    std::vector<LineRange> m_coloured;
    // The last change Scintilla announced, applied to the record at the next use of it,
    // when the number of lines it added or removed is known.
    int m_changedLine = -1;
    int m_linesBeforeChange = 0;
    QMetaObject::Connection m_modified;

    // One line at a time, reused between calls.
    QByteArray m_text;
    QByteArray m_styles;
    std::vector<TLineAttr> m_attrs;
};

} // namespace widgets
