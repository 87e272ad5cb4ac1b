#pragma once

#include "common/SettingsFileChoice.h"
#include "editor/document/Childwin.h"
#include "editor/frame/EditorForms.h"
#include "platform/IniFile.h"
#include "support/ScriptedDialogs.h"
#include "widgets/memo/MemoEx.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A frame on a program folder of its own, with scripted dialogs.
class EditorFormsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        app = m_dir.path() + QStringLiteral("/");
        common::setPrimaryScreenWidthForTesting(1366);
    }

    void TearDown() override
    {
        frame.reset();
        common::setPrimaryScreenWidthForTesting(0);
    }

    // The start-up steps of the program, with the command line given.
    TQVEditorForm &start(const QStringList &arguments = {})
    {
        frame = std::make_unique<TQVEditorForm>(app);
        frame->show();
        frame->CreateDialogs();
        frame->ReopenLastOpenedFiles();
        frame->OpenCommandLineFile(arguments);
        frame->CreateSearchDialog();
        QApplication::processEvents();
        return *frame;
    }

    // Exit as the user does; true when the frame closed.
    bool exitEditor()
    {
        const bool closed = frame->close();
        if (closed)
            frame.reset();
        return closed;
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = app + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return "<missing>";
        return file.readAll();
    }

    TMDIChild *active() const { return frame->ActiveChild(); }
    QList<TMDIChild *> windows() const { return frame->EditorWindows(); }
    QStringList windowPaths() const
    {
        QStringList paths;
        for (TMDIChild *child : windows())
            paths << child->filePath();
        return paths;
    }
    void modify(TMDIChild *child, const QByteArray &text = "changed")
    {
        child->Memo->insertBytes(text);
        ASSERT_TRUE(child->Memo->isModifiedEx());
    }

    ScriptedDialogs dialogs;
    QString app;
    std::unique_ptr<TQVEditorForm> frame;

private:
    QTemporaryDir m_dir;
};
