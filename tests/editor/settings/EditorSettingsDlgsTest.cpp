/*
 * Checks the editor settings dialog and the style dialog it is built with. runEditorSettings shows
 * the settings dialog through ScriptedDialogs and returns a choice holding Settings and
 * MinimizeOnRun only when OK closes it. SetSettings fills the controls, and each control writes
 * EditedSettings as it changes. Sample buttons open the style dialog, and colour shapes open a
 * colour dialog whose picks come from dialogs.colors, with std::nullopt standing for Cancel.
 */
#include "editor/settings/EditorSettingsDlgs.h"
#include "editor/settings/SyntaxStyleDlgs.h"

#include "platform/WinColor.h"
#include "support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

class EditorSettingsDlgsTest : public ::testing::Test {
protected:
    // The user works in the shown settings dialog, then presses OK or Cancel.
    void onSettings(std::function<void(TEditorSettingsDlg &)> work, bool ok)
    {
        dialogs.dialogHandlers.push_back([work = std::move(work), ok](QDialog &d) {
            auto &dlg = static_cast<TEditorSettingsDlg &>(d);
            work(dlg);
            (ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        });
    }
    void onStyle(std::function<void(TStyleDlg &)> work, bool ok)
    {
        dialogs.dialogHandlers.push_back([work = std::move(work), ok](QDialog &d) {
            auto &dlg = static_cast<TStyleDlg &>(d);
            work(dlg);
            (ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        });
    }

    // Writes the spin edit's inner line edit directly, as typing would end, without key events.
    static void type(TSpinEdit &spin, const QString &text) { spin.findChild<QLineEdit *>()->setText(text); }
    static void leave(QWidget &w)
    {
        // The spin edit limits its value on a focus-out, so the tests send one instead of moving
        // the focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&w, &out);
    }
    static QString shown(TSpinEdit &spin) { return spin.findChild<QLineEdit *>()->text(); }

    ScriptedDialogs dialogs;
    TStyleDlg style;
    // Members are constructed in declaration order, so style exists before settings is built from
    // it.
    TEditorSettingsDlg settings{style};
};

// Settings with many options moved away from their defaults, used to check that values come back
// unchanged and reach the controls; its style codes 0, 1 and 2 and colours 1 to 4 feed the sample
// checks.
TEditorSettings changedSettings()
{
    TEditorSettings s;
    s.AutoIndent = false;
    s.BackspaceUnindents = false;
    s.SyntaxHighlighting = false;
    s.SimpleBeginLine = true;
    s.AutoCompletion = false;
    s.FontSize = 11;
    s.FontColor = 0x123456;
    s.Color = 0x654321;
    s.StringStyle = 1;
    s.StringColor = 1;
    s.CommentStyle = 0;
    s.CommentColor = 2;
    s.KeywordStyle = 2;
    s.KeywordColor = 3;
    s.NumbersStyle = 1;
    s.NumbersColor = 4;
    return s;
}

} // namespace

TEST_F(EditorSettingsDlgsTest, OkHandsBackWhatTheDialogWasGiven)
{
    for (const TEditorSettings &given : {TEditorSettings{}, changedSettings()}) {
        onSettings([](TEditorSettingsDlg &) {}, true);
        // OK with nothing touched must hand back exactly the settings given, for the defaults and
        // for the changed set alike, and pass minimize-on-run through.
        const auto choice = runEditorSettings(settings, given, true);
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->Settings, given);
        EXPECT_TRUE(choice->MinimizeOnRun);
    }
}

TEST_F(EditorSettingsDlgsTest, ControlsShowTheSettings)
{
    const TEditorSettings s = changedSettings();
    settings.SetSettings(s);
    settings.SetMinimizeOnRun(true);
    EXPECT_EQ(settings.windowTitle(), QStringLiteral("Editor Settings"));
    EXPECT_FALSE(settings.CBAutoIndent->isChecked());
    EXPECT_FALSE(settings.CBBackspaceUnindents->isChecked());
    EXPECT_TRUE(settings.CBSimpleBeginLine->isChecked());
    EXPECT_FALSE(settings.CBAutoCompletion->isChecked());
    EXPECT_TRUE(settings.CBMinimizeOnRun->isChecked());
    EXPECT_FALSE(settings.CBSyntaxHighlighting->isChecked());
    EXPECT_EQ(settings.SEFontSize->Value(), 11);
    EXPECT_EQ(settings.ShpFontColor->fill(), 0x123456);
    EXPECT_EQ(settings.ShpBgColor->fill(), 0x654321);

    // Samples: the class's colour as text colour and its style; the dialog's own face.
    const QFont face = settings.font();
    struct Sample {
        QLabel *label;
        int32_t color;
        bool bold, italic;
    } samples[] = {
        {settings.LReservedWords, 3, false, true},
        {settings.LComments, 2, false, false},
        {settings.LStrings, 1, true, false},
        {settings.LNumbers, 4, true, false},
    };
    for (const auto &sample : samples) {
        EXPECT_EQ(sample.label->palette().color(QPalette::Active, QPalette::WindowText),
                  platform::fromWinColor(sample.color))
            << sample.label->text().toStdString();
        EXPECT_EQ(sample.label->font().bold(), sample.bold) << sample.label->text().toStdString();
        EXPECT_EQ(sample.label->font().italic(), sample.italic) << sample.label->text().toStdString();
        EXPECT_EQ(sample.label->font().family(), face.family());
        EXPECT_EQ(sample.label->font().pointSizeF(), face.pointSizeF());
    }
}

