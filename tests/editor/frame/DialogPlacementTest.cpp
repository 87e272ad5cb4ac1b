#include "../EditorFormsFixture.h"

#include "editor/mail/SendScriptDlgs.h"
#include "editor/search/SearchReplaceDlgs.h"
#include "editor/settings/EditorSettingsDlgs.h"
#include "editor/settings/SyntaxStyleDlgs.h"
#include "editor/templates/InsertTemplateDlgs.h"

#include <QScreen>

namespace {

class DialogPlacementTest : public EditorFormsFixture {};

} // namespace

TEST_F(DialogPlacementTest, DialogsStandOnTheMiddleOfTheScreenNotOverTheFrame)
{
    start();
    ASSERT_EQ(frame->screen()->geometry(), QRect(0, 0, 800, 800));
    // Off the middle of the screen, so that a dialog centred over it would stand elsewhere.
    frame->setGeometry(0, 0, 520, 380);
    QApplication::processEvents();
    struct Case {
        const char *name;
        QDialog *dialog;
        QSize size; // client area
    } cases[] = {
        {"Search / Replace", frame->findChild<TSearchReplaceDlg *>(), {313, 214}},
        {"Editor Settings", frame->findChild<TEditorSettingsDlg *>(), {281, 232}},
        {"Style", frame->findChild<TStyleDlg *>(), {203, 71}},
        {"Insert Template", frame->findChild<TInsertTemplateDlg *>(), {295, 367}},
        {"send script", frame->findChild<TSendScriptDlg *>(), {425, 289}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.dialog, nullptr);
        EXPECT_EQ(c.dialog->windowTitle(), QString::fromUtf8(c.name));
        // Shown twice: moved away by the user in between, it comes back to the middle.
        for (int showing = 0; showing < 2; ++showing) {
            c.dialog->show();
            QApplication::processEvents();
            EXPECT_EQ(c.dialog->size(), c.size);
            // The outer frame, centred on the 800 by 800 pixels of the screen.
            const QRect outer = c.dialog->frameGeometry();
            EXPECT_EQ(outer.topLeft(), QPoint((800 - outer.width()) / 2, (800 - outer.height()) / 2))
                << "showing " << showing;
            c.dialog->move(10, 20);
            c.dialog->hide();
        }
    }
}
