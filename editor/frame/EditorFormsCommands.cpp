// The frame's commands that hand over to the run protocol, help, dialogs and mail.
#include "editor/frame/EditorForms.h"

#include "common/QvMessages.h"
#include "common/WorkbenchAddresses.h"
#include "editor/about/AboutBoxes.h"
#include "editor/document/Childwin.h"
#include "editor/document/ScriptFile.h"
#include "editor/help/ScriptHelp.h"
#include "editor/mail/SendScriptDlgs.h"
#include "editor/run/RunProtocol.h"
#include "editor/settings/EditorSettingsDlgs.h"
#include "editor/templates/InsertTemplateDlgs.h"
#include "platform/AppDir.h"
#include "platform/Cp1252.h"
#include "platform/TextLines.h"
#include "widgets/Dialogs.h"
#include "widgets/memo/MemoEx.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QTimer>

// ---- Run protocol and messages ----

void TQVEditorForm::messageReceived(unsigned msg, qint32 wParam, qint32 lParam)
{
    // Dispatches the two run-protocol messages by their number; any other message is ignored.
    if (msg == qv::WM_QVERRORMSG)
        WMQVErrorMsg(wParam, lParam);
    else if (msg == qv::WM_QVLOADFILE)
        WMQVLoadFile(wParam, lParam);
}

void TQVEditorForm::ActRunScriptExecute()
{
    // Only this command minimizes the frame; ActRunScript2Execute runs the same hand-over without
    // minimizing.
    if (m_minimizeOnRun)
        showMinimized();
    ActRunScript2Execute();
}

void TQVEditorForm::ActRunScript2Execute()
{
    // Each run starts with an empty message pane and pane text, so HandleErrorMessage's duplicate
    // check compares only against lines shown since this run began.
    m_msgListBox->clear();
    m_paneText.clear();
    TMDIChild *child = ActiveChild();
    // Without an active editor window, clearing the pane is all the command does.
    if (!child)
        return;
    // The hand-over text combines the window's editor id, file name and folder with the script
    // bytes; an error report later names its window by editor id, file name and folder.
    const QByteArray text = runprotocol::handOverText(child->EditorID(), child->FileName(), child->FileDir(),
                                                      child->scriptBytes());
    // The receiver learns only this number and the text's size from the post, so the file has to
    // be written under that number before posting.
    const int n = NextTempFileNumber();
    if (const platform::Result<> written = runprotocol::writeHandOverFile(m_tempDir + TempFileName(n), text);
        !written) {
        // A failed write shows the error and posts nothing.
        widgets::dialogs().error(this, written.error());
        return;
    }
    runprotocol::postRunScript(m_lmdqvStarter, n, static_cast<qint32>(text.size()));
}

int TQVEditorForm::NextTempFileNumber() const
{
    return runprotocol::nextTempFileNumber(m_tempDir);
}

QString TQVEditorForm::TempFileName(int n) const
{
    return runprotocol::tempFileName(n);
}

void TQVEditorForm::ActTerminateScriptExecute()
{
    runprotocol::postTerminate();
}

void TQVEditorForm::WMQVErrorMsg(qint32 wParam, qint32)
{
    // wParam is an atom; its text is read with the error-report buffer size and split into lines.
    const QByteArray text = runprotocol::takeAtomText(wParam, runprotocol::kErrorReportBuffer);
    HandleErrorMessage(platform::splitLines(text));
}

void TQVEditorForm::HandleErrorMessage(const QList<QByteArray> &lines)
{
    // A report that resolves to no target is dropped without a word.
    const std::optional<runprotocol::ErrorTarget> target = runprotocol::resolveErrorReport(lines, m_tempDir);
    if (!target)
        return;
    // m_paneText holds every pane line since the last run, each followed by CR LF, so a line
    // already contained in it is not listed again.
    if (!m_paneText.contains(target->paneLine)) {
        m_paneText += target->paneLine + QStringLiteral("\r\n");
        m_msgListBox->appendPlainText(target->paneLine);
    }
    // An open window with the reported editor id is preferred to opening the file from its path.
    const int index = IndexOfEditorID(target->heading.editorId);
    if (index >= 0) {
        TMDIChild *child = EditorWindows().at(index);
        bringToFront(child);
        child->GotoLine(target->report.line);
        return;
    }
    const QString path = target->heading.fileDir + target->heading.fileName;
    // A failure here ends the handling quietly: the pane line says what there is to say.
    if (target->heading.fileName == TScriptDocument::kUnnamed || !OpenFile(path, OpenIf::Readable))
        return;
    // After the file is opened, its window is found by full path; when none matches, no line is
    // selected.
    for (TMDIChild *child : EditorWindows()) {
        if (child->filePath() == path) {
            child->GotoLine(target->report.line);
            return;
        }
    }
}

