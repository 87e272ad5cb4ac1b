#include "widgets/WindowActivation.h"

#include "platform/MessageLayer.h"

#include <QWidget>

namespace widgets {

void bringToFront(QWidget *window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void activateOnRequest(platform::WindowEndpoint &endpoint, QWidget *window)
{
    // The window as context: no request reaches it once it is gone.
    QObject::connect(&endpoint, &platform::WindowEndpoint::activateRequested, window,
                     [window] { bringToFront(window); });
}

} // namespace widgets
