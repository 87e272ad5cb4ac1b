/*
 * Implements widgets::Dialogs for tests from queues the test fills. Each call records what it was
 * shown or asked, then takes the front entry of its queue; an empty queue adds a gtest failure and
 * returns a cancelling result. The constructor passes this object to widgets::setDialogs and the
 * destructor passes nullptr, so the object must outlive the code under test that shows dialogs.
 */
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

ScriptedDialogs::ScriptedDialogs()
{
    widgets::setDialogs(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    widgets::setDialogs(nullptr);
}

widgets::FileDialogResult ScriptedDialogs::accept(const QString &path, int filterIndex)
{
    widgets::FileDialogResult r;
    r.accepted = true;
    r.file = path;
    r.filterIndex = filterIndex;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // The directory is the text before the last slash: "/tmp/x/a.txt" gives "/tmp/x", while
    // "/a.txt" or a path without a slash gives "/".
    r.directory = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    return r;
}

widgets::FileDialogResult ScriptedDialogs::cancel()
{
    // A default-constructed result; unlike accept, it sets none of the fields.
    return {};
}

void ScriptedDialogs::message(QWidget *, const QString &text)
{
    messages << text;
    // whileBoxShown runs after the text is recorded, so it already sees it in messages or errors.
    if (whileBoxShown)
        whileBoxShown(text);
}

void ScriptedDialogs::error(QWidget *, const QString &text)
{
    errors << text;
    if (whileBoxShown)
        whileBoxShown(text);
}

widgets::Answer ScriptedDialogs::confirm(QWidget *, const QString &text)
{
    // Recorded before the queue is checked, so unexpected questions also appear.
    questions << text;
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return widgets::Answer::Cancel;
    }
    const auto a = answers.front();
    answers.pop_front();
    return a;
}

widgets::FileDialogResult ScriptedDialogs::nextFile(const widgets::FileDialogRequest &request)
{
    // openFile and saveFile share this one queue, so a test queues results for both in the order
    // the dialogs come.
    fileRequests << request;
    if (fileResults.empty()) {
        ADD_FAILURE() << "unexpected file dialog";
        return cancel();
    }
    auto r = fileResults.front();
    fileResults.pop_front();
    return r;
}

widgets::FileDialogResult ScriptedDialogs::openFile(QWidget *, const widgets::FileDialogRequest &request)
{
    return nextFile(request);
}

widgets::FileDialogResult ScriptedDialogs::saveFile(QWidget *, const widgets::FileDialogRequest &request)
{
    return nextFile(request);
}

std::optional<QColor> ScriptedDialogs::chooseColor(QWidget *, const QColor &, widgets::CustomColors &custom)
{
    // The caller's set is kept by address, even when no colour is queued, so the set must outlive
    // any check of colorSets.
    colorSets.push_back(&custom);
    if (colors.empty()) {
        ADD_FAILURE() << "unexpected colour dialog";
        return std::nullopt;
    }
    auto c = colors.front();
    colors.pop_front();
    return c;
}

int ScriptedDialogs::exec(QDialog &dialog)
{
    if (dialogHandlers.empty()) {
        ADD_FAILURE() << "unexpected dialog: " << dialog.windowTitle().toStdString();
        return QDialog::Rejected;
    }
    // The handler is moved out and popped before it runs, so a handler that queues more handlers
    // or opens a nested dialog does not meet itself again.
    auto handler = std::move(dialogHandlers.front());
    dialogHandlers.pop_front();
    return handler(dialog);
}
