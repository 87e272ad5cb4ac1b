/*
 * Adapts the editor's memo to the searchable text that find and replace work on, turning the
 * memo's 0-based selection into the 1-based positions they use. Each text() call rebuilds the
 * whole file text from the editor.
 */
#pragma once

#include "editor/document/ScriptFile.h"
#include "editor/search/ScriptSearch.h"
#include "widgets/memo/MemoEx.h"

// The window's text as find and replace see it: 1-based byte positions in the text with
// every line followed by CR LF.
class ChildSearchText : public SearchableText {
public:
    explicit ChildSearchText(widgets::MemoEx &memo)
        : m_memo(memo)
    {
    }

    QByteArray text() const override { return scriptfile::fileBytesFromEditorText(m_memo.textView()); }
    QByteArray selectedText() const override { return m_memo.selectedBytes(); }
    qsizetype selStart() const override { return m_memo.selStart() + 1; }
    qsizetype selLength() const override { return m_memo.selLength(); }
    void setSelection(qsizetype start, qsizetype length) override
    {
        // Searches give 1-based positions, the memo 0-based.
        m_memo.setSelStart(static_cast<int>(start - 1));
        // A zero length leaves the memo's selection length as the start setter left it.
        if (length > 0)
            m_memo.setSelLength(static_cast<int>(length));
        // While the view is held, scrolling to the caret is skipped; releaseView ends the hold.
        if (!m_memo.isViewHeld())
            m_memo.ensureCursorVisible();
    }
    void replaceSelection(const QByteArray &text) override { m_memo.replaceSelection(text); }
    void beginUndoGroup() override { m_memo.beginUndoAction(); }
    void endUndoGroup() override { m_memo.endUndoAction(); }
    void holdView() override { m_memo.holdView(); }
    void releaseView() override { m_memo.releaseView(); }

private:
    widgets::MemoEx &m_memo;
};
