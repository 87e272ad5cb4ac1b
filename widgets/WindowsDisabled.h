#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

namespace widgets {

// Disables the top-level windows that are enabled while alive, and afterwards enables just
// those again and gives the previously active window the focus. All are looked at before any
// is disabled: a menu or dialog of a disabled window reports itself disabled too. For waits
// that handle events (repaints) but must take no input.
class WindowsDisabled {
public:
    WindowsDisabled();
    ~WindowsDisabled();
    WindowsDisabled(const WindowsDisabled &) = delete;
    WindowsDisabled &operator=(const WindowsDisabled &) = delete;

private:
    std::vector<QPointer<QWidget>> m_disabled;
    QPointer<QWidget> m_active;
};

} // namespace widgets
