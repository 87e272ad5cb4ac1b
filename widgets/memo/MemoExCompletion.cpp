// The edit control's completion list: shown on Ctrl+Space, kept in list order, inserting names.
#include "widgets/memo/MemoEx.h"

#include "platform/Cp1252.h"
#include "widgets/memo/EditingRules.h"
#include "widgets/memo/MemoExView.h"

#include <QListWidget>

namespace widgets {

using Sci = QsciScintillaBase;

namespace {

constexpr long kCompletionWidth = 300;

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

} // namespace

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
    return m_view->SendScintilla(Sci::SCI_AUTOCACTIVE) != 0;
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
    m_view->SendScintilla(Sci::SCI_AUTOCSETSEPARATOR, static_cast<unsigned long>('\n'), 0L);
    m_view->SendScintilla(Sci::SCI_AUTOCSETIGNORECASE, 1UL, 0L);
    m_view->SendScintilla(Sci::SCI_AUTOCSETCASEINSENSITIVEBEHAVIOUR,
                          static_cast<unsigned long>(Sci::SC_CASEINSENSITIVEBEHAVIOUR_IGNORECASE), 0L);
    m_view->SendScintilla(Sci::SCI_AUTOCSETORDER, static_cast<unsigned long>(Sci::SC_ORDER_CUSTOM), 0L);
    m_view->SendScintilla(Sci::SCI_AUTOCSETAUTOHIDE, 0UL, 0L);
    m_view->SendScintilla(Sci::SCI_AUTOCSETCHOOSESINGLE, 0UL, 0L);
    m_view->SendScintilla(Sci::SCI_AUTOCSETDROPRESTOFWORD, 0UL, 0L);
    // Backspace inside the word selects anew with the shorter word instead of closing.
    m_view->SendScintilla(Sci::SCI_AUTOCSETCANCELATSTART, 0UL, 0L);
    m_view->SendScintilla(Sci::SCI_AUTOCSETMAXHEIGHT, 6UL, 0L);
    // 300 pixels wide; Scintilla takes the limit in average characters of the text's font.
    const long charWidth = qMax(1, textWidth("n"));
    m_view->SendScintilla(Sci::SCI_AUTOCSETMAXWIDTH, static_cast<unsigned long>(qMax(1L, kCompletionWidth / charWidth)),
                          0L);
    m_view->SendScintilla(Sci::SCI_AUTOCSTOPS, 0UL, "");
    m_view->SendScintilla(Sci::SCI_AUTOCSETFILLUPS, 0UL, fillUps.constData());
    m_view->SendScintilla(Sci::SCI_AUTOCSHOW, static_cast<unsigned long>(pos - wordStart),
                          m_completionList.constData());
    // Long shown texts end at the list's edge; a scroll bar would cover one of the six rows.
    if (QListWidget *list = completionListWidget())
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    selectCompletionEntry(wordBeforeCaret());
}

QListWidget *MemoEx::completionListWidget() const
{
    // Each showing makes a new list; the lists of earlier showings may not be gone yet.
    for (QListWidget *list : m_view->findChildren<QListWidget *>()) {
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
        m_view->SendScintilla(Sci::SCI_AUTOCSELECT, 0UL, "\x01");
        return;
    }
    // The rows are the entries in list order (Sci::SC_ORDER_CUSTOM).
    list->setCurrentRow(static_cast<int>(index));
}

void MemoEx::onCompletionSelected(const char *text, int position)
{
    // Scintilla would insert the shown text; the name alone goes in instead.
    m_view->SendScintilla(Sci::SCI_AUTOCCANCEL);
    const QByteArray shown(text);
    const qsizetype index = m_completionShown.indexOf(shown);
    if (index < 0)
        return;
    const QByteArray name = platform::cp1252::fromUnicode(m_completionNames[index]);
    replaceTarget(position, caretPosition(), name);
    m_view->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(position + name.size()));
}

} // namespace widgets
