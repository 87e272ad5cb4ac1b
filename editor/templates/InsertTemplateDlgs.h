#pragma once

#include "platform/Result.h"
#include "widgets/ScreenCentre.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QListWidget;
class QPushButton;
class QWidget;

// The names of the template files in a folder: plain files matching "*.tpl" in any case,
// no folders, no hidden or system files, sorted by name ignoring case. Reading the folder
// makes it the process's current directory, as the file list box does; the programs the
// editor starts later inherit it. Fails with the error box's text when the folder cannot
// be read.
platform::Result<QStringList> listTemplates(const QString &dir);

// "Insert Template": the templates of one folder, the first selected. The caller points it
// at the folder with SetTemplateDir, shows it through widgets::dialogs().exec and reads
// FileName after OK.
class TInsertTemplateDlg : public widgets::ScreenCentredDialog {
    Q_OBJECT
public:
    explicit TInsertTemplateDlg(QWidget *parent = nullptr);

    // Fails with the error box's text when the folder cannot be read; the list is then empty
    // and OK disabled.
    platform::Result<> SetTemplateDir(const QString &dir);

    QString FileName;
    QString TemplateDir;

    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QWidget *Panel1 = nullptr;
    QListWidget *FileListBox = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    platform::Result<> readFolder();
    void FormShow();
    void FileListBoxChange();
    void FileListBoxDblClick();
    QString selectedPath() const;

    QString m_listDir; // the list's folder, without a trailing separator
};

// The frame's Insert Template up to the insertion: lists templatesDir, shows the dialog and
// answers the template chosen with OK. A folder that cannot be read shows its error, and
// the dialog is not shown.
std::optional<QString> runInsertTemplate(TInsertTemplateDlg &dialog, const QString &templatesDir,
                                         QWidget *parent = nullptr);
