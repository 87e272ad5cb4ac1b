#include "widgets/Dialogs.h"

#include "platform/AppTitle.h"
#include "widgets/ScreenCentre.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSettings>
#include <QShowEvent>
#include <QStandardPaths>

namespace widgets {
namespace {

Dialogs *g_override = nullptr;

QString caption()
{
    return platform::applicationTitle();
}

// The plain message box stands on the middle of the screen, not over its parent.
class ScreenCentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        // QMessageBox takes its final size here.
        QMessageBox::showEvent(event);
        if (!event->spontaneous())
            centreOnScreen(*this, parentWidget());
    }
};

} // namespace

void WidgetDialogs::message(QWidget *parent, const QString &text)
{
    ScreenCentredMessageBox box(QMessageBox::NoIcon, caption(), text, QMessageBox::Ok, parent);
    box.exec();
}

void WidgetDialogs::error(QWidget *parent, const QString &text)
{
    QMessageBox::critical(parent, caption(), text);
}

Answer WidgetDialogs::confirm(QWidget *parent, const QString &text)
{
    const auto button = QMessageBox::question(
        parent, caption(), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (button == QMessageBox::Yes)
        return Answer::Yes;
    if (button == QMessageBox::No)
        return Answer::No;
    return Answer::Cancel;
}

static FileDialogResult runFileDialog(QWidget *parent, const FileDialogRequest &request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, caption(), request.directory);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    dialog.setNameFilters(request.filters);
    if (request.filterIndex >= 0 && request.filterIndex < request.filters.size())
        dialog.selectNameFilter(request.filters.at(request.filterIndex));
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);

    FileDialogResult result;
    result.accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (result.accepted)
        result.file = dialog.selectedFiles().constFirst();
    result.filterIndex = request.filters.indexOf(dialog.selectedNameFilter());
    if (result.filterIndex < 0)
        result.filterIndex = request.filterIndex;
    result.directory = dialog.directory().absolutePath();
    return result;
}

FileDialogResult WidgetDialogs::openFile(QWidget *parent, const FileDialogRequest &request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptOpen);
}

FileDialogResult WidgetDialogs::saveFile(QWidget *parent, const FileDialogRequest &request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptSave);
}

std::optional<QColor> WidgetDialogs::chooseColor(QWidget *parent, const QColor &initial, CustomColors &custom)
{
    // Qt keeps one set of custom colours for all its colour dialogs, read from the user's
    // QtProject.conf when first used and written back whenever a dialog that changed it
    // goes. Each of our dialogs has a set of its own instead: it is lent to Qt for this
    // showing, while Qt's settings point where no file can be, so none is read or written.
    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    for (int i = 0; i < int(custom.colors.size()); ++i)
        QColorDialog::setCustomColor(i, QColor::fromRgba(custom.colors[size_t(i)]));
    std::optional<QColor> chosen;
    {
        QColorDialog dialog(initial, parent);
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        if (dialog.exec() == QDialog::Accepted) {
            chosen = dialog.selectedColor();
            for (int i = 0; i < int(custom.colors.size()); ++i)
                custom.colors[size_t(i)] = QColorDialog::customColor(i).rgba();
        }
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir);
    return chosen;
}

int WidgetDialogs::exec(QDialog &dialog)
{
    return dialog.exec();
}

Dialogs &dialogs()
{
    static WidgetDialogs widgets;
    return g_override ? *g_override : widgets;
}

void setDialogs(Dialogs *d)
{
    g_override = d;
}

bool OneBoxAtATime::show(const std::function<void()> &show)
{
    if (m_shown)
        return false;
    m_shown = true;
    const auto closed = qScopeGuard([this] { m_shown = false; });
    show();
    return true;
}

} // namespace widgets
