/*
 * Drives ScriptSearch's find, replace and find-again actions against a MemoryText window and one
 * TSearchReplaceDlg that lives for the whole test. ScriptedDialogs stands in for the user:
 * handlers queued in dialogHandlers fill the dialog and press OK or cancel, queued answers reply
 * to the replace prompt, and shown messages and questions are recorded. After each action the
 * tests check the window's text, selection and undo or view counters, and the dialog's options and
 * histories. Two random tests compare replace-all with a loop over FindTextPosition.
 */
#include "editor/search/FindTxt.h"
#include "editor/search/ScriptSearch.h"
#include "editor/search/SearchReplaceDlgs.h"

#include "../MemoryText.h"
#include "support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <random>

using widgets::Answer;

namespace {

// Exact texts the recorded messages and prompt questions are compared with; find-again reports the
// first when nothing more is found, and replace reports the second.
const QString kNotLongerFound = QStringLiteral("The text was not (longer) found.");
const QString kNotFound = QStringLiteral("The text was not found.");
const QString kReplaceThis = QStringLiteral("Replace this occurence?");

class ScriptSearchTest : public ::testing::Test {
protected:
    // Each call makes a new window and a new ScriptSearch on it, but dialog and dialogs persist,
    // so options and histories carry over between opens in one test; caret is a 1-based position
    // and selected a length.
    void open(const QByteArray &text, qsizetype caret = 1, qsizetype selected = 0)
    {
        window = std::make_unique<MemoryText>(text, caret);
        window->setSelection(caret, selected);
        search = std::make_unique<ScriptSearch>(*window, dialog);
    }

    // The user fills the dialog as shown and presses OK.
    void onDialog(std::function<void(TSearchReplaceDlg &)> fill)
    {
        // The dialog arrives as a plain QDialog; the handler fills it, clicks OK and returns the
        // result the click left as the dialog's return code.
        dialogs.dialogHandlers.push_back([fill = std::move(fill)](QDialog &d) {
            auto &dlg = static_cast<TSearchReplaceDlg &>(d);
            fill(dlg);
            dlg.OKBtn->click();
            return dlg.result();
        });
    }
    void cancelDialog()
    {
        // Rejected without touching any control, as if the user closed the dialog.
        dialogs.dialogHandlers.push_back([](QDialog &) { return int(QDialog::Rejected); });
    }

    // Replace, from the replace page: what to look for, what to put in, the options.
    void replaceWith(const QString &find, const QString &put, bool all, bool prompt, bool wholeWords = true,
                     bool caseSensitive = false)
    {
        // Only the replace page's controls are set; the defaults of whole words on and case off
        // match the dialog's starting options.
        onDialog([=](TSearchReplaceDlg &d) {
            d.CBReplaceText->setEditText(find);
            d.CBReplacement->setEditText(put);
            d.CBReplaceAll->setChecked(all);
            d.CBPromptReplace->setChecked(prompt);
            d.CBWholeWordsR->setChecked(wholeWords);
            d.CBCaseSensitiveR->setChecked(caseSensitive);
        });
        search->ActEditReplaceExecute();
    }

    void find(const QString &text, bool wholeWords = true, bool caseSensitive = false)
    {
        // Only the search page's controls are set, so find leaves the replace page as it was.
        onDialog([=](TSearchReplaceDlg &d) {
            d.CBSearchText->setEditText(text);
            d.CBWholeWordsS->setChecked(wholeWords);
            d.CBCaseSensitiveS->setChecked(caseSensitive);
        });
        search->ActEditFindExecute();
    }

    QByteArray selected() const { return window->selectedText(); }

    ScriptedDialogs dialogs;
    TSearchReplaceDlg dialog;
    std::unique_ptr<MemoryText> window;
    std::unique_ptr<ScriptSearch> search;
};

} // namespace

