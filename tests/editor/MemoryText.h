#pragma once

#include "editor/search/ScriptSearch.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <vector>

// An editor window's text in memory, for find and replace without a window. A gap buffer,
// as under the real edit control, so that many replacements stay cheap.
class MemoryText : public SearchableText {
public:
    // The caret is 1-based. The text is copied and kGrow spare bytes are added as the gap at the
    // end; for "abc" the buffer holds 4099 bytes with the gap at [3, 4099).
    explicit MemoryText(const QByteArray &text = {}, qsizetype caret = 1)
    {
        m_buf.assign(text.begin(), text.end());
        m_buf.resize(m_buf.size() + kGrow);
        m_gapStart = text.size();
        m_gapEnd = static_cast<qsizetype>(m_buf.size());
        m_selStart = caret;
    }

    // Joins the bytes before the gap with the bytes after it, so the gap never shows in the text.
    QByteArray text() const override
    {
        QByteArray out;
        out.reserve(size());
        out.append(m_buf.data(), m_gapStart);
        out.append(m_buf.data() + m_gapEnd, static_cast<qsizetype>(m_buf.size()) - m_gapEnd);
        return out;
    }
    QByteArray selectedText() const override
    {
        QByteArray out;
        for (qsizetype i = 0; i < m_selLength; ++i)
            out.append(at(m_selStart - 1 + i));
        return out;
    }
    qsizetype selStart() const override { return m_selStart; }
    qsizetype selLength() const override { return m_selLength; }
    void setSelection(qsizetype start, qsizetype length) override
    {
        // Start is kept in 1..size()+1 and length never runs past the end. For size 10, start 12
        // becomes 11 and length 5 becomes 0.
        m_selStart = std::clamp<qsizetype>(start, 1, size() + 1);
        m_selLength = std::clamp<qsizetype>(length, 0, size() + 1 - m_selStart);
        // Counted on every call, including calls whose values were clamped.
        ++selections;
    }
    void replaceSelection(const QByteArray &t) override
    {
        // The gap is moved to the 0-based start of the selection, so the selected bytes lie right
        // after it; widening m_gapEnd then deletes them.
        moveGap(m_selStart - 1);
        m_gapEnd += m_selLength; // the selection falls into the gap
        // The buffer grows only when the free room is smaller than the new text.
        if (m_gapEnd - m_gapStart < t.size())
            growGap(t.size());
        std::memcpy(m_buf.data() + m_gapStart, t.constData(), t.size());
        m_gapStart += t.size();
        // The start stays put and the selection now covers the inserted text. For "abcdef" with
        // selection (2,3), "bcd", replaced by "X": the gap moves to 1, absorbs 3 bytes, "X" is
        // copied in, the text becomes "aXef" and the selection (2,1).
        m_selLength = t.size();
        ++replacements;
        if (undoDepth == 0)
            ++replacementsOutsideGroup;
        if (viewHolds > 0)
            ++replacementsWithViewHeld;
    }
    void beginUndoGroup() override
    {
        // Only the outermost begin counts, so nested groups add a single undo step.
        if (undoDepth++ == 0)
            ++undoSteps;
    }
    void endUndoGroup() override { --undoDepth; }
    void holdView() override { ++viewHolds; }
    void releaseView() override { --viewHolds; }

    // The logical size leaves the gap out.
    qsizetype size() const { return static_cast<qsizetype>(m_buf.size()) - (m_gapEnd - m_gapStart); }

    int selections = 0;
    int replacements = 0;
    int replacementsOutsideGroup = 0;
    int replacementsWithViewHeld = 0;
    int undoDepth = 0;
    int undoSteps = 0; // outermost undo groups begun
    int viewHolds = 0;

private:
    static constexpr qsizetype kGrow = 4096;

    // Logical indexes at or past the gap are shifted by the gap's width.
    char at(qsizetype i) const { return i < m_gapStart ? m_buf[i] : m_buf[i + m_gapEnd - m_gapStart]; }

    // Moving left shifts the n bytes before the gap to its far end; moving right shifts the n
    // bytes after it to its start. memmove is used because the ranges can overlap. For a gap
    // [3,10) and pos 1, bytes 1..2 go to 8..9 and the gap becomes [1,8).
    void moveGap(qsizetype pos)
    {
        if (pos < m_gapStart) {
            const qsizetype n = m_gapStart - pos;
            std::memmove(m_buf.data() + m_gapEnd - n, m_buf.data() + pos, n);
            m_gapStart -= n;
            m_gapEnd -= n;
        } else if (pos > m_gapStart) {
            const qsizetype n = pos - m_gapStart;
            std::memmove(m_buf.data() + m_gapStart, m_buf.data() + m_gapEnd, n);
            m_gapStart += n;
            m_gapEnd += n;
        }
    }

    void growGap(qsizetype need)
    {
        // The gap grows by at least need, otherwise by half the buffer plus kGrow, so that
        // repeated replacements grow the buffer rarely.
        const qsizetype extra = std::max(need, static_cast<qsizetype>(m_buf.size()) / 2 + kGrow);
        const qsizetype tail = static_cast<qsizetype>(m_buf.size()) - m_gapEnd;
        m_buf.resize(m_buf.size() + extra);
        // The bytes after the gap are moved to the new end of the buffer, which widens the gap by
        // extra.
        std::memmove(m_buf.data() + m_buf.size() - tail, m_buf.data() + m_gapEnd, tail);
        m_gapEnd = static_cast<qsizetype>(m_buf.size()) - tail;
    }

    // Bytes in [m_gapStart, m_gapEnd) are the gap and are not part of the text.
    std::vector<char> m_buf;
    qsizetype m_gapStart = 0;
    qsizetype m_gapEnd = 0;
    qsizetype m_selStart = 1;
    qsizetype m_selLength = 0;
};
