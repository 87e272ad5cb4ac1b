#pragma once

// Only the edit control's own sources include this: the owner sees MemoEx alone.

#include <Qsci/qsciscintilla.h>

#include <QKeyEvent>

namespace widgets {

class MemoEx;

// The Scintilla view that fills a MemoEx. The events the control has rules for go to the
// control, which calls back the base* functions for Scintilla's own handling.
class MemoExView : public QsciScintilla {
    Q_OBJECT
public:
    explicit MemoExView(MemoEx &memo);

    MemoEx &memo() const { return m_memo; }

    // A key press sent to the control: Scintilla's event handling (Tab's focus rule, then
    // keyPressEvent) without going back to the control.
    bool keyFromControl(QKeyEvent *event) { return QsciScintilla::event(event); }

    void baseKeyPress(QKeyEvent *event) { QsciScintilla::keyPressEvent(event); }
    void baseMouseRelease(QMouseEvent *event) { QsciScintilla::mouseReleaseEvent(event); }
    void baseContextMenu(QContextMenuEvent *event) { QsciScintilla::contextMenuEvent(event); }
    void baseDragEnter(QDragEnterEvent *event) { QsciScintilla::dragEnterEvent(event); }
    void baseDragMove(QDragMoveEvent *event) { QsciScintilla::dragMoveEvent(event); }
    void baseDrop(QDropEvent *event) { QsciScintilla::dropEvent(event); }
    void baseInputMethod(QInputMethodEvent *event) { QsciScintilla::inputMethodEvent(event); }
    QVariant baseInputMethodQuery(Qt::InputMethodQuery query) const { return QsciScintilla::inputMethodQuery(query); }
    void basePaint(QPaintEvent *event) { QsciScintilla::paintEvent(event); }
    bool baseCanInsertFromMimeData(const QMimeData *source) const
    {
        return QsciScintilla::canInsertFromMimeData(source);
    }
    QByteArray baseFromMimeData(const QMimeData *source, bool &rectangular) const
    {
        return QsciScintilla::fromMimeData(source, rectangular);
    }
    QMimeData *baseToMimeData(const QByteArray &text, bool rectangular) const
    {
        return QsciScintilla::toMimeData(text, rectangular);
    }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void paintEvent(QPaintEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    QByteArray fromMimeData(const QMimeData *source, bool &rectangular) const override;
    QMimeData *toMimeData(const QByteArray &text, bool rectangular) const override;

private:
    MemoEx &m_memo;
};

} // namespace widgets