TEST_F(ScriptSearchTest, DialogStartsAsCreatedAndFollowsItsMode)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Search / Replace"));
    EXPECT_EQ(dialog.Mode, 0);
    EXPECT_TRUE(dialog.WholeWords);
    EXPECT_FALSE(dialog.CaseSensitive);
    EXPECT_TRUE(dialog.ReplaceAll);
    EXPECT_TRUE(dialog.PromptOnReplace);
    EXPECT_EQ(dialog.CBPromptReplace->text(), QStringLiteral("prompt on peplace"));
    EXPECT_EQ(dialog.PageControl->tabText(0), QStringLiteral("search text"));
    EXPECT_EQ(dialog.PageControl->tabText(1), QStringLiteral("search and replace"));

    dialog.SetMode(1);
    EXPECT_EQ(dialog.OKBtn->text(), QStringLiteral("Replace"));
    EXPECT_EQ(dialog.PageControl->currentWidget(), dialog.TSSearchReplace);
    // Setting the page as the user would switches Mode and the OK text back, so the page in view
    // decides, not SetMode alone.
    dialog.PageControl->setCurrentWidget(dialog.TSSearch); // the user picks the page
    EXPECT_EQ(dialog.Mode, 0);
    EXPECT_EQ(dialog.OKBtn->text(), QStringLiteral("Search"));
}

TEST_F(ScriptSearchTest, FindAgainWalksToTheEndAndNeverWraps)
{
    open("ab x ab\r\nab\r\n", 3);
    find("ab");
    // In "ab x ab\r\nab\r\n" a search from caret 3 passes the "ab" at 1 and finds 6; find-again
    // starts behind the selection and finds 10.
    EXPECT_EQ(window->selStart(), 6);
    EXPECT_EQ(selected(), "ab");
    search->ActEditFindAgainExecute();
    EXPECT_EQ(window->selStart(), 10);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // Nothing lies behind 10, so the search reports and keeps the last hit instead of wrapping to
    // 1.
    search->ActEditFindAgainExecute();
    EXPECT_EQ(dialogs.messages, QStringList{kNotLongerFound});
    EXPECT_EQ(window->selStart(), 10); // the selection stays
    EXPECT_EQ(window->selLength(), 2);
}

TEST_F(ScriptSearchTest, FindsAtTheCaretAndBehindASelection)
{
    open("ab ab ab\r\n", 4);
    find("ab");
    EXPECT_EQ(window->selStart(), 4); // right at the caret

    // Opened with a word selected: that word is searched behind it.
    open("ab ab ab\r\n", 4, 2);
    dialogs.dialogHandlers.push_back([](QDialog &d) {
        auto &dlg = static_cast<TSearchReplaceDlg &>(d);
        EXPECT_EQ(dlg.CBSearchText->currentText(), QStringLiteral("ab"));
        dlg.OKBtn->click();
        return dlg.result();
    });
    search->ActEditFindExecute();
    // With the "ab" at 4 selected, the dialog opens holding that text and the search starts behind
    // the selection, at 6, finding 7.
    EXPECT_EQ(window->selStart(), 7);
}

TEST_F(ScriptSearchTest, WholeWordsPassOverLongerWords)
{
    open("abc xabc abc_ abc\r\n");
    find("abc");
    search->ActEditFindAgainExecute();
    // Whole words pass "xabc" at 5 and "abc_" at 10, because the x and the underscore join, and
    // land on 15.
    EXPECT_EQ(window->selStart(), 15);
    search->ActEditFindAgainExecute();
    EXPECT_EQ(dialogs.messages, QStringList{kNotLongerFound});
}

TEST_F(ScriptSearchTest, FindAgainWithoutASearchTextTellsNotFound)
{
    open("x\r\n");
    search->ActEditFindAgainExecute();
    EXPECT_EQ(dialogs.messages, QStringList{kNotLongerFound});

    // Opened with nothing selected and cancelled: the search text is now empty.
    dialog.SearchText = QStringLiteral("x");
    cancelDialog();
    // With nothing selected, the cancelled opening still clears SearchText, so the next find-again
    // has nothing to look for, reports again and selects nothing.
    search->ActEditFindExecute();
    EXPECT_TRUE(dialog.SearchText.isEmpty());
    search->ActEditFindAgainExecute();
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(window->selLength(), 0);
}

