#pragma once

#include <QKeySequence>
#include <QString>

class QAction;
class QObject;

namespace widgets {

// An action of the owner's with its caption and shortcut. A hint "Short|Long" gives the tool
// tip "Short"; the long text is shown nowhere, and there is no status tip, which would hide
// the status bar's panels while a menu item is hovered.
QAction *makeAction(QObject *owner, const QString &caption, const QKeySequence &shortcut,
                    const QString &hint = QString());

} // namespace widgets
