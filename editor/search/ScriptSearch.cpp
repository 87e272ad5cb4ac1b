#include "editor/search/ScriptSearch.h"

#include "editor/search/FindTxt.h"
#include "editor/search/SearchReplaceDlgs.h"
#include "platform/Cp1252.h"

namespace {

// Holds a text's view for the lifetime of the object; with no text, nothing.
class HeldView {
public:
    explicit HeldView(SearchableText *target)
        : m_target(target)
    {
        if (m_target)
            m_target->holdView();
    }
    ~HeldView()
    {
        if (m_target)
            m_target->releaseView();
    }
    HeldView(const HeldView &) = delete;
    HeldView &operator=(const HeldView &) = delete;

private:
    SearchableText *m_target;
};

} // namespace

ScriptSearch::ScriptSearch(SearchableText &target, TSearchReplaceDlg &dialog, QWidget *parent)
    : m_target(target)
    , m_dialog(dialog)
    , m_parent(parent)
{
}

void ScriptSearch::ActEditFindExecute()
{
    m_dialog.SetMode(0);
    m_dialog.SetSearchText(platform::cp1252::toUnicode(m_target.selectedText()));
    runDialog();
}

void ScriptSearch::ActEditReplaceExecute()
{
    m_dialog.SetMode(1);
    m_dialog.SetReplaceText(platform::cp1252::toUnicode(m_target.selectedText()));
    runDialog();
}

void ScriptSearch::ActEditFindAgainExecute()
{
    FindNext();
}

// The page on which OK was pressed decides, not the command that opened the dialog.
void ScriptSearch::runDialog()
{
    if (widgets::dialogs().exec(m_dialog) != QDialog::Accepted)
        return;
    if (m_dialog.Mode == 1)
        DoReplace();
    else
        FindNext();
}

void ScriptSearch::FindNext()
{
    const QByteArray pattern = platform::cp1252::fromUnicode(m_dialog.SearchText);
    const qsizetype from = m_target.selStart() + m_target.selLength();
    const qsizetype p = FindTextPosition(m_target.text(), pattern, from, m_dialog.CaseSensitive, m_dialog.WholeWords);
    if (p < 1) {
        widgets::dialogs().message(m_parent, QStringLiteral("The text was not (longer) found."));
        return;
    }
    m_target.setSelection(p, pattern.size());
}

void ScriptSearch::DoReplace()
{
    const QByteArray pattern = platform::cp1252::fromUnicode(m_dialog.ReplaceText);
    const QByteArray replacement = platform::cp1252::fromUnicode(m_dialog.Replacement);
    const bool caseSensitive = m_dialog.CaseSensitive;
    const bool wholeWords = m_dialog.WholeWords;

    // One copy of the text serves the whole run. Each search starts behind the last
    // occurrence handled, and from there on the window's text is still this copy, only
    // shifted by what the replacements so far added or removed. Copying the text anew
    // after each replacement would make replace all quadratic.
    const QByteArray snapshot = m_target.text();
    qsizetype shift = 0; // window position = snapshot position + shift, from `from` on
    qsizetype from = m_target.selStart() + m_target.selLength();
    // The window's byte in front of `from`, which a whole-word test looks at; it may
    // belong to an inserted text the copy lacks. -1: `from` begins the text.
    auto snapshotByte = [&](qsizetype position) {
        const qsizetype i = position - 1 - shift;
        return i >= 0 && i < snapshot.size() ? static_cast<int>(static_cast<unsigned char>(snapshot[i])) : -1;
    };
    int before = from > 1 ? snapshotByte(from - 1) : -1;

    auto next = [&]() -> qsizetype {
        const qsizetype length = snapshot.size() + shift;
        if (from < 1 || from > length || pattern.isEmpty() || pattern.size() > length)
            return -1;
        const qsizetype i = findInTail(snapshot, from - 1 - shift, before, pattern, caseSensitive, wholeWords);
        return i < 0 ? -1 : i + 1 + shift;
    };

    qsizetype p = next();
    if (p < 1) {
        widgets::dialogs().message(m_parent, QStringLiteral("The text was not found."));
        return;
    }
    if (!m_dialog.ReplaceAll) {
        ReplaceCurrent(p, pattern.size(), replacement);
        return;
    }
    // Without questions no step is seen: the view follows only to where the run ends,
    // instead of laying out the line of every occurrence.
    const HeldView held(m_dialog.PromptOnReplace ? nullptr : &m_target);
    while (p > 0) {
        const int beforeOccurrence = p == from ? before : (p > 1 ? snapshotByte(p - 1) : -1);
        const widgets::Answer answer = ReplaceCurrent(p, pattern.size(), replacement);
        if (answer == widgets::Answer::Cancel)
            return;
        const qsizetype newFrom = m_target.selStart() + m_target.selLength();
        if (answer == widgets::Answer::Yes) {
            const qsizetype inserted = newFrom - p;
            if (inserted <= 0)
                before = beforeOccurrence;
            else if (inserted == replacement.size())
                before = static_cast<unsigned char>(replacement.back());
            else // the window changed the text on its way in
                before = static_cast<unsigned char>(m_target.selectedText().back());
            shift += inserted - pattern.size();
        } else {
            before = snapshotByte(newFrom - 1);
        }
        from = newFrom;
        p = next();
    }
}

widgets::Answer ScriptSearch::ReplaceCurrent(qsizetype p, qsizetype length, const QByteArray &replacement)
{
    m_target.setSelection(p, length);
    const widgets::Answer answer = m_dialog.PromptOnReplace
                                     ? widgets::dialogs().confirm(m_parent, QStringLiteral("Replace this occurence?"))
                                     : widgets::Answer::Yes;
    if (answer == widgets::Answer::Yes) {
        m_target.beginUndoGroup();
        m_target.replaceSelection(replacement);
        m_target.endUndoGroup();
    }
    return answer;
}
