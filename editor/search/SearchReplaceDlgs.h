#pragma once

#include "widgets/ScreenCentre.h"

#include <QDialog>
#include <QString>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QWidget;

// "Search / Replace": one instance for the whole program, shared by every editor window.
// Its fields and histories are the state of find and replace for the program's whole run.
// Callers prepare it with SetMode and SetSearchText or SetReplaceText, show it through
// widgets::dialogs().exec, and after OK look at Mode to choose between find and replace.
class TSearchReplaceDlg : public widgets::ScreenCentredDialog {
    Q_OBJECT
public:
    explicit TSearchReplaceDlg(QWidget *parent = nullptr);

    void SetMode(uint8_t mode);
    void SetSearchText(const QString &text);
    void SetReplaceText(const QString &text);

    bool CaseSensitive = false;
    bool WholeWords = true;
    QString SearchText;
    uint8_t Mode = 0; // 0 search, 1 replace: the page shown and what OK starts
    bool ReplaceAll = true;
    bool PromptOnReplace = true;
    QString Replacement;
    QString ReplaceText;

    QTabWidget *PageControl = nullptr;
    QWidget *TSSearch = nullptr;
    QComboBox *CBSearchText = nullptr;
    QCheckBox *CBWholeWordsS = nullptr;
    QCheckBox *CBCaseSensitiveS = nullptr;
    QWidget *TSSearchReplace = nullptr;
    QComboBox *CBReplaceText = nullptr;
    QComboBox *CBReplacement = nullptr;
    QCheckBox *CBWholeWordsR = nullptr;
    QCheckBox *CBCaseSensitiveR = nullptr;
    QCheckBox *CBPromptReplace = nullptr;
    QCheckBox *CBReplaceAll = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtnS = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void PageControlChange(int index);
    void OKBtnClick();
};

// Puts a text on top of a combo box's history. A text of blanks only changes nothing; an
// entry equal to the text ignoring case gives way to it. The combo box shows the text.
void addToHistory(QComboBox &combo, const QString &text);