void TQVEditorForm::WMQVLoadFile(qint32 wParam, qint32)
{
    // The atom's bytes are CP1252 and are converted to Unicode before the path is used.
    const QString path = platform::cp1252::toUnicode(runprotocol::takeAtomText(wParam, runprotocol::kFilePathBuffer));
    if (!OpenFile(path))
        return;
    // An atom that could not be read names no file: the unnamed window is all it leaves,
    // not an empty entry in the recent files nor an empty folder for the Open dialog.
    if (path.isEmpty())
        return;
    AddLastUsedFile(path);
    m_initialDir = platform::folderPart(path);
}

void TQVEditorForm::StartRefreshTimer()
{
    // Starting only when idle keeps the first wait running, so a burst of calls within the
    // interval leads to one refresh post rather than a wait restarted by each call.
    if (!m_refreshTimer->isActive())
        m_refreshTimer->start();
}

void TQVEditorForm::RefreshTimerTimer()
{
    runprotocol::postRefresh();
    // Stopping right after the post makes each start yield one post; the next StartRefreshTimer
    // arms the timer again.
    m_refreshTimer->stop();
}

// ---- Commands of other parts ----

void TQVEditorForm::ActScriptDescriptionExecute()
{
    // Both a window and the dialog must exist; the status bar is updated either way.
    if (TMDIChild *child = ActiveChild(); child && m_descriptionDlg)
        child->EditDescription(*m_descriptionDlg);
    UpdateStatusBar();
}

ScriptHelp &TQVEditorForm::help()
{
    // The help object is made on first use from the program folder's reference.chm and kept for
    // every later help command.
    if (!m_help)
        m_help = std::make_unique<ScriptHelp>(m_appDir + QStringLiteral("reference.chm"));
    return *m_help;
}

void TQVEditorForm::ActScriptReferenceExecute()
{
    help().ShowContents();
}

void TQVEditorForm::ActScriptReferenceIndexExecute()
{
    help().ShowIndex();
}

void TQVEditorForm::ActKeyWordHelpExecute()
{
    if (TMDIChild *child = ActiveChild())
        ShowKeywordHelp(child->GetWordAtCaret());
}

void TQVEditorForm::ShowKeywordHelp(const QString &keyword)
{
    help().ShowKeywordHelp(keyword);
}

void TQVEditorForm::ActAboutExecute()
{
    if (m_aboutBox)
        widgets::dialogs().exec(*m_aboutBox);
}

void TQVEditorForm::ActInternetExecute()
{
    addresses::openWebPage(addresses::kScriptingPage);
}

void TQVEditorForm::ActRizoviVedivevExecute()
{
    m_lmdscStarter.start();
}

void TQVEditorForm::ActEditorSettingsExecute()
{
    if (!m_editorSettingsDlg)
        return;
    // A cancelled dialog changes nothing; accepted settings are stored and then applied to every
    // open window.
    const std::optional<EditorSettingsChoice> choice = runEditorSettings(*m_editorSettingsDlg, m_currentSettings,
                                                                         m_minimizeOnRun);
    if (!choice)
        return;
    m_minimizeOnRun = choice->MinimizeOnRun;
    m_currentSettings = choice->Settings;
    for (TMDIChild *child : EditorWindows())
        child->ApplySettings(m_currentSettings);
}

void TQVEditorForm::ActInsertFromFileExecute()
{
    if (TMDIChild *child = ActiveChild()) {
        // The Open dialog starts in m_openDialogDir; cancelling it or an empty file name inserts
        // nothing.
        const widgets::FileDialogResult result = RunOpenDialog(m_openDialogDir);
        if (result.accepted && !result.file.isEmpty())
            child->InsertFile(result.file);
    }
    UpdateStatusBar();
}

void TQVEditorForm::ActInsertTemplateExecute()
{
    if (TMDIChild *child = ActiveChild(); child && m_insertTemplateDlg) {
        if (const std::optional<QString> path = runInsertTemplate(*m_insertTemplateDlg, m_templatesDir, this))
            child->InsertFile(*path);
    }
    UpdateStatusBar();
}

void TQVEditorForm::ActSendMailExecute()
{
    TMDIChild *child = ActiveChild();
    if (!child || !m_sendScriptDlg)
        return;
    SendScriptWindow window;
    // The callbacks capture the active window's pointer and are used only during SendScript, which
    // runs to its end before this command returns.
    window.save = [child] { return child->Save(); };
    window.firstLine = [child] { return child->Memo()->lineString(0); };
    window.fileDir = [child] { return child->FileDir(); };
    window.fileName = [child] { return child->FileName(); };
    // SendScript writes the author and address confirmed in the dialog back into m_authorName and
    // m_authorEMail.
    SendScript(*m_sendScriptDlg, window, m_authorName, m_authorEMail);
}
