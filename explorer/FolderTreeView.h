#pragma once

#include <QTreeView>

namespace explorer {

// The folder tree's view; it tells whether its selection is being moved by a key, so that
// the list can wait until the user stops walking the tree.
class FolderTreeView : public QTreeView {
public:
    using QTreeView::QTreeView;
    bool movingByKey() const { return m_movingByKey; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_movingByKey = false;
};

} // namespace explorer
