#pragma once

class QWidget;

namespace platform {

class WindowEndpoint;

// The window restored when minimised, shown, raised and activated.
void bringToFront(QWidget *window);

// Each activation request that reaches the endpoint brings the window to the front.
void activateOnRequest(WindowEndpoint &endpoint, QWidget *window);

} // namespace platform
