#pragma once

#include <QString>

namespace platform {

// The application title: the caption of the message boxes and file dialogs. It is kept
// here and not as Qt's application display name, which the window system layer would
// append to the title of every window.
void setApplicationTitle(const QString &title);
// The title set; the application name until one is set.
QString applicationTitle();

} // namespace platform
