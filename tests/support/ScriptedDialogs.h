#pragma once

#include "widgets/Dialogs.h"

#include <QDialog>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

// Dialogs answered from queues filled by the test. A question without a queued answer
// fails the test and answers Cancel; every text shown is recorded.
class ScriptedDialogs : public platform::Dialogs {
public:
    ScriptedDialogs();           // installs itself
    ~ScriptedDialogs() override; // restores the real dialogs

    QStringList messages;  // texts of message()
    QStringList errors;    // texts of error()
    QStringList questions; // texts of confirm()
    QList<platform::FileDialogRequest> fileRequests;

    std::deque<platform::Answer> answers;
    std::deque<platform::FileDialogResult> fileResults;
    std::deque<std::optional<QColor>> colors;
    // The custom-colour set each colour dialog was given, in order.
    std::vector<platform::CustomColors *> colorSets;
    // Each handler gets the dialog shown and returns the dialog's result code.
    std::deque<std::function<int(QDialog &)>> dialogHandlers;
    // Runs inside message() and error() once the text is recorded, where a real box runs
    // its event loop.
    std::function<void(const QString &)> whileBoxShown;

    // A file dialog result that accepts the path.
    static platform::FileDialogResult accept(const QString &path, int filterIndex = 0);
    static platform::FileDialogResult cancel();

    void message(QWidget *parent, const QString &text) override;
    void error(QWidget *parent, const QString &text) override;
    platform::Answer confirm(QWidget *parent, const QString &text) override;
    platform::FileDialogResult openFile(QWidget *parent, const platform::FileDialogRequest &request) override;
    platform::FileDialogResult saveFile(QWidget *parent, const platform::FileDialogRequest &request) override;
    std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial, platform::CustomColors &custom) override;
    int exec(QDialog &dialog) override;

private:
    platform::FileDialogResult nextFile(const platform::FileDialogRequest &request);
};
