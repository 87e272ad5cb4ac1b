/*
 * Builds the one search and replace dialog: two tab pages with editable history combo boxes and
 * option check boxes, and an OK button whose label follows the page. Its public fields are the
 * state callers read. Changing tabs runs SetMode, so Mode tracks the visible page, and showEvent
 * brings back the page of Mode each time the dialog is shown. OKBtnClick copies the widgets into
 * the fields, takes the whole-word and case options from the current Mode's page only, records the
 * entered texts in their histories and then accepts.
 */
#include "editor/search/SearchReplaceDlgs.h"

#include "widgets/Cp1252Validator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QComboBox *historyCombo(QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(true);
    // The history follows our own rule, and what the user typed is what is searched:
    // no insertion on Enter and no completion from the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    // Duplicates are kept out by addToHistory, which removes an entry equal to the text ignoring
    // case, not by the combo box itself.
    combo->setDuplicatesEnabled(true);
    // Searched for, and put in, as the script's 8-bit text.
    widgets::acceptCp1252Only(combo);
    return combo;
}

} // namespace

void addToHistory(QComboBox &combo, const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    // Qt::MatchFixedString without Qt::MatchCaseSensitive ignores case.
    const int old = combo.findText(text, Qt::MatchFixedString);
    if (old >= 0)
        combo.removeItem(old);
    combo.insertItem(0, text);
    combo.setCurrentIndex(0);
    combo.setEditText(text);
}

TSearchReplaceDlg::TSearchReplaceDlg(QWidget *parent)
    : widgets::ScreenCentredDialog(parent)
{
    setWindowTitle(QStringLiteral("Search / Replace"));
    // The layout uses fixed pixel positions: the tab widget takes the top 177 pixels, and the
    // buttons sit in the strip below it at y 182.
    setFixedSize(313, 214);

    PageControl = new QTabWidget(this);
    PageControl->setGeometry(0, 0, 313, 177);

    TSSearch = new QWidget;
    auto *searchLayout = new QVBoxLayout(TSSearch);
    searchLayout->addWidget(new QLabel(QStringLiteral("text to search"), TSSearch));
    CBSearchText = historyCombo(TSSearch);
    searchLayout->addWidget(CBSearchText);
    CBWholeWordsS = new QCheckBox(QStringLiteral("whole words only"), TSSearch);
    CBWholeWordsS->setChecked(true);
    searchLayout->addWidget(CBWholeWordsS);
    CBCaseSensitiveS = new QCheckBox(QStringLiteral("case sensitive"), TSSearch);
    searchLayout->addWidget(CBCaseSensitiveS);
    searchLayout->addStretch();
    PageControl->addTab(TSSearch, QStringLiteral("search text"));

    TSSearchReplace = new QWidget;
    auto *replaceLayout = new QGridLayout(TSSearchReplace);
    replaceLayout->addWidget(new QLabel(QStringLiteral("text to replace"), TSSearchReplace), 0, 0, 1, 2);
    CBReplaceText = historyCombo(TSSearchReplace);
    replaceLayout->addWidget(CBReplaceText, 1, 0, 1, 2);
    replaceLayout->addWidget(new QLabel(QStringLiteral("replacement:"), TSSearchReplace), 2, 0, 1, 2);
    CBReplacement = historyCombo(TSSearchReplace);
    replaceLayout->addWidget(CBReplacement, 3, 0, 1, 2);
    CBWholeWordsR = new QCheckBox(QStringLiteral("whole words only"), TSSearchReplace);
    // The initial check states agree with the field values FormCreate sets, so fields and widgets
    // start out the same.
    CBWholeWordsR->setChecked(true);
    replaceLayout->addWidget(CBWholeWordsR, 4, 0);
    CBCaseSensitiveR = new QCheckBox(QStringLiteral("case sensitive"), TSSearchReplace);
    replaceLayout->addWidget(CBCaseSensitiveR, 5, 0);
    CBPromptReplace = new QCheckBox(QStringLiteral("prompt on peplace"), TSSearchReplace);
    CBPromptReplace->setChecked(true);
    replaceLayout->addWidget(CBPromptReplace, 4, 1);
    CBReplaceAll = new QCheckBox(QStringLiteral("replace all"), TSSearchReplace);
    CBReplaceAll->setChecked(true);
    replaceLayout->addWidget(CBReplaceAll, 5, 1);
    replaceLayout->setRowStretch(6, 1);
    PageControl->addTab(TSSearchReplace, QStringLiteral("search and replace"));

    OKBtn = new QPushButton(QStringLiteral("Search"), this);
    OKBtn->setDefault(true);
    OKBtn->setGeometry(8, 182, 75, 25);
    CancelBtnS = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtnS->setGeometry(88, 182, 75, 25);
    // Only the default button answers Enter, whichever button has the focus.
    OKBtn->setAutoDefault(false);
    CancelBtnS->setAutoDefault(false);

    connect(OKBtn, &QPushButton::clicked, this, &TSearchReplaceDlg::OKBtnClick);
    connect(CancelBtnS, &QPushButton::clicked, this, &QDialog::reject);
    // Connected only after both pages are added, so building the tabs never runs SetMode on a
    // half-built dialog.
    connect(PageControl, &QTabWidget::currentChanged, this, &TSearchReplaceDlg::PageControlChange);

    FormCreate();
}

