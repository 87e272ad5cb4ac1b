#pragma once

class QWidget;

namespace platform {
class WindowEndpoint;
}

namespace widgets {

// The window restored when minimised, shown, raised and activated.
void bringToFront(QWidget *window);

// Each activation request that reaches the endpoint brings the window to the front.
void activateOnRequest(platform::WindowEndpoint &endpoint, QWidget *window);

} // namespace widgets