TEST_F(ScriptSearchTest, CancelledDialogStartsNothingButKeepsTheSelectionAsText)
{
    // "word" is selected and the whole-words box is unchecked beforehand; Cancel copies the
    // selection into SearchText but leaves WholeWords, searches nothing and keeps the selection
    // where it was.
    open("word word\r\n", 1, 4);
    dialog.CBWholeWordsS->setChecked(false);
    cancelDialog();
    search->ActEditFindExecute();
    EXPECT_EQ(dialog.SearchText, QStringLiteral("word"));
    EXPECT_TRUE(dialog.WholeWords); // options change only on OK
    EXPECT_EQ(window->selStart(), 1);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ScriptSearchTest, ThePageOnWhichOkIsPressedDecides)
{
    // Opened by find, closed on the replace page: replaces.
    open("a b a\r\n");
    onDialog([](TSearchReplaceDlg &d) {
        d.PageControl->setCurrentWidget(d.TSSearchReplace);
        d.CBReplaceText->setEditText("a");
        d.CBReplacement->setEditText("c");
        d.CBPromptReplace->setChecked(false);
    });
    search->ActEditFindExecute();
    // Whole words and replace-all keep their starting values, so both "a" are replaced without a
    // question.
    EXPECT_EQ(window->text(), QByteArray("c b c\r\n"));

    // Opened by replace, closed on the search page: finds, with the search page's options.
    open("A a\r\n");
    onDialog([](TSearchReplaceDlg &d) {
        d.PageControl->setCurrentWidget(d.TSSearch);
        d.CBSearchText->setEditText("a");
        d.CBCaseSensitiveS->setChecked(true);
        d.CBCaseSensitiveR->setChecked(false);
    });
    search->ActEditReplaceExecute();
    EXPECT_EQ(window->text(), QByteArray("A a\r\n"));
    // The search page's case-sensitive box wins over the replace page's, so the lowercase "a" at 3
    // is found and nothing is replaced.
    EXPECT_EQ(window->selStart(), 3);
    EXPECT_TRUE(dialog.CaseSensitive);
}

TEST_F(ScriptSearchTest, FindAgainAfterTheReplacePageUsesItsOptions)
{
    open("Ab ab\r\n");
    onDialog([](TSearchReplaceDlg &d) {
        d.CBSearchText->setEditText("ab");
        d.CBCaseSensitiveS->setChecked(false);
        d.CBReplaceText->setEditText("zz");
        d.CBCaseSensitiveR->setChecked(true);
        d.CBPromptReplace->setChecked(false);
    });
    search->ActEditReplaceExecute();
    EXPECT_EQ(dialogs.messages, QStringList{kNotFound});

    search->ActEditFindAgainExecute();
    // A search ignoring case would stop at "Ab" on 1; landing on 4 shows that find-again looked
    // for "ab" with the replace page's case option.
    EXPECT_EQ(window->selStart(), 4); // "ab" with case, as on the replace page
}

TEST_F(ScriptSearchTest, ReplaceAllWithoutPromptStartsAtTheCaret)
{
    open("x y x\r\nx\r\n", 3);
    replaceWith("x", "zz", true, false);
    // From caret 3 only the x at 5 and the x at 8 are replaced; the x at 1 lies before the caret
    // and stays.
    EXPECT_EQ(window->text(), QByteArray("x y zz\r\nzz\r\n"));
    EXPECT_TRUE(dialogs.messages.isEmpty()); // the loop ends silently
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(window->replacementsOutsideGroup, 0);
    // The counters show two undo steps, both replacements made with the view held, none outside an
    // undo group, and every hold and undo group released by the end.
    EXPECT_EQ(window->undoSteps, 2);                // one undo step each
    EXPECT_EQ(window->replacementsWithViewHeld, 2); // the view follows only at the end
    EXPECT_EQ(window->viewHolds, 0);
    EXPECT_EQ(window->undoDepth, 0);
}

