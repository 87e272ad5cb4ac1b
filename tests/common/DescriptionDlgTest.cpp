/*
 * Tests the script description dialog: its fixed layout and tab order, that Description follows
 * the edit box on every change, how Enter, Esc and the buttons close it, and which characters the
 * field takes. Modal runs go through widgets::dialogs().exec. A zero-delay single-shot timer
 * queued just before exec fires inside the dialog's own event loop, so it can type, press keys or
 * click while the dialog is modal. With a ScriptedDialogs in scope, the test expects exec to hand
 * the dialog to the pushed handler and return that handler's result.
 */
#include "common/DescriptionDlgs.h"

#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(DescriptionDlg, HasTheDesignedLayout)
{
    TDescriptionDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Insert / Edit Script Description"));
    EXPECT_EQ(dlg.size(), QSize(491, 73));
    // Equal minimum and maximum sizes keep the dialog at 491 by 73.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_EQ(dlg.pos(), QPoint(678, 282));

    // The edit box must sit on a QFrame panel covering the top 41 pixels; the buttons start just
    // below it, at y 44.
    auto *panel = qobject_cast<QFrame *>(dlg.EditDescription->parentWidget());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 491, 41));
    EXPECT_EQ(dlg.EditDescription->geometry(), QRect(8, 8, 473, 21));

    EXPECT_EQ(dlg.OKBtn->text(), QStringLiteral("OK"));
    EXPECT_EQ(dlg.OKBtn->geometry(), QRect(7, 44, 75, 25));
    // OK being the default button is what lets Enter in the field accept, as checked further down.
    EXPECT_TRUE(dlg.OKBtn->isDefault());
    EXPECT_EQ(dlg.CancelBtn->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dlg.CancelBtn->geometry(), QRect(87, 44, 75, 25));
    EXPECT_FALSE(dlg.CancelBtn->isDefault());
}

