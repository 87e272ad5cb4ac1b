/*
 * Scope guard for input: construction records the active window and disables every enabled
 * top-level widget, and destruction re-enables those that still exist and reactivates the recorded
 * window.
 */
#include "widgets/WindowsDisabled.h"

#include <QApplication>

namespace widgets {

WindowsDisabled::WindowsDisabled()
    : m_active(QApplication::activeWindow())
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isEnabled())
            m_disabled.emplace_back(w);
    }
    for (const QPointer<QWidget> &w : m_disabled)
        w->setEnabled(false);
}

WindowsDisabled::~WindowsDisabled()
{
    for (const QPointer<QWidget> &w : m_disabled) {
        // QPointer turns null when its widget is deleted meanwhile, so windows closed during the
        // wait are skipped.
        if (w)
            w->setEnabled(true);
    }
    if (m_active)
        m_active->activateWindow();
}

} // namespace widgets