TEST_F(ScriptSearchTest, PromptedReplaceAllIsAnUndoStepPerReplacementInView)
{
    open("x x x\r\n");
    dialogs.answers = {Answer::Yes, Answer::No, Answer::Yes};
    replaceWith("x", "y", true, true);
    // The answers go in order to the x at 1, 3 and 5: Yes, No, Yes; only the two Yes answers
    // become undo steps.
    EXPECT_EQ(window->text(), QByteArray("y x y\r\n"));
    EXPECT_EQ(window->undoSteps, 2);
    EXPECT_EQ(window->replacementsOutsideGroup, 0);
    EXPECT_EQ(window->replacementsWithViewHeld, 0); // every occurrence is shown as asked about
}

TEST_F(ScriptSearchTest, ReplacementThatHoldsTheTextLookedForEnds)
{
    open("a a a\r\n");
    replaceWith("a", "a a", true, false);
    // The search goes on behind each inserted "a a", so the a's it brings in are not replaced
    // again, and the loop ends after the three original ones.
    EXPECT_EQ(window->text(), QByteArray("a a a a a a\r\n"));
    EXPECT_EQ(window->replacements, 3);
}

TEST_F(ScriptSearchTest, EmptyReplacementDeletes)
{
    open("x ab ab\r\nab\r\n");
    replaceWith("ab", "", true, false);
    // Both occurrences go, the blanks around them stay, and no selection is left.
    EXPECT_EQ(window->text(), QByteArray("x  \r\n\r\n"));
    EXPECT_EQ(window->selLength(), 0);
}

TEST_F(ScriptSearchTest, WholeWordsLookAtTheTextAsReplaced)
{
    struct Case {
        QByteArray text;
        QString find, put;
        QByteArray expected;
    } cases[] = {
        {"+a+a", "+a", "-", "--"},  // "-" in front frees the next occurrence
        {"+a+a", "+a", "x", "x+a"}, // "x" in front joins it to a word
        {" +a+a", "+a", "", " "},   // deleted: the blank in front frees it
        {"x +a+a", "+a", "", "x "}, {"a_+a", "+a", "", "a_+a"},
    };
    // Traced: in "+a+a" with "-", the second "+a" then follows "-", a separator, and is replaced
    // too; with "x" it follows the x, which joins, and stays. Deleting in " +a+a" leaves the blank
    // in front of the second "+a", which frees it; in "a_+a" the underscore joins, so nothing
    // changes.
    for (const auto &c : cases) {
        open(c.text);
        replaceWith(c.find, c.put, true, false);
        EXPECT_EQ(window->text(), c.expected) << c.text.constData();
    }
}

// A window that turns each TAB entering it into four blanks, as the editor's does.
class TabExpandingText : public MemoryText {
public:
    using MemoryText::MemoryText;
    void replaceSelection(const QByteArray &t) override
    {
        // The expansion works on a copy of t, so the caller's bytes stay as they are, and
        // MemoryText receives the expanded text.
        MemoryText::replaceSelection(QByteArray(t).replace("\t", "    "));
    }
};

TEST_F(ScriptSearchTest, ReplaceAllFollowsTheTextAsTheWindowTookIt)
{
    TabExpandingText tabs("ab ab\r\nab\r\n");
    ScriptSearch tabSearch(tabs, dialog);
    onDialog([](TSearchReplaceDlg &d) {
        d.CBReplaceText->setEditText("ab");
        d.CBReplacement->setEditText("\tx");
        d.CBPromptReplace->setChecked(false);
    });
    tabSearch.ActEditReplaceExecute();
    // Each "ab" becomes five bytes; the search continues behind those five, not behind the two of
    // "\tx", so it never lands inside the blanks and finds the second and third "ab" in turn.
    EXPECT_EQ(tabs.text(), QByteArray("    x     x\r\n    x\r\n"));
}