TEST(DescriptionDlg, TabGoesOkCancelField)
{
    TDescriptionDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.OKBtn->setFocus();
    // Tab from OK visits Cancel, then the field, then returns to OK, a cycle of three.
    const QWidget *expected[] = {dlg.CancelBtn, dlg.EditDescription, dlg.OKBtn};
    for (const QWidget *next : expected) {
        QTest::keyClick(dlg.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(dlg.focusWidget(), next);
    }
}

TEST(DescriptionDlg, DescriptionFollowsTheField)
{
    TDescriptionDlg dlg;
    dlg.SetDescription("Moon phases");
    EXPECT_EQ(dlg.Description, QStringLiteral("Moon phases"));
    EXPECT_EQ(dlg.EditDescription->text(), QStringLiteral("Moon phases"));

    // A programmatic setText updates Description too, and typed keys append at the cursor: "x"
    // then "yz" gives "xyz".
    dlg.EditDescription->setText("x");
    EXPECT_EQ(dlg.Description, QStringLiteral("x"));
    QTest::keyClicks(dlg.EditDescription, "yz");
    EXPECT_EQ(dlg.Description, QStringLiteral("xyz"));

    dlg.SetDescription("");
    EXPECT_EQ(dlg.Description, QString());
}

TEST(DescriptionDlg, TakesLongTextWithoutLimit)
{
    TDescriptionDlg dlg;
    // 40,000 characters come back whole, so no length limit trims the field.
    const QString text(40000, QLatin1Char('a'));
    dlg.SetDescription(text);
    EXPECT_EQ(dlg.EditDescription->text(), text);
    EXPECT_EQ(dlg.Description, text);
}

// Runs the dialog modally through the real seam and presses a key once it is shown.
int runWithKey(TDescriptionDlg &dlg, Qt::Key key, QWidget **focused = nullptr)
{
    // Parented to dlg so the timer dies with the dialog. It records the focus before pressing, and
    // sends the key to the dialog itself when nothing has focus.
    QTimer::singleShot(0, &dlg, [&] {
        if (focused)
            *focused = dlg.focusWidget();
        QTest::keyClick(dlg.focusWidget() ? dlg.focusWidget() : &dlg, key);
    });
    return widgets::dialogs().exec(dlg);
}

TEST(DescriptionDlg, EnterIsOkAndEscIsCancel)
{
    TDescriptionDlg dlg;
    dlg.SetDescription("abc");
    QWidget *focused = nullptr;
    // Return is pressed while the field has the focus, so the accept comes from the default
    // button.
    EXPECT_EQ(runWithKey(dlg, Qt::Key_Return, &focused), QDialog::Accepted);
    EXPECT_EQ(focused, dlg.EditDescription);
    EXPECT_EQ(dlg.Description, QStringLiteral("abc"));

    EXPECT_EQ(runWithKey(dlg, Qt::Key_Escape), QDialog::Rejected);
}

TEST(DescriptionDlg, FieldHasTheFocusAtEveryShow)
{
    TDescriptionDlg dlg;
    // The second round starts after the first left Cancel focused, showing that the field gets the
    // focus again on each show.
    for (int round = 0; round < 2; ++round) {
        QWidget *focused = nullptr;
        QTimer::singleShot(0, &dlg, [&] {
            focused = dlg.focusWidget();
            dlg.CancelBtn->setFocus();
            dlg.CancelBtn->click();
        });
        EXPECT_EQ(widgets::dialogs().exec(dlg), QDialog::Rejected);
        EXPECT_EQ(focused, dlg.EditDescription) << round;
    }
}

TEST(DescriptionDlg, ButtonsCloseWithTheirResults)
{
    TDescriptionDlg dlg;
    QTimer::singleShot(0, &dlg, [&] {
        QTest::keyClicks(dlg.EditDescription, "new");
        dlg.OKBtn->click();
    });
    EXPECT_EQ(widgets::dialogs().exec(dlg), QDialog::Accepted);
    EXPECT_EQ(dlg.Description, QStringLiteral("new"));

    QTimer::singleShot(0, &dlg, [&] { dlg.CancelBtn->click(); });
    EXPECT_EQ(widgets::dialogs().exec(dlg), QDialog::Rejected);
}

TEST(DescriptionDlg, CallersGoThroughTheDialogSeam)
{
    ScriptedDialogs scripted;
    TDescriptionDlg dlg;
    dlg.SetDescription("old");
    // static_cast is valid because the dialog shown is dlg; the handler's return value stands in
    // for the modal result.
    scripted.dialogHandlers.push_back([](QDialog &shown) {
        auto &d = static_cast<TDescriptionDlg &>(shown);
        EXPECT_EQ(d.EditDescription->text(), QStringLiteral("old"));
        d.EditDescription->setText("typed");
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(widgets::dialogs().exec(dlg), QDialog::Accepted);
    EXPECT_EQ(dlg.Description, QStringLiteral("typed"));
}

} // namespace

namespace {

TEST(DescriptionDlg, FieldTakesOnlyCharactersThatTheCodePageHolds)
{
    TDescriptionDlg dlg;
    dlg.show();
    QLineEdit *edit = dlg.EditDescription;
    edit->setFocus();
    // One key per character, with the character as the key's text.
    for (const QChar ch : QString::fromUtf8("€✓–")) {
        // The key code is the upper-case character's code, and the event text is the character
        // itself.
        QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
    }
    // € and – are kept and ✓ is dropped, so only characters found in the code page get in.
    EXPECT_EQ(dlg.Description, QString::fromUtf8("€–"));
    // A paste with one character outside the table is refused whole.
    QApplication::clipboard()->setText(QString::fromUtf8("š日"));
    // 日 lies outside the table, so nothing of "š日" is inserted, not even š.
    edit->paste();
    EXPECT_EQ(dlg.Description, QString::fromUtf8("€–"));
    QApplication::clipboard()->setText(QString::fromUtf8("šŸ"));
    edit->paste();
    EXPECT_EQ(dlg.Description, QString::fromUtf8("€–šŸ"));
    // So is a composition.
    for (const char *text : {"✓", "™"}) {
        // A commit-only input-method event: ✓ is dropped and ™ is appended.
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(text));
        QApplication::sendEvent(edit, &commit);
    }
    EXPECT_EQ(dlg.Description, QString::fromUtf8("€–šŸ™"));
}

} // namespace
