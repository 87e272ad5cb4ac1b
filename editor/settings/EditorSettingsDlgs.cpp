/*
 * Implements a spin edit that lets any whole number be typed but keeps the values it sets and
 * steps to within its limits, and the editor settings dialog built on it. SetSettings copies a
 * settings record into EditedSettings, and each control's handler writes its changes straight back
 * into that copy, so the copy is the answer once OK is pressed. The highlight classes are edited
 * one at a time through the style dialog passed in at construction, which is shared and refilled
 * before each showing. runEditorSettings ties the order together: fill the dialog, show it
 * modally, then hand back the record and the flag only on acceptance.
 */
#include "editor/settings/EditorSettingsDlgs.h"

#include "editor/settings/SyntaxStyleDlgs.h"
#include "widgets/Dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

// --- TSpinEdit ---------------------------------------------------------------

TSpinEdit::TSpinEdit(int minValue, int maxValue, QWidget *parent)
    : QSpinBox(parent)
    , m_min(minValue)
    , m_max(maxValue)
{
    // The limits are ours; the box itself takes every whole number while it is typed.
    setRange(INT_MIN, INT_MAX);
    // The base setter is used before the text signal is connected, so the start value raises no
    // Change.
    QSpinBox::setValue(m_min);
    // Every text change raises Change, typed ones included, so the dialog sees a typed 20 as 20
    // until the number is limited.
    connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::Change);
}

int TSpinEdit::limited(int value) const
{
    // std::clamp needs m_min <= m_max; with limits 8 and 12, 20 gives 12 and 3 gives 8.
    return std::clamp(value, m_min, m_max);
}

int TSpinEdit::Value() const
{
    bool ok = false;
    // Reads the text rather than QSpinBox::value(), because the text can hold a typed number the
    // box has not taken; " 10 " gives 10, while "" or "-" gives m_min.
    const int value = lineEdit()->text().trimmed().toInt(&ok);
    return ok ? value : m_min;
}

void TSpinEdit::SetValue(int value)
{
    // Compares against the limited text, so with limits 8 to 12 a call with 15 while "12" is shown
    // returns at once and raises no Change.
    const QString text = QString::number(limited(value));
    if (lineEdit()->text() == text)
        return;
    {
        // The box updates its text with the line edit's signals blocked; report the change
        // once, ourselves.
        const QSignalBlocker blocker(lineEdit());
        // Goes through the base setter so the box's own value follows the text.
        QSpinBox::setValue(limited(value));
        // It also skips the text when its own value already matched (after a typed text
        // that is no number).
        if (lineEdit()->text() != text)
            lineEdit()->setText(text);
    }
    // Raised once here, because the blocker hid the textChanged that would otherwise report it.
    emit Change();
}

void TSpinEdit::LimitTypedValue()
{
    // A typed "99" with limits 8 to 12 becomes "12"; a text that is no number becomes the lower
    // limit.
    SetValue(Value());
}

void TSpinEdit::stepBy(int steps)
{
    // The sum is taken in 64 bits so a value near INT_MAX plus the steps cannot overflow before it
    // is clamped; a value of 11 stepped by 3 gives 14, then 12.
    const qint64 target = qint64(Value()) + steps;
    SetValue(static_cast<int>(std::clamp<qint64>(target, m_min, m_max)));
    // Leaves the new number selected, so the next key typed replaces it.
    selectAll();
}

QValidator::State TSpinEdit::validate(QString &input, int &) const
{
    const QString text = input.trimmed();
    // A lone sign or an empty text counts as unfinished, so the user can start typing a negative
    // number.
    if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("+"))
        return QValidator::Intermediate;
    bool ok = false;
    text.toInt(&ok);
    // Any whole number is accepted here, even one outside the limits; limiting waits for
    // focus-out, Enter or OK.
    return ok ? QValidator::Acceptable : QValidator::Invalid;
}

void TSpinEdit::fixup(QString &input) const
{
    // Works from the line edit's current text, not from input, and limits it; an unparsable text
    // becomes the lower limit.
    input = QString::number(limited(Value()));
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    const int value = Value();
    StepEnabled enabled = StepNone;
    // Exact comparisons: at 12 with limits 8 to 12 only down is offered, and at 8 only up.
    if (value != m_max)
        enabled |= StepUpEnabled;
    if (value != m_min)
        enabled |= StepDownEnabled;
    return enabled;
}

void TSpinEdit::focusOutEvent(QFocusEvent *event)
{
    // Limiting before the base handler makes the base see the text already within the limits.
    LimitTypedValue();
    QSpinBox::focusOutEvent(event);
}

