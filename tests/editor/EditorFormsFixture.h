#pragma once

#include "common/QvMessages.h"
#include "common/SettingsFileChoice.h"
#include "editor/document/Childwin.h"
#include "editor/frame/EditorForms.h"
#include "platform/IniFile.h"
#include "platform/MessageLayer.h"
#include "support/ScriptedDialogs.h"
#include "widgets/memo/MemoEx.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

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
        child->Memo()->insertBytes(text);
        ASSERT_TRUE(child->Memo()->isModifiedEx());
    }

    // Makes child the active window through its entry in the Window menu, which numbers the
    // open windows in the order they were made.
    void bringToFront(TMDIChild *child)
    {
        int number = 0;
        for (QMdiSubWindow *w : frame->findChild<QMdiArea *>()->subWindowList(QMdiArea::CreationOrder)) {
            auto *open = qobject_cast<TMDIChild *>(w);
            if (open && !open->isClosing())
                ++number;
            if (open == child)
                break;
        }
        QMenu *menu = frame->Menus().MIWindow;
        emit menu->aboutToShow();
        const QString entry = QStringLiteral("&%1 ").arg(number);
        for (QAction *item : menu->actions()) {
            if (item->text().startsWith(entry)) {
                item->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no Window menu entry for " << child->windowTitle().toStdString();
    }

    // The files dragged onto the frame and dropped there.
    void drop(const QStringList &paths)
    {
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        QMimeData data;
        data.setUrls(urls);
        // Qt hands a drop to the widget that accepted the drag's entry.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame.get(), &dropped);
    }

    // A message with its text in an atom, posted to the frame as the other programs post it;
    // returns once the frame has handled it, which it shows by deleting the atom.
    static void postAtomMessage(unsigned msg, const QByteArray &text)
    {
        const quint16 atom = platform::globalAddAtom(text);
        ASSERT_NE(atom, 0);
        ASSERT_TRUE(platform::postMessage(qv::kEditorFormClass, msg, atom, 0));
        EXPECT_TRUE(QTest::qWaitFor([atom] { return platform::globalGetAtomName(atom, 256).isEmpty(); }, 5000));
    }
    // An error report of the main program, one text per line.
    static void postErrorReport(const QList<QByteArray> &lines)
    {
        QByteArray text;
        for (const QByteArray &line : lines)
            text += line + "\r\n";
        postAtomMessage(qv::WM_QVERRORMSG, text);
    }

    ScriptedDialogs dialogs;
    QString app;
    std::unique_ptr<TQVEditorForm> frame;

private:
    QTemporaryDir m_dir;
};