TEST_F(EditorSettingsDlgsTest, SyntaxHighlightingEnablesTheSamples)
{
    TEditorSettings s;
    s.SyntaxHighlighting = false;
    settings.SetSettings(s);
    const QList<QWidget *> samples = {settings.LReservedWords, settings.LComments,       settings.LStrings,
                                      settings.LNumbers,       settings.SBReservedWords, settings.SBComments,
                                      settings.SBStrings,      settings.SBNumbers};
    for (QWidget *w : samples)
        EXPECT_FALSE(w->isEnabled());
    // Clicking the box turns highlighting on in EditedSettings and enables all eight sample
    // widgets, without touching the keyword style.
    settings.CBSyntaxHighlighting->click();
    EXPECT_TRUE(settings.EditedSettings.SyntaxHighlighting);
    for (QWidget *w : samples)
        EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(settings.EditedSettings.KeywordStyle, s.KeywordStyle);
}

TEST_F(EditorSettingsDlgsTest, CancelLeavesTheCallersValuesAndTheNextOpeningShowsThem)
{
    const TEditorSettings frame;
    onSettings(
        [this](TEditorSettingsDlg &d) {
            d.CBAutoIndent->click();
            d.CBMinimizeOnRun->click();
            type(*d.SEFontSize, "12");
            // A colour is queued before each click, for the colour dialog that click opens; a
            // style handler is likewise queued before its sample button.
            dialogs.colors.push_back(QColor(1, 2, 3));
            QTest::mouseClick(d.ShpBgColor, Qt::LeftButton);
            onStyle([](TStyleDlg &s) { s.CBStyle->setCurrentIndex(0); }, true);
            d.SBReservedWords->click();
            EXPECT_NE(d.EditedSettings, TEditorSettings{});
        },
        false);
    // Cancel returns no choice, whatever was edited.
    EXPECT_FALSE(runEditorSettings(settings, frame, false));

    onSettings(
        [](TEditorSettingsDlg &d) {
            // The next opening shows the caller's values again: auto-indent checked,
            // minimize-on-run as passed, font size 9, the default colour, and a bold keyword
            // sample despite the plain style picked before cancelling.
            EXPECT_TRUE(d.CBAutoIndent->isChecked());
            EXPECT_FALSE(d.CBMinimizeOnRun->isChecked());
            EXPECT_EQ(d.SEFontSize->Value(), 9);
            EXPECT_EQ(d.ShpBgColor->fill(), TEditorSettings{}.Color);
            EXPECT_TRUE(d.LReservedWords->font().bold());
        },
        true);
    const auto choice = runEditorSettings(settings, frame, false);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->Settings, frame);
    EXPECT_FALSE(choice->MinimizeOnRun);
}

