#pragma once

#include "widgets/Dialogs.h"
#include "widgets/ScreenCentre.h"

#include "editor/settings/EditorSettings.h"

#include <QDialog>
#include <QSpinBox>

#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class TColorShape;
class TStyleDlg;

// A spin edit that keeps within its limits the values set into it and each step, but lets
// any whole number be typed; the typed number is limited when the focus leaves it or on
// Enter. A text that is no whole number reads as the lower limit.
class TSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    TSpinEdit(int minValue, int maxValue, QWidget *parent = nullptr);

    int Value() const;        // the value shown
    void SetValue(int value); // limited; showing the same text again changes nothing
    void LimitTypedValue();   // brings a typed number within the limits

    void stepBy(int steps) override;

signals:
    void Change(); // at every change of the text shown

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int limited(int value) const;

    int m_min;
    int m_max;
};

// "Editor Settings": the settings record under edit, the minimise-on-run flag and the
// styles of the four highlight classes, each edited further in the style dialog.
class TEditorSettingsDlg : public widgets::ScreenCentredDialog {
    Q_OBJECT
public:
    explicit TEditorSettingsDlg(TStyleDlg &styleDlg, QWidget *parent = nullptr);

    void SetSettings(const TEditorSettings &settings);
    void SetMinimizeOnRun(bool minimizeOnRun);

    TEditorSettings EditedSettings;
    bool MinimizeOnRun = false;

    QGroupBox *GBFont = nullptr;
    TSpinEdit *SEFontSize = nullptr;
    TColorShape *ShpFontColor = nullptr;
    QGroupBox *GBBackground = nullptr;
    TColorShape *ShpBgColor = nullptr;
    // The custom colours of the colour dialog that both samples share, kept until exit.
    widgets::CustomColors ColorDialogColors;
    QGroupBox *GBOptions = nullptr;
    QCheckBox *CBAutoIndent = nullptr;
    QCheckBox *CBBackspaceUnindents = nullptr;
    QCheckBox *CBSimpleBeginLine = nullptr;
    QCheckBox *CBAutoCompletion = nullptr;
    QCheckBox *CBMinimizeOnRun = nullptr;
    QGroupBox *GBSyntaxHighlighting = nullptr;
    QCheckBox *CBSyntaxHighlighting = nullptr;
    QLabel *LReservedWords = nullptr;
    QToolButton *SBReservedWords = nullptr;
    QLabel *LComments = nullptr;
    QToolButton *SBComments = nullptr;
    QLabel *LStrings = nullptr;
    QToolButton *SBStrings = nullptr;
    QLabel *LNumbers = nullptr;
    QToolButton *SBNumbers = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    void SEFontSizeChange();
    void ShpFontColorMouseDown();
    void ShpBgColorMouseDown();
    void CBSyntaxHighlightingClick(bool checked);
    void SBReservedWordsClick();
    void SBCommentsClick();
    void SBStringsClick();
    void SBNumbersClick();
    void OKBtnClick();

    void editClass(int32_t &style, int32_t &color, QLabel &sample);
    void enableSamples(bool enabled);

    TStyleDlg &m_styleDlg;
};

// The frame's "&Editor Settings" up to the point where the windows take the settings:
// fills the dialog, shows it, and after OK answers the record and the flag to take over.
// Anything but OK answers nothing and leaves the caller's values alone.
struct EditorSettingsChoice {
    TEditorSettings Settings;
    bool MinimizeOnRun = false;
};
std::optional<EditorSettingsChoice> runEditorSettings(TEditorSettingsDlg &dialog, const TEditorSettings &current,
                                                      bool minimizeOnRun);
