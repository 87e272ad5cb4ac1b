#include "editor/templates/InsertTemplateDlgs.h"

#include "platform/ErrorText.h"
#include "widgets/Dialogs.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cerrno>

namespace {

QString withoutTrailingSeparator(const QString &dir)
{
    QString d = dir;
    while (d.size() > 1 && d.endsWith(QLatin1Char('/')))
        d.chop(1);
    return d;
}

QString folderError(const QString &dir)
{
    const QFileInfo info(dir);
    int code = EACCES;
    if (!info.exists())
        code = ENOENT;
    else if (!info.isDir())
        code = ENOTDIR;
    return platform::fileErrorText(QStringLiteral("open"), dir, qt_error_string(code));
}

} // namespace

platform::Result<QStringList> listTemplates(const QString &dir)
{
    const QFileInfo info(dir);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable() || !QDir::setCurrent(dir))
        return platform::fail(folderError(dir));
    // No QDir::Hidden and no QDir::System: dot files, sockets and devices stay out. A link
    // passes QDir's filter whatever it points at, so each entry must be a file behind its
    // links too. The name filter ignores case unless QDir::CaseSensitive is given.
    const QFileInfoList entries = QDir(dir).entryInfoList({QStringLiteral("*.tpl")}, QDir::Files, QDir::NoSort);
    QStringList names;
    for (const QFileInfo &entry : entries) {
        if (entry.isFile())
            names << entry.fileName();
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

TInsertTemplateDlg::TInsertTemplateDlg(QWidget *parent)
    : widgets::ScreenCentredDialog(parent)
{
    setWindowTitle(QStringLiteral("Insert Template"));
    setFixedSize(295, 367);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setGeometry(63, 340, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setGeometry(143, 340, 75, 25);
    // Only the default button answers Enter: with no template listed, Enter does nothing
    // even while Cancel has the focus.
    OKBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);

    Panel1 = new QWidget(this);
    Panel1->setGeometry(0, 0, 295, 337);
    FileListBox = new QListWidget(Panel1);
    FileListBox->setGeometry(4, 8, 285, 321);
    FileListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    FileListBox->setUniformItemSizes(true);
    FileListBox->viewport()->installEventFilter(this);

    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, FileListBox);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The current row moves before the selection follows; the selection decides.
    connect(FileListBox, &QListWidget::itemSelectionChanged, this, &TInsertTemplateDlg::FileListBoxChange);
}

platform::Result<> TInsertTemplateDlg::SetTemplateDir(const QString &dir)
{
    TemplateDir = dir;
    // Reading the folder makes it the current directory, so a relative name would point
    // elsewhere at the next reading; the list keeps the folder as an absolute path.
    m_listDir = QFileInfo(withoutTrailingSeparator(dir)).absoluteFilePath();
    return readFolder();
}

platform::Result<> TInsertTemplateDlg::readFolder()
{
    const platform::Result<QStringList> names = listTemplates(m_listDir);
    {
        const QSignalBlocker blocker(FileListBox);
        FileListBox->clear();
        if (names)
            FileListBox->addItems(*names);
        if (FileListBox->count() > 0)
            FileListBox->setCurrentRow(0);
    }
    // A fresh reading counts as a change of the list.
    FileListBoxChange();
    if (!names)
        return platform::fail(names.error());
    return {};
}

QString TInsertTemplateDlg::selectedPath() const
{
    const QList<QListWidgetItem *> selected = FileListBox->selectedItems();
    if (selected.isEmpty())
        return QString();
    return QDir(m_listDir).filePath(selected.constFirst()->text());
}

void TInsertTemplateDlg::FormShow()
{
    // A folder gone unreadable since SetTemplateDir shows an empty list, without a box.
    static_cast<void>(readFolder());
    if (OKBtn->isEnabled())
        OKBtn->setFocus();
    else
        CancelBtn->setFocus();
}

void TInsertTemplateDlg::showEvent(QShowEvent *event)
{
    widgets::ScreenCentredDialog::showEvent(event);
    FormShow();
}

void TInsertTemplateDlg::FileListBoxChange()
{
    // A list box line stays selected once one is: a click on the empty space below the
    // lines, or Ctrl with a click, would otherwise leave OK enabled with no template.
    if (FileListBox->selectedItems().isEmpty() && FileListBox->currentItem()) {
        const QSignalBlocker blocker(FileListBox);
        FileListBox->currentItem()->setSelected(true);
    }
    FileName = selectedPath();
    OKBtn->setEnabled(FileListBox->count() > 0);
}

void TInsertTemplateDlg::FileListBoxDblClick()
{
    if (FileListBox->count() > 0)
        accept();
}

bool TInsertTemplateDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The first press of the double click has already made its selection.
    if (watched == FileListBox->viewport() && event->type() == QEvent::MouseButtonDblClick)
        FileListBoxDblClick();
    return QDialog::eventFilter(watched, event);
}

std::optional<QString> runInsertTemplate(TInsertTemplateDlg &dialog, const QString &templatesDir, QWidget *parent)
{
    if (const platform::Result<> listed = dialog.SetTemplateDir(templatesDir); !listed) {
        widgets::dialogs().error(parent, listed.error());
        return std::nullopt;
    }
    if (widgets::dialogs().exec(dialog) != QDialog::Accepted || dialog.FileName.isEmpty())
        return std::nullopt;
    return dialog.FileName;
}