TEST_F(ScriptSearchTest, PromptAnswersPassOverAndCancel)
{
    open("a a a a\r\n");
    dialogs.answers = {Answer::Yes, Answer::No, Answer::Yes, Answer::Cancel};
    // Four prompts come for the a's at 1, 3, 5 and 7: Yes, No, Yes, then Cancel at 7, which ends
    // the run with that a still selected.
    replaceWith("a", "b", true, true);
    EXPECT_EQ(window->text(), QByteArray("b a b a\r\n"));
    EXPECT_EQ(dialogs.questions.size(), 4);
    EXPECT_EQ(dialogs.questions.front(), kReplaceThis);
    EXPECT_EQ(window->selStart(), 7); // the cancelled occurrence stays selected
    EXPECT_EQ(window->selLength(), 1);
}

TEST_F(ScriptSearchTest, ReplaceOnceAndTheNotFoundMessage)
{
    open("a a\r\n");
    dialogs.answers = {Answer::No};
    replaceWith("a", "b", false, true);
    EXPECT_EQ(window->text(), QByteArray("a a\r\n"));
    // Replace-once asks about the first "a" only; No keeps the text and leaves that occurrence
    // selected.
    EXPECT_EQ(window->selStart(), 1); // after No the occurrence stays selected
    EXPECT_EQ(window->selLength(), 1);

    replaceWith("a", "b", false, false); // behind the selection
    EXPECT_EQ(window->text(), QByteArray("a b\r\n"));
    // The replaced text is left selected, so the third run starts behind it and finds no further
    // "a".
    EXPECT_EQ(selected(), "b");

    replaceWith("a", "b", false, false);
    EXPECT_EQ(dialogs.messages, QStringList{kNotFound});
}

TEST_F(ScriptSearchTest, ReplaceAllAgreesWithSearchingTheWholeTextEachTime)
{
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', ' ', '_', '+', '\xe9', '\xc9', 'A'};
    auto randomText = [&](int maxLength) {
        QByteArray t;
        const int n = std::uniform_int_distribution<int>(0, maxLength)(random);
        for (int i = 0; i < n; ++i)
            t.append(alphabet[std::uniform_int_distribution<int>(0, 7)(random)]);
        return t;
    };
    for (int round = 0; round < 300; ++round) {
        const QByteArray text = randomText(30);
        QByteArray pattern = randomText(3);
        if (pattern.isEmpty())
            pattern = "a";
        const QByteArray put = randomText(3);
        // round % 2 and round % 3 give all four combinations of the options, and the caret cycles
        // through the text.
        const bool wholeWords = round % 2;
        const bool caseSensitive = round % 3 == 0;
        // The caret runs from 1 to the size; an empty text uses 1.
        const qsizetype caret = text.isEmpty() ? 1 : 1 + round % text.size();

        // The rule as stated: a fresh search of the whole text after every replacement.
        QByteArray expected = text;
        qsizetype from = caret;
        for (;;) {
            const qsizetype p = FindTextPosition(expected, pattern, from, caseSensitive, wholeWords);
            if (p < 1)
                break;
            expected.replace(p - 1, pattern.size(), put);
            // The next search starts right behind the inserted text; with an empty replacement
            // that is p itself, so the bytes now joined there are searched afresh, as
            // WholeWordsLookAtTheTextAsReplaced expects.
            from = p + put.size();
        }

        open(text, caret);
        dialogs.messages.clear();
        // fromLatin1 turns each byte into the character of the same number; the alphabet avoids
        // 0x80 to 0x9F, where that differs from Windows-1252.
        replaceWith(QString::fromLatin1(pattern), QString::fromLatin1(put), true, false, wholeWords, caseSensitive);
        ASSERT_EQ(window->text(), expected)
            << "text '" << text.constData() << "' pattern '" << pattern.constData() << "' put '" << put.constData()
            << "' caret " << caret << " ww " << wholeWords << " cs " << caseSensitive;
    }
}

