#include "widgets/ScreenCentre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

namespace widgets {

void centreOnScreen(QWidget &window, const QWidget *reference)
{
    const QScreen *screen = reference ? reference->window()->screen() : window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // The frame's margins as far as the window system has told them (none before it has).
    const QWindow *handle = window.windowHandle();
    const QMargins margins = handle ? handle->frameMargins() : QMargins();
    const QSize outer = window.size().grownBy(margins);
    const int left = area.left() + (area.width() - outer.width()) / 2;
    const int top = area.top() + (area.height() - outer.height()) / 2;
    window.setGeometry(QRect(QPoint(left + margins.left(), top + margins.top()), window.size()));
}

void ScreenCentredDialog::showEvent(QShowEvent *event)
{
    // The show event comes after Qt placed the dialog over its parent and before the
    // window appears, so this place is the one shown.
    if (!event->spontaneous())
        centreOnScreen(*this, parentWidget());
    QDialog::showEvent(event);
}

} // namespace widgets