void TSearchReplaceDlg::FormCreate()
{
    Mode = 0;
    WholeWords = true;
    CaseSensitive = false;
    ReplaceAll = true;
    PromptOnReplace = true;
    CBSearchText->setEditText(QString());
}

// Only 0 and 1 change the visible page; any other value is stored, but here OKBtnClick then reads
// no per-page options and records no history.
void TSearchReplaceDlg::SetMode(uint8_t mode)
{
    Mode = mode;
    if (Mode == 0) {
        OKBtn->setText(QStringLiteral("Search"));
        PageControl->setCurrentWidget(TSSearch);
        CBSearchText->setFocus();
    } else if (Mode == 1) {
        OKBtn->setText(QStringLiteral("Replace"));
        PageControl->setCurrentWidget(TSSearchReplace);
        CBReplaceText->setFocus();
    }
}

void TSearchReplaceDlg::SetSearchText(const QString &text)
{
    SearchText = text;
    CBSearchText->setEditText(text);
}

void TSearchReplaceDlg::SetReplaceText(const QString &text)
{
    ReplaceText = text;
    CBReplaceText->setEditText(text);
}

void TSearchReplaceDlg::showEvent(QShowEvent *event)
{
    // Selecting a different page emits currentChanged, which runs SetMode with the same Mode
    // again, so the button label and focus match the page.
    PageControl->setCurrentWidget(Mode == 1 ? TSSearchReplace : TSSearch);
    widgets::ScreenCentredDialog::showEvent(event);
}

void TSearchReplaceDlg::PageControlChange(int index)
{
    if (PageControl->widget(index) == TSSearch)
        SetMode(0);
    else if (PageControl->widget(index) == TSSearchReplace)
        SetMode(1);
}

void TSearchReplaceDlg::OKBtnClick()
{
    // All three texts and both replace options are read whatever the page, so a search also
    // refreshes ReplaceText and Replacement; only the options and histories depend on Mode.
    SearchText = CBSearchText->currentText();
    ReplaceText = CBReplaceText->currentText();
    Replacement = CBReplacement->currentText();
    ReplaceAll = CBReplaceAll->isChecked();
    PromptOnReplace = CBPromptReplace->isChecked();
    if (Mode == 0) {
        WholeWords = CBWholeWordsS->isChecked();
        CaseSensitive = CBCaseSensitiveS->isChecked();
        addToHistory(*CBSearchText, SearchText);
    } else if (Mode == 1) {
        WholeWords = CBWholeWordsR->isChecked();
        CaseSensitive = CBCaseSensitiveR->isChecked();
        addToHistory(*CBReplaceText, ReplaceText);
        addToHistory(*CBReplacement, Replacement);
    }
    // Closes the dialog with QDialog::Accepted, the result runDialog checks before it starts a
    // find or replace.
    accept();
}