TEST_F(ScriptSearchTest, HistoriesFollowTheirRule)
{
    open("Begin begin    \r\n");
    find("Begin");
    find("begin");
    // Searching "Begin" and then "begin" leaves one entry, the latest spelling, so entries that
    // differ only in case count as one.
    ASSERT_EQ(dialog.CBSearchText->count(), 1);
    EXPECT_EQ(dialog.CBSearchText->itemText(0), QStringLiteral("begin"));
    find("end");
    EXPECT_EQ(dialog.CBSearchText->itemText(0), QStringLiteral("end"));
    EXPECT_EQ(dialog.CBSearchText->count(), 2);

    // Blanks only are searched but not remembered.
    open("Begin begin    \r\n");
    find("  ", false);
    // In "Begin begin    " the run of blanks starts at 12.
    EXPECT_EQ(window->selStart(), 12);
    EXPECT_EQ(dialog.CBSearchText->count(), 2);

    replaceWith("x", "y", true, false);
    replaceWith("X", " ", true, false);
    // "x" and then "X" leave one replace-text entry, the latest; the replacement " " is blanks
    // only, so "y" stays alone.
    EXPECT_EQ(dialog.CBReplaceText->count(), 1);
    EXPECT_EQ(dialog.CBReplaceText->itemText(0), QStringLiteral("X"));
    EXPECT_EQ(dialog.CBReplacement->count(), 1);
    EXPECT_EQ(dialog.CBReplacement->itemText(0), QStringLiteral("y"));
    EXPECT_EQ(dialog.CBSearchText->count(), 2); // the replace page leaves it alone
}

TEST_F(ScriptSearchTest, ShownDialogFocusesTheComboOfItsModeAndEnterPressesOk)
{
    open("ab ab\r\n", 2);
    for (int round = 0; round < 2; ++round) {
        dialogs.dialogHandlers.push_back([](QDialog &d) {
            auto &dlg = static_cast<TSearchReplaceDlg &>(d);
            dlg.show();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
            // Each showing focuses the combo of its mode, here the replace page's, even after
            // focus was moved to OK in the round before.
            EXPECT_EQ(QApplication::focusWidget(), dlg.CBReplaceText);
            dlg.OKBtn->setFocus(); // not kept for the next showing
            dlg.CancelBtnS->click();
            dlg.hide();
            return dlg.result();
        });
        search->ActEditReplaceExecute();
        dialogs.dialogHandlers.push_back([](QDialog &d) {
            auto &dlg = static_cast<TSearchReplaceDlg &>(d);
            dlg.show();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
            EXPECT_EQ(QApplication::focusWidget(), dlg.CBSearchText);
            QTest::keyClicks(dlg.CBSearchText, "ab");
            QTest::keyClick(dlg.CBSearchText, Qt::Key_Return);
            // Enter in the combo presses OK, which hides the dialog; a dialog that is still
            // visible did not close and counts as rejected.
            const int result = dlg.isVisible() ? int(QDialog::Rejected) : dlg.result();
            dlg.hide();
            return result;
        });
        search->ActEditFindExecute();
        // From the caret at 2 the next "ab" starts at 4; the selection is reset so that round two
        // starts the same way.
        EXPECT_EQ(window->selStart(), 4) << round;
        window->setSelection(2, 0);
    }
    // Two searches for "ab" leave a single history entry.
    EXPECT_EQ(dialog.CBSearchText->count(), 1);
}

