#pragma once

#include "widgets/Dialogs.h"

#include <QByteArray>

class QWidget;
class TSearchReplaceDlg;

// What find and replace need of an editor window's text. Positions are 1-based byte
// positions in the whole text, in which every line, the last one too, is followed by
// CR LF; with nothing selected the selection start is the caret's position and the
// selection length 0.
class SearchableText {
public:
    virtual ~SearchableText() = default;

    // The whole text, every line followed by CR LF.
    virtual QByteArray text() const = 0;
    virtual QByteArray selectedText() const = 0;
    virtual qsizetype selStart() const = 0;
    virtual qsizetype selLength() const = 0;
    // Selects length bytes from start on, puts the caret at their end and scrolls the
    // line into view; a length of 0 only moves the caret.
    virtual void setSelection(qsizetype start, qsizetype length) = 0;
    // Deletes the selection and inserts text in its place, which then is the selection;
    // an empty text only deletes.
    virtual void replaceSelection(const QByteArray &text) = 0;
    // Everything between the two calls is undone in one step.
    virtual void beginUndoGroup() = 0;
    virtual void endUndoGroup() = 0;
    // Between the two calls, which nest, the view does not follow the selection; the
    // last release scrolls the selection into view.
    virtual void holdView() = 0;
    virtual void releaseView() = 0;
};

// The editor window's find, find again and replace, over the program's one search and
// replace dialog. Messages and questions pass through widgets::dialogs().
class ScriptSearch {
public:
    ScriptSearch(SearchableText &target, TSearchReplaceDlg &dialog, QWidget *parent = nullptr);

    void ActEditFindExecute();
    void ActEditFindAgainExecute();
    void ActEditReplaceExecute();

    void FindNext();
    void DoReplace();

private:
    void runDialog();
    widgets::Answer ReplaceCurrent(qsizetype p, qsizetype length, const QByteArray &replacement);

    SearchableText &m_target;
    TSearchReplaceDlg &m_dialog;
    QWidget *m_parent;
};