TEST_F(EditorSettingsDlgsTest, ControlsWriteTheirFields)
{
    onSettings(
        [this](TEditorSettingsDlg &d) {
            d.CBAutoIndent->click();
            d.CBBackspaceUnindents->click();
            d.CBSimpleBeginLine->click();
            d.CBAutoCompletion->click();
            d.CBMinimizeOnRun->click();
            dialogs.colors.push_back(QColor(0x11, 0x22, 0x33));
            QTest::mouseClick(d.ShpFontColor, Qt::RightButton); // any mouse button
            dialogs.colors.push_back(QColor(0x44, 0x55, 0x66));
            QTest::mouseClick(d.ShpBgColor, Qt::MiddleButton);
            dialogs.colors.push_back(std::nullopt); // Cancel in the colour dialog
            QTest::mouseClick(d.ShpBgColor, Qt::LeftButton);
            onStyle(
                [this](TStyleDlg &s) {
                    s.CBStyle->setCurrentIndex(2);
                    dialogs.colors.push_back(QColor(0, 0, 0xFF));
                    QTest::mouseClick(s.ShpColor, Qt::LeftButton);
                },
                true);
            d.SBNumbers->click();
            onStyle([](TStyleDlg &s) { s.CBStyle->setCurrentIndex(1); }, false); // cancelled
            d.SBStrings->click();
        },
        true);
    const auto choice = runEditorSettings(settings, TEditorSettings{}, false);
    ASSERT_TRUE(choice);
    TEditorSettings expected;
    expected.AutoIndent = false;
    expected.BackspaceUnindents = false;
    expected.SimpleBeginLine = true;
    expected.AutoCompletion = false;
    // Windows colours keep red in the lowest byte, so QColor(0x11, 0x22, 0x33) is stored as
    // 0x332211 and pure blue as 0xFF0000.
    expected.FontColor = 0x332211;
    // The cancelled third colour pick leaves the second one in place.
    expected.Color = 0x665544;
    expected.NumbersStyle = 2;
    expected.NumbersColor = 0xFF0000;
    EXPECT_EQ(choice->Settings, expected);
    // The box started unchecked, and one click checked it.
    EXPECT_TRUE(choice->MinimizeOnRun);
    EXPECT_EQ(settings.ShpBgColor->fill(), 0x665544);
    EXPECT_TRUE(settings.LNumbers->font().italic());
    EXPECT_EQ(settings.LNumbers->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 0xFF));
    // The cancelled style dialog for strings leaves their style and sample as they were.
    EXPECT_FALSE(settings.LStrings->font().bold());
}

TEST_F(EditorSettingsDlgsTest, StyleCodesOutsideTheListAreCarriedThrough)
{
    TEditorSettings s;
    s.KeywordStyle = 1; // the sample turns bold
    settings.SetSettings(s);
    s.KeywordStyle = 7;
    s.KeywordColor = 0x0000FF;
    settings.SetSettings(s);
    // Code 7 is no listed style, so the sample keeps the bold of code 1, while its colour 0x0000FF
    // shows as red in Windows order.
    EXPECT_TRUE(settings.LReservedWords->font().bold()); // the style it had before
    EXPECT_EQ(settings.LReservedWords->palette().color(QPalette::Active, QPalette::WindowText), QColor(0xFF, 0, 0));

    onStyle(
        [](TStyleDlg &d) {
            // The style dialog shows no list entry for 7 and the colour as given, and OK hands
            // both back unchanged.
            EXPECT_EQ(d.CBStyle->currentIndex(), -1);
            EXPECT_EQ(d.ShpColor->fill(), 0x0000FF);
        },
        true);
    settings.SBReservedWords->click();
    EXPECT_EQ(settings.EditedSettings.KeywordStyle, 7);
    EXPECT_EQ(settings.EditedSettings.KeywordColor, 0x0000FF);

    // SetStyle with -1 clears both the selection and Style; with 2 it selects that entry and
    // stores it.
    style.SetStyle(-1, 5);
    EXPECT_EQ(style.CBStyle->currentIndex(), -1);
    EXPECT_EQ(style.Style, -1);
    style.SetStyle(2, 5);
    EXPECT_EQ(style.CBStyle->currentIndex(), 2);
    EXPECT_EQ(style.Style, 2); // selecting by SetStyle is no change by the user
}

