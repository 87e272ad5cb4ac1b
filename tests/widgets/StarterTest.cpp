/*
 * Tests widgets::ProgramStarter with a shell script that writes its working folder and each
 * argument, in brackets, one a line, to a file. Other cases use commands that cannot be started
 * and compare the error text collected by ScriptedDialogs.
 */
#include "widgets/ProgramStarter.h"

#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A program that records its arguments, one a line, and its working folder.
QString writeScript(const QString &dir, const QString &out)
{
    const QString path = dir + QStringLiteral("/prog");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The script writes to a .tmp file and renames it at the end, so the output file appears only
    // once it is complete.
    file.write(QStringLiteral(
                   "#!/bin/sh\npwd > '%1.tmp'\nfor a in \"$@\"; do echo \"[$a]\" >> '%1.tmp'; done\nmv '%1.tmp' '%1'\n")
                   .arg(out)
                   .toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QByteArray waitForFile(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    // Polls every 10 ms for up to 10 seconds; a file that never appears gives an empty array.
    while (!QFile::exists(path) && timer.elapsed() < 10000)
        QThread::msleep(10);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ProgramStarter, StartsWithArgumentsSplitAtBlanksInTheCurrentFolder)
{
    QTemporaryDir dir, work;
    const QString out = dir.path() + QStringLiteral("/out.txt");
    ScriptedDialogs dialogs;
    widgets::ProgramStarter starter;
    starter.setCommand(writeScript(dir.path(), out));
    // The two blanks in a row yield no empty argument: three arguments are expected.
    starter.setParameters(QStringLiteral("-r /home/ann/my  scripts/a.qvs"));
    const QString saved = QDir::currentPath();
    // The script's pwd shows this folder; the expected path is resolved with canonicalPath, so
    // links in the temporary path do not spoil the comparison.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    EXPECT_TRUE(starter.start());
    // Restored right after start, so later tests run in the earlier folder.
    QDir::setCurrent(saved);
    EXPECT_EQ(waitForFile(out),
              (QDir(work.path()).canonicalPath() + "\n[-r]\n[/home/ann/my]\n[scripts/a.qvs]\n").toUtf8());
    EXPECT_TRUE(dialogs.errors.isEmpty());

    // Removed so that the next wait reads only the second run's file.
    QFile::remove(out);
    starter.setParameters(QString());
    EXPECT_TRUE(starter.start());
    // With no parameters the file holds only the pwd line, with no bracketed arguments.
    EXPECT_TRUE(waitForFile(out).endsWith('\n'));
    EXPECT_EQ(waitForFile(out).count('['), 0) << "no parameters, no arguments";
}

TEST(ProgramStarter, FileThatCannotBeStartedGivesAnErrorBox)
{
    QTemporaryDir dir;
    QFile plain(dir.path() + QStringLiteral("/notexec"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    plain.setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    // A missing file, a file without execute permission and a folder: each message quotes the
    // command, then gives the system's error text.
    struct Case {
        QString command;
        QString text;
    } cases[] = {
        {dir.path() + QStringLiteral("/qvsc"),
         QStringLiteral("Cannot start file \"%1/qvsc\". No such file or directory").arg(dir.path())},
        {dir.path() + QStringLiteral("/notexec"),
         QStringLiteral("Cannot start file \"%1/notexec\". Permission denied").arg(dir.path())},
        {dir.path(), QStringLiteral("Cannot start file \"%1\". Is a directory").arg(dir.path())},
    };
    for (const Case &c : cases) {
        // A new ScriptedDialogs and starter for each case, so errors holds exactly that case's one
        // text.
        ScriptedDialogs dialogs;
        widgets::ProgramStarter starter;
        starter.setCommand(c.command);
        EXPECT_FALSE(starter.start());
        EXPECT_EQ(dialogs.errors, QStringList{c.text});
    }
}