void TSpinEdit::keyPressEvent(QKeyEvent *event)
{
    // Enter closes the dialog through its default button; limit first, so that no typed
    // size outside the limits reaches the settings.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        LimitTypedValue();
    // Passed on, so Enter still reaches the dialog's default button.
    QSpinBox::keyPressEvent(event);
}

// --- TEditorSettingsDlg ------------------------------------------------------

namespace {

QToolButton *styleButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(QStringLiteral("..."));
    // Without focus, the four "..." buttons are left out of the tab order.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

TEditorSettingsDlg::TEditorSettingsDlg(TStyleDlg &styleDlg, QWidget *parent)
    : widgets::ScreenCentredDialog(parent)
    , m_styleDlg(styleDlg)
{
    setWindowTitle(QStringLiteral("Editor Settings"));
    // The group boxes are placed by fixed geometry; layouts are used only inside each group.
    setFixedSize(281, 232);

    GBFont = new QGroupBox(QStringLiteral("Font"), this);
    GBFont->setGeometry(8, 4, 100, 65);
    auto *fontLayout = new QGridLayout(GBFont);
    fontLayout->setContentsMargins(6, 2, 6, 4);
    fontLayout->addWidget(new QLabel(QStringLiteral("size"), GBFont), 0, 0);
    // The font size is kept between 8 and 12.
    SEFontSize = new TSpinEdit(8, 12, GBFont);
    SEFontSize->setMaximumWidth(56); // its own range is every whole number
    fontLayout->addWidget(SEFontSize, 0, 1);
    fontLayout->addWidget(new QLabel(QStringLiteral("color"), GBFont), 1, 0);
    ShpFontColor = new TColorShape(GBFont);
    ShpFontColor->setFixedHeight(18);
    fontLayout->addWidget(ShpFontColor, 1, 1);

    GBBackground = new QGroupBox(QStringLiteral("Background"), this);
    GBBackground->setGeometry(8, 72, 100, 45);
    auto *bgLayout = new QGridLayout(GBBackground);
    bgLayout->setContentsMargins(6, 2, 6, 4);
    bgLayout->addWidget(new QLabel(QStringLiteral("color"), GBBackground), 0, 0);
    ShpBgColor = new TColorShape(GBBackground);
    ShpBgColor->setFixedHeight(18);
    bgLayout->addWidget(ShpBgColor, 0, 1);

    GBOptions = new QGroupBox(QStringLiteral("Options"), this);
    GBOptions->setGeometry(114, 4, 159, 113);
    auto *optionsLayout = new QVBoxLayout(GBOptions);
    optionsLayout->setContentsMargins(4, 2, 2, 4);
    optionsLayout->setSpacing(0);
    CBAutoIndent = new QCheckBox(QStringLiteral("auto indent"), GBOptions);
    CBBackspaceUnindents = new QCheckBox(QStringLiteral("backspace unindents"), GBOptions);
    CBSimpleBeginLine = new QCheckBox(QStringLiteral("simple begin line"), GBOptions);
    CBAutoCompletion = new QCheckBox(QStringLiteral("auto completion"), GBOptions);
    CBMinimizeOnRun = new QCheckBox(QStringLiteral("minimize on run"), GBOptions);
    for (QCheckBox *box : {CBAutoIndent, CBBackspaceUnindents, CBSimpleBeginLine, CBAutoCompletion, CBMinimizeOnRun})
        optionsLayout->addWidget(box);

    GBSyntaxHighlighting = new QGroupBox(QStringLiteral("Syntax Highlighting"), this);
    GBSyntaxHighlighting->setGeometry(8, 120, 265, 77);
    auto *syntaxLayout = new QGridLayout(GBSyntaxHighlighting);
    syntaxLayout->setContentsMargins(6, 2, 6, 4);
    syntaxLayout->setVerticalSpacing(0);
    CBSyntaxHighlighting = new QCheckBox(QStringLiteral("syntax highlighting"), GBSyntaxHighlighting);
    // Spans all four columns, so the two label and button pairs of each row line up beneath it.
    syntaxLayout->addWidget(CBSyntaxHighlighting, 0, 0, 1, 4);
    LReservedWords = new QLabel(QStringLiteral("reserved words"), GBSyntaxHighlighting);
    SBReservedWords = styleButton(GBSyntaxHighlighting);
    LComments = new QLabel(QStringLiteral("comments"), GBSyntaxHighlighting);
    SBComments = styleButton(GBSyntaxHighlighting);
    LStrings = new QLabel(QStringLiteral("string constants"), GBSyntaxHighlighting);
    SBStrings = styleButton(GBSyntaxHighlighting);
    LNumbers = new QLabel(QStringLiteral("numbers"), GBSyntaxHighlighting);
    SBNumbers = styleButton(GBSyntaxHighlighting);
    syntaxLayout->addWidget(LReservedWords, 1, 0);
    syntaxLayout->addWidget(SBReservedWords, 1, 1);
    syntaxLayout->addWidget(LComments, 1, 2);
    syntaxLayout->addWidget(SBComments, 1, 3);
    syntaxLayout->addWidget(LStrings, 2, 0);
    syntaxLayout->addWidget(SBStrings, 2, 1);
    syntaxLayout->addWidget(LNumbers, 2, 2);
    syntaxLayout->addWidget(SBNumbers, 2, 3);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    // As the default button, Enter runs OKBtnClick and so limits a typed size first.
    OKBtn->setDefault(true);
    OKBtn->setGeometry(8, 202, 75, 25);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setGeometry(88, 202, 75, 25);

    connect(SEFontSize, &TSpinEdit::Change, this, &TEditorSettingsDlg::SEFontSizeChange);
    connect(ShpFontColor, &TColorShape::mouseDown, this, &TEditorSettingsDlg::ShpFontColorMouseDown);
    connect(ShpBgColor, &TColorShape::mouseDown, this, &TEditorSettingsDlg::ShpBgColorMouseDown);
    // The check boxes write into EditedSettings as they change; Cancel needs no undo, since the
    // caller ignores the record unless the dialog is accepted.
    connect(CBAutoIndent, &QCheckBox::toggled, this, [this](bool on) { EditedSettings.AutoIndent = on; });
    connect(CBBackspaceUnindents, &QCheckBox::toggled, this,
            [this](bool on) { EditedSettings.BackspaceUnindents = on; });
    connect(CBSimpleBeginLine, &QCheckBox::toggled, this, [this](bool on) { EditedSettings.SimpleBeginLine = on; });
    connect(CBAutoCompletion, &QCheckBox::toggled, this, [this](bool on) { EditedSettings.AutoCompletion = on; });
    // The flag lives beside the record, not in it.
    connect(CBMinimizeOnRun, &QCheckBox::toggled, this, [this](bool on) { MinimizeOnRun = on; });
    connect(CBSyntaxHighlighting, &QCheckBox::toggled, this, &TEditorSettingsDlg::CBSyntaxHighlightingClick);
    connect(SBReservedWords, &QToolButton::clicked, this, &TEditorSettingsDlg::SBReservedWordsClick);
    connect(SBComments, &QToolButton::clicked, this, &TEditorSettingsDlg::SBCommentsClick);
    connect(SBStrings, &QToolButton::clicked, this, &TEditorSettingsDlg::SBStringsClick);
    connect(SBNumbers, &QToolButton::clicked, this, &TEditorSettingsDlg::SBNumbersClick);
    connect(OKBtn, &QPushButton::clicked, this, &TEditorSettingsDlg::OKBtnClick);
    // Cancel rejects directly, without limiting a typed size.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TEditorSettingsDlg::SetSettings(const TEditorSettings &settings)
{
    // Copying the whole record first keeps fields that have no control of their own, such as the
    // class styles, as the caller gave them.
    EditedSettings = settings;
    // Each control's handler writes back the value just filled; only the font size may
    // come back limited.
    CBAutoIndent->setChecked(EditedSettings.AutoIndent);
    CBBackspaceUnindents->setChecked(EditedSettings.BackspaceUnindents);
    CBAutoCompletion->setChecked(EditedSettings.AutoCompletion);
    CBSimpleBeginLine->setChecked(EditedSettings.SimpleBeginLine);
    // When the limited text differs from the one shown, Change writes it back: 14 over a shown "8"
    // becomes 12 in the record.
    SEFontSize->SetValue(EditedSettings.FontSize);
    // setFill raises no signal, so the two colours stay as given.
    ShpFontColor->setFill(EditedSettings.FontColor);
    ShpBgColor->setFill(EditedSettings.Color);
    // toggled fires only when the check state changes, which is why enableSamples is called
    // explicitly at the end.
    CBSyntaxHighlighting->setChecked(EditedSettings.SyntaxHighlighting);
    showClassColor(*LReservedWords, EditedSettings.KeywordColor);
    showClassStyle(*LReservedWords, EditedSettings.KeywordStyle);
    showClassColor(*LComments, EditedSettings.CommentColor);
    showClassStyle(*LComments, EditedSettings.CommentStyle);
    showClassColor(*LStrings, EditedSettings.StringColor);
    showClassStyle(*LStrings, EditedSettings.StringStyle);
    showClassColor(*LNumbers, EditedSettings.NumbersColor);
    showClassStyle(*LNumbers, EditedSettings.NumbersStyle);
    enableSamples(EditedSettings.SyntaxHighlighting);
}

void TEditorSettingsDlg::SetMinimizeOnRun(bool minimizeOnRun)
{
    MinimizeOnRun = minimizeOnRun;
    // The field is set first; setChecked raises toggled only when the state changes, and the
    // handler then writes the same value.
    CBMinimizeOnRun->setChecked(minimizeOnRun);
}

void TEditorSettingsDlg::SEFontSizeChange()
{
    // Reads the text as typed, so an unlimited number can sit in the record until LimitTypedValue
    // runs.
    EditedSettings.FontSize = SEFontSize->Value();
}

void TEditorSettingsDlg::ShpFontColorMouseDown()
{
    // chooseSampleColor already repaints the shape; only the record field is set here, and a
    // cancelled colour dialog changes neither.
    if (const auto chosen = chooseSampleColor(*ShpFontColor, ColorDialogColors))
        EditedSettings.FontColor = *chosen;
}

void TEditorSettingsDlg::ShpBgColorMouseDown()
{
    if (const auto chosen = chooseSampleColor(*ShpBgColor, ColorDialogColors))
        EditedSettings.Color = *chosen;
}

void TEditorSettingsDlg::CBSyntaxHighlightingClick(bool checked)
{
    EditedSettings.SyntaxHighlighting = checked;
    enableSamples(checked);
}

void TEditorSettingsDlg::enableSamples(bool enabled)
{
    // The casts give the labels and buttons one element type, so they fit a single initializer
    // list.
    for (QWidget *w :
         {static_cast<QWidget *>(LReservedWords), static_cast<QWidget *>(LStrings), static_cast<QWidget *>(LComments),
          static_cast<QWidget *>(LNumbers), static_cast<QWidget *>(SBReservedWords), static_cast<QWidget *>(SBStrings),
          static_cast<QWidget *>(SBComments), static_cast<QWidget *>(SBNumbers)})
        w->setEnabled(enabled);
}

void TEditorSettingsDlg::editClass(int32_t &style, int32_t &color, QLabel &sample)
{
    // The shared style dialog is refilled from this class before every showing.
    m_styleDlg.SetStyle(style, color);
    if (widgets::dialogs().exec(m_styleDlg) != QDialog::Accepted)
        return;
    // style and color are references into EditedSettings, so accepting writes the class's pair
    // straight into the record; a cancel leaves both alone.
    style = m_styleDlg.Style;
    color = m_styleDlg.Color;
    // The sample label is redrawn only after acceptance, matching the record.
    showClassColor(sample, color);
    showClassStyle(sample, style);
}

void TEditorSettingsDlg::SBReservedWordsClick()
{
    editClass(EditedSettings.KeywordStyle, EditedSettings.KeywordColor, *LReservedWords);
}

void TEditorSettingsDlg::SBCommentsClick()
{
    editClass(EditedSettings.CommentStyle, EditedSettings.CommentColor, *LComments);
}

void TEditorSettingsDlg::SBStringsClick()
{
    editClass(EditedSettings.StringStyle, EditedSettings.StringColor, *LStrings);
}

void TEditorSettingsDlg::SBNumbersClick()
{
    editClass(EditedSettings.NumbersStyle, EditedSettings.NumbersColor, *LNumbers);
}

void TEditorSettingsDlg::OKBtnClick()
{
    // The button takes the focus from a spin edit with a typed size, which limits it;
    // limit here too, for an OK that comes without the focus moving.
    SEFontSize->LimitTypedValue();
    // accept() ends the modal exec in runEditorSettings with Accepted.
    accept();
}

std::optional<EditorSettingsChoice> runEditorSettings(TEditorSettingsDlg &dialog, const TEditorSettings &current,
                                                      bool minimizeOnRun)
{
    // The record goes in before the flag; both are filled each time, so earlier edits in a reused
    // dialog do not carry over.
    dialog.SetSettings(current);
    dialog.SetMinimizeOnRun(minimizeOnRun);
    if (widgets::dialogs().exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    // Both values are read from the dialog after it closes, as the handlers left them.
    return EditorSettingsChoice{dialog.EditedSettings, dialog.MinimizeOnRun};
}
