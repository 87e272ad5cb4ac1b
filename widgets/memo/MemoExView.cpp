#include "widgets/memo/MemoExView.h"

#include "widgets/memo/MemoEx.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace widgets {

MemoExView::MemoExView(MemoEx &memo)
    : QsciScintilla(&memo)
    , m_memo(memo)
{
}

bool MemoExView::event(QEvent *event)
{
    // A key press goes to the control, as if it had been sent there: its event filters see
    // it, and a key it leaves goes on to its parents from there. Having been there, it is
    // not handed from the view to the control a second time.
    if (event->type() == QEvent::KeyPress) {
        QCoreApplication::sendEvent(&m_memo, event);
        event->accept();
        return true;
    }
    return QsciScintilla::event(event);
}

void MemoExView::keyPressEvent(QKeyEvent *event)
{
    m_memo.viewKeyPress(event);
}

void MemoExView::mouseReleaseEvent(QMouseEvent *event)
{
    m_memo.viewMouseRelease(event);
}

void MemoExView::contextMenuEvent(QContextMenuEvent *event)
{
    m_memo.viewContextMenu(event);
}

void MemoExView::dragEnterEvent(QDragEnterEvent *event)
{
    m_memo.viewDragEnter(event);
}

void MemoExView::dragMoveEvent(QDragMoveEvent *event)
{
    m_memo.viewDragMove(event);
}

void MemoExView::dropEvent(QDropEvent *event)
{
    m_memo.viewDrop(event);
}

void MemoExView::inputMethodEvent(QInputMethodEvent *event)
{
    m_memo.viewInputMethod(event);
}

QVariant MemoExView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    return m_memo.viewInputMethodQuery(query);
}

void MemoExView::paintEvent(QPaintEvent *event)
{
    m_memo.viewPaint(event);
}

bool MemoExView::canInsertFromMimeData(const QMimeData *source) const
{
    return m_memo.canInsertFromMimeData(source);
}

QByteArray MemoExView::fromMimeData(const QMimeData *source, bool &rectangular) const
{
    return m_memo.fromMimeData(source, rectangular);
}

QMimeData *MemoExView::toMimeData(const QByteArray &text, bool rectangular) const
{
    return m_memo.toMimeData(text, rectangular);
}

} // namespace widgets
