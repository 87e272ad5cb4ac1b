/*
 * Raises movingByKey() only while QTreeView handles a key press.
 */
#include "explorer/FolderTreeView.h"

#include <QScopedValueRollback>

namespace explorer {

void FolderTreeView::keyPressEvent(QKeyEvent *event)
{
    const QScopedValueRollback byKey(m_movingByKey, true);
    QTreeView::keyPressEvent(event);
}

} // namespace explorer
