// Frame commands that hand over to the dialogs: settings, templates, insertion of a file.
#include "../EditorFormsFixture.h"

#include "editor/settings/EditorSettingsDlgs.h"
#include "editor/templates/InsertTemplateDlgs.h"

#include <QLabel>

using EditorFormsCommandsTest = EditorFormsFixture;

// Each handler queued in dialogs.dialogHandlers receives the shown settings dialog, edits its
// EditedSettings and MinimizeOnRun, and returns the result code. The frame copies the edits back
// only on Accepted, so after the Rejected run the font size stays at its default of 9 and
// MinimizeOnRun stays off.
TEST_F(EditorFormsCommandsTest, NewSettingsReachEveryWindowAndOnlyAfterOk)
{
    TQVEditorForm &f = start();
    f.OpenFile(writeFile("a.qvs", "a"));
    f.ActionList().ActFileNew->trigger();
    dialogs.dialogHandlers.push_back([](QDialog &d) {
        auto &dlg = static_cast<TEditorSettingsDlg &>(d);
        EXPECT_EQ(dlg.EditedSettings.FontSize, 9);
        dlg.EditedSettings.FontSize = 14;
        dlg.MinimizeOnRun = true;
        return int(QDialog::Rejected);
    });
    f.ActionList().ActEditorSettings->trigger();
    EXPECT_EQ(f.CurrentSettings().FontSize, 9);
    EXPECT_FALSE(f.MinimizeOnRun());

    dialogs.dialogHandlers.push_back([](QDialog &d) {
        auto &dlg = static_cast<TEditorSettingsDlg &>(d);
        dlg.EditedSettings.FontSize = 14;
        dlg.EditedSettings.AutoCompletion = false;
        dlg.MinimizeOnRun = true;
        return int(QDialog::Accepted);
    });
    f.ActionList().ActEditorSettings->trigger();
    // The accepted settings reach both open windows: the one for a.qvs and the unnamed one. Each
    // memo gets the 14-point font, and completion is switched off.
    EXPECT_EQ(f.CurrentSettings().FontSize, 14);
    EXPECT_TRUE(f.MinimizeOnRun());
    for (TMDIChild *child : windows()) {
        EXPECT_EQ(child->Memo()->fontPointSize(), 14);
        EXPECT_FALSE(child->Memo()->completionEnabled());
    }
    // A window created after the change also starts with the current settings, so it uses 14 and
    // not the default 9.
    f.ActionList().ActFileNew->trigger();
    EXPECT_EQ(active()->Memo()->fontPointSize(), 14);
}

TEST_F(EditorFormsCommandsTest, InsertTemplateAtTheCaret)
{
    const QString tpl = writeFile("templates/loop.tpl", "for i := 1 to 10 do\n\tx;");
    TQVEditorForm &f = start();
    f.OpenFile(writeFile("a.qvs", "ab"));
    active()->Memo()->setCaret(1, 0);
    dialogs.dialogHandlers.push_back([&](QDialog &d) {
        EXPECT_EQ(static_cast<TInsertTemplateDlg &>(d).FileName, tpl);
        return int(QDialog::Accepted);
    });
    f.ActionList().ActInsertTemplate->trigger();
    EXPECT_EQ(active()->Memo()->textBytes(), QByteArray("afor i := 1 to 10 do\r\n    x;\r\nb"));
    // Status panel 1 shows "*" once the insertion has marked the memo as modified.
    EXPECT_EQ(f.StatusPanels()[1]->text(), QStringLiteral("*"));
}

TEST_F(EditorFormsCommandsTest, InsertFromFileUsesTheOpenDialogsFolderAndFilter)
{
    const QString text = writeFile("texts/n.txt", "note");
    TQVEditorForm &f = start();
    f.OpenFile(writeFile("a.qvs", ""));
    dialogs.fileResults.push_back(ScriptedDialogs::accept(text, 2));
    f.ActionList().ActInsertFromFile->trigger();
    EXPECT_EQ(active()->Memo()->textBytes(), QByteArray("note\r\n"));
    EXPECT_EQ(QDir::currentPath(), app + "texts");
    EXPECT_TRUE(f.LastUsedFiles().isEmpty());
    EXPECT_EQ(f.InitialDir(), app);
    dialogs.fileResults.push_back(ScriptedDialogs::cancel());
    f.ActionList().ActFileOpen->trigger();
    EXPECT_EQ(dialogs.fileRequests.last().filterIndex, 2);
}
