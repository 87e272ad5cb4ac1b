/*
 * Gives each explorer UI test a fresh temporary tree holding a program folder and a work folder,
 * and pins the primary screen width at 1024 for the length of the test. Forms are built on the
 * program folder, and each one gets a description dialog before the test uses it. Static helpers
 * write and read files, find list rows by name, read cells and the status text, and select rows
 * through the list view. Tests therefore check the form through what it shows rather than through
 * its internals.
 */
#pragma once

#include "common/DescriptionDlgs.h"
#include "common/SettingsFileChoice.h"
#include "explorer/ExplorerForms.h"
#include "explorer/ScriptListModel.h"
#include "platform/IniFile.h"
#include "platform/MessageLayer.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Lets gtest print QString values in failure messages as quoted UTF-8 text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// A program folder and a work folder of the test's own, a screen 1024 pixels wide, and
// dialogs answered by the test.
class ExplorerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every path below lies inside tmp, which deletes the whole tree when the fixture is
        // destroyed.
        ASSERT_TRUE(tmp.isValid());
        // Preset settings names follow this width, so a form made here looks for qvsc1024.ini.
        // TearDown sets it back to 0 so later tests do not inherit it.
        common::setPrimaryScreenWidthForTesting(1024);
        // Ends in a slash, since settings names are appended to it directly, as in appDir +
        // "qvsc.ini".
        appDir = tmp.path() + "/app/";
        work = tmp.path() + "/work";
        ASSERT_TRUE(QDir().mkpath(appDir));
        ASSERT_TRUE(QDir().mkpath(work));
    }
    void TearDown() override { common::setPrimaryScreenWidthForTesting(0); }

    std::unique_ptr<TQVExplorerForm> makeForm(const QStringList &args = {})
    {
        auto form = std::make_unique<TQVExplorerForm>(appDir, args);
        // The dialog is parented to the form, so Qt deletes it along with the form when the
        // unique_ptr lets go.
        form->DescriptionDlg = new TDescriptionDlg(form.get());
        return form;
    }

    // Shown and active, so that its shortcuts reach it.
    static void showActive(TQVExplorerForm &form)
    {
        form.show();
        form.activateWindow();
        // An ASSERT inside a helper only returns from the helper, so the calling test keeps
        // running after this failure.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // Returns a recognisable marker instead of empty bytes, so a missing file cannot pass for
        // an empty one in a comparison.
        if (!file.open(QIODevice::ReadOnly))
            return "<unreadable>";
        return file.readAll();
    }
    // A settings file in the program folder.
    void writeIni(const QString &name, const QByteArray &bytes) { writeFile(appDir + name, bytes); }

    static int rowOf(const TQVExplorerForm &form, const QString &name)
    {
        const auto *model = form.listModel();
        for (int row = 0; row < model->count(); ++row) {
            if (model->item(row).name == name)
                return row;
        }
        // Returns -1 when no row has the name; cell and selectNames both check for it.
        return -1;
    }
    static QStringList rowNames(const TQVExplorerForm &form)
    {
        QStringList names;
        for (int row = 0; row < form.listModel()->count(); ++row)
            names << form.listModel()->item(row).name;
        return names;
    }
    static QString cell(const TQVExplorerForm &form, const QString &name, int column)
    {
        const int row = rowOf(form, name);
        if (row < 0)
            return "<no row>";
        return form.listModel()->index(row, column).data().toString();
    }
    // Selects the rows of these names, first one current, through the view's selection.
    static void selectNames(TQVExplorerForm &form, const QStringList &names)
    {
        // Clears the selection first, so rows selected earlier do not stay selected beside the
        // named ones.
        form.ShellList->clearSelection();
        for (const QString &name : names) {
            const int row = rowOf(form, name);
            // An unknown name fails here rather than silently selecting nothing.
            ASSERT_GE(row, 0) << name.toStdString();
            form.ShellList->selectionModel()->select(form.listModel()->index(row, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    static QString statusText(const TQVExplorerForm &form) { return form.StatusPanel->text(); }

    QTemporaryDir tmp;
    QString appDir;
    QString work;
    // Collects the error dialogs the form raises; tests read them as dialogs.errors.
    ScriptedDialogs dialogs;
};
