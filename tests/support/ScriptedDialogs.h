#pragma once

#include "widgets/Dialogs.h"

#include <QDialog>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

// Dialogs answered from queues filled by the test. A question without a queued answer
// fails the test and answers Cancel; every text shown is recorded.
class ScriptedDialogs : public widgets::Dialogs {
public:
    ScriptedDialogs();           // installs itself
    ~ScriptedDialogs() override; // restores the real dialogs

    QStringList messages;  // texts of message()
    QStringList errors;    // texts of error()
    QStringList questions; // texts of confirm()
    QList<widgets::FileDialogRequest> fileRequests;

    std::deque<widgets::Answer> answers;
    std::deque<widgets::FileDialogResult> fileResults;
    std::deque<std::optional<QColor>> colors;
    // The custom-colour set each colour dialog was given, in order.
    std::vector<widgets::CustomColors *> colorSets;
    // Each handler gets the dialog shown and returns the dialog's result code.
    std::deque<std::function<int(QDialog &)>> dialogHandlers;
    // Runs inside message() and error() once the text is recorded, where a real box runs
    // its event loop.
    std::function<void(const QString &)> whileBoxShown;

    // A file dialog result that accepts the path.
    static widgets::FileDialogResult accept(const QString &path, int filterIndex = 0);
    static widgets::FileDialogResult cancel();

    void message(QWidget *parent, const QString &text) override;
    void error(QWidget *parent, const QString &text) override;
    widgets::Answer confirm(QWidget *parent, const QString &text) override;
    widgets::FileDialogResult openFile(QWidget *parent, const widgets::FileDialogRequest &request) override;
    widgets::FileDialogResult saveFile(QWidget *parent, const widgets::FileDialogRequest &request) override;
    std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial, widgets::CustomColors &custom) override;
    int exec(QDialog &dialog) override;

private:
    widgets::FileDialogResult nextFile(const widgets::FileDialogRequest &request);
};