TEST_F(EditorSettingsDlgsTest, FontSizeStaysWithinEightToTwelve)
{
    TEditorSettings s;
    s.FontSize = 20;
    settings.SetSettings(s); // it showed another value before
    // 20 shows as the limit 12, and the change of the shown value writes 12 to the field.
    EXPECT_EQ(shown(*settings.SEFontSize), QStringLiteral("12"));
    EXPECT_EQ(settings.EditedSettings.FontSize, 12);
    settings.SetSettings(s); // 12 already shown: no change, the stored value stays
    // Setting 20 again changes nothing on screen, so no write happens and the field keeps the 20
    // that SetSettings stored.
    EXPECT_EQ(settings.EditedSettings.FontSize, 20);
    s.FontSize = 3;
    settings.SetSettings(s);
    // 3 is raised to the lower limit 8.
    EXPECT_EQ(settings.EditedSettings.FontSize, 8);

    // Steps never pass a limit.
    settings.SEFontSize->stepBy(-1);
    EXPECT_EQ(settings.EditedSettings.FontSize, 8);
    settings.SEFontSize->stepBy(3);
    // From 8, three steps up give 11, and the two Up keys stop at 12.
    EXPECT_EQ(settings.EditedSettings.FontSize, 11);
    QTest::keyClick(settings.SEFontSize, Qt::Key_Up);
    QTest::keyClick(settings.SEFontSize, Qt::Key_Up);
    EXPECT_EQ(settings.EditedSettings.FontSize, 12);

    // Typed values reach the field while typing and are limited when the focus leaves.
    struct Case {
        const char *typed;
        int whileTyping;
        int afterLeaving;
    } cases[] = {
        {"20", 20, 12}, {"10", 10, 10}, {"", 8, 8}, {"-", 8, 8}, {"-4", -4, 8}, {"+", 8, 8},
    };
    for (const auto &c : cases) {
        type(*settings.SEFontSize, QString::fromLatin1(c.typed));
        EXPECT_EQ(settings.EditedSettings.FontSize, c.whileTyping) << c.typed;
        leave(*settings.SEFontSize);
        EXPECT_EQ(settings.EditedSettings.FontSize, c.afterLeaving) << c.typed;
        EXPECT_EQ(shown(*settings.SEFontSize), QString::number(c.afterLeaving)) << c.typed;
    }

    // Typed key by key, a number beyond the limits is taken as it stands.
    settings.SEFontSize->findChild<QLineEdit *>()->selectAll();
    QTest::keyClicks(settings.SEFontSize, "20");
    EXPECT_EQ(shown(*settings.SEFontSize), QStringLiteral("20"));
    EXPECT_EQ(settings.EditedSettings.FontSize, 20);
    QTest::keyClick(settings.SEFontSize, Qt::Key_Backspace);
    QTest::keyClick(settings.SEFontSize, Qt::Key_Backspace);
    // Deleting both digits empties the box, which counts as 8.
    EXPECT_EQ(settings.EditedSettings.FontSize, 8);
    QTest::keyClicks(settings.SEFontSize, "x"); // no number: refused
    // A letter is refused, and the box stays empty.
    EXPECT_EQ(shown(*settings.SEFontSize), QString());

    // A step from a typed number out of range lands on the limit.
    type(*settings.SEFontSize, "30");
    settings.SEFontSize->stepBy(1);
    // Stepping up from a typed 30 ends at the limit 12.
    EXPECT_EQ(settings.EditedSettings.FontSize, 12);
}

TEST_F(EditorSettingsDlgsTest, OkLimitsATypedFontSize)
{
    onSettings([](TEditorSettingsDlg &d) { type(*d.SEFontSize, "99"); }, true);
    auto choice = runEditorSettings(settings, TEditorSettings{}, false);
    ASSERT_TRUE(choice);
    // OK limits the typed 99 to 12 before the choice is built.
    EXPECT_EQ(choice->Settings.FontSize, 12);

    // Enter in the spin edit limits it too, before the default button closes the dialog.
    dialogs.dialogHandlers.push_back([](QDialog &d) {
        auto &dlg = static_cast<TEditorSettingsDlg &>(d);
        dlg.show();
        dlg.SEFontSize->findChild<QLineEdit *>()->setText("2");
        QTest::keyClick(dlg.SEFontSize, Qt::Key_Return);
        // The result that Enter left is returned, and the choice then holds 8.
        const int result = dlg.result();
        dlg.hide();
        return result;
    });
    choice = runEditorSettings(settings, TEditorSettings{}, false);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->Settings.FontSize, 8);
}

TEST_F(EditorSettingsDlgsTest, EachDialogHasItsOwnCustomColours)
{
    // Both samples of the settings dialog share its colour dialog; the style dialog has its own.
    onSettings(
        [this](TEditorSettingsDlg &d) {
            dialogs.colors.push_back(QColor(1, 2, 3));
            QTest::mouseClick(d.ShpFontColor, Qt::LeftButton);
            dialogs.colors.push_back(QColor(4, 5, 6));
            QTest::mouseClick(d.ShpBgColor, Qt::LeftButton);
            onStyle(
                [this](TStyleDlg &s) {
                    dialogs.colors.push_back(QColor(7, 8, 9));
                    QTest::mouseClick(s.ShpColor, Qt::LeftButton);
                },
                true);
            d.SBComments->click();
        },
        true);
    ASSERT_TRUE(runEditorSettings(settings, TEditorSettings{}, false));
    // One set is recorded per colour dialog opened, in click order.
    ASSERT_EQ(dialogs.colorSets.size(), 3u);
    EXPECT_EQ(dialogs.colorSets[0], &settings.ColorDialogColors);
    EXPECT_EQ(dialogs.colorSets[1], &settings.ColorDialogColors);
    EXPECT_EQ(dialogs.colorSets[2], &style.ColorDialogColors);
}
