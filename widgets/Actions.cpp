/*
 * Creates a QAction parented to its owner. Only the text before the first '|' of a hint becomes
 * the tool tip ("Open|Opens a file" gives "Open"), and an empty hint sets none.
 */
#include "widgets/Actions.h"

#include <QAction>

namespace widgets {

QAction *makeAction(QObject *owner, const QString &caption, const QKeySequence &shortcut, const QString &hint)
{
    auto *action = new QAction(caption, owner);
    action->setShortcut(shortcut);
    if (!hint.isEmpty())
        action->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
    return action;
}

} // namespace widgets