TEST_F(ScriptSearchTest, PromptedReplaceAllAgreesWithSearchingTheWholeTextEachTime)
{
    std::mt19937 random(11);
    const char alphabet[] = {'a', 'b', ' ', '_', '+', '\xe9', 'A'};
    auto randomText = [&](int maxLength) {
        QByteArray t;
        const int n = std::uniform_int_distribution<int>(0, maxLength)(random);
        for (int i = 0; i < n; ++i)
            t.append(alphabet[std::uniform_int_distribution<int>(0, 6)(random)]);
        return t;
    };
    for (int round = 0; round < 2000; ++round) {
        const QByteArray text = randomText(20);
        QByteArray pattern = randomText(2);
        if (pattern.isEmpty())
            pattern = "a";
        const QByteArray put = randomText(2);
        const bool wholeWords = round % 2;
        const qsizetype caret = text.isEmpty() ? 1 : 1 + round % text.size();
        std::deque<Answer> answers;
        for (int i = 0; i < 30; ++i)
            answers.push_back(random() % 3 ? Answer::Yes : Answer::No);
        // Yes replaces and goes on behind the inserted text; No goes on behind the occurrence.
        QByteArray expected = text;
        qsizetype from = caret;
        size_t k = 0;
        for (;;) {
            // The prompted run never sets the case box, so it ignores case, as the dialog does at
            // the start.
            const qsizetype p = FindTextPosition(expected, pattern, from, false, wholeWords);
            if (p < 1)
                break;
            // Answers are used in the order the occurrences are found; after No the search goes on
            // behind the occurrence, pattern.size() bytes further.
            if (answers[k++] == Answer::Yes) {
                expected.replace(p - 1, pattern.size(), put);
                from = p + put.size();
            } else {
                from = p + pattern.size();
            }
        }
        open(text, caret);
        dialogs.messages.clear();
        dialogs.questions.clear();
        dialogs.answers = answers;
        replaceWith(QString::fromLatin1(pattern), QString::fromLatin1(put), true, true, wholeWords, false);
        ASSERT_EQ(window->text(), expected) << text.constData() << "|" << pattern.constData() << "|" << put.constData();
    }
}

TEST_F(ScriptSearchTest, TableCharactersTypedIntoTheBoxesAreSearchedAsTheirBytes)
{
    // One key per character, with the character as the key's text.
    const auto typeKeys = [](QWidget *target, const QString &text) {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &press);
        }
    };
    open("a \x80 b \x9a\r\n");
    onDialog([&](TSearchReplaceDlg &d) {
        d.CBSearchText->setEditText(QString());
        d.CBWholeWordsS->setChecked(false);
        // Of the two typed characters only "€" remains in the box and in the history; it is
        // searched as byte 0x80 and selects that byte.
        typeKeys(d.CBSearchText->lineEdit(), QString::fromUtf8("✓€"));
    });
    search->ActEditFindExecute();
    EXPECT_EQ(selected(), QByteArray("\x80"));
    EXPECT_EQ(dialog.CBSearchText->itemText(0), QString::fromUtf8("€"));

    // Case is ignored within the table: Š finds š.
    onDialog([&](TSearchReplaceDlg &d) {
        d.CBReplaceText->setEditText(QString());
        d.CBReplacement->setEditText(QString());
        // Š finds the lowercase byte 0x9A at 7 with case ignored; of "–日" only the dash stays, and
        // its single byte takes the place of the match.
        typeKeys(d.CBReplaceText->lineEdit(), QString::fromUtf8("Š"));
        typeKeys(d.CBReplacement->lineEdit(), QString::fromUtf8("–日"));
        d.CBWholeWordsR->setChecked(false);
        d.CBPromptReplace->setChecked(false);
    });
    search->ActEditReplaceExecute();
    EXPECT_EQ(window->text(), QByteArray("a \x80 b \x96\r\n"));
    EXPECT_EQ(dialog.CBReplacement->itemText(0), QString::fromUtf8("–"));
}
