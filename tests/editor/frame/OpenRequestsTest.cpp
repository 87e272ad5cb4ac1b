/*
 * Checks the openrequests helpers with tables of cases: commandLinePath turns the command-line
 * arguments into one path, and droppedScripts keeps only the dropped paths that name scripts or
 * templates.
 */
#include "editor/frame/OpenRequests.h"

#include <gtest/gtest.h>

TEST(OpenRequests, CommandLineNamesAFileOfTheProgramFolderOrOfTheCurrentFolder)
{
    // The expected paths show the rules: arguments are joined with spaces and trimmed, a bare name
    // goes into app, a relative path with a folder goes under here unresolved, and an absolute
    // path stays as it is.
    const QString app = QStringLiteral("/opt/qv/");
    const QString here = QStringLiteral("/home/ann/work");
    const struct {
        QStringList arguments;
        const char *path;
    } cases[] = {
        {{}, ""},
        {{"   "}, ""},
        {{"moon.qvs"}, "/opt/qv/moon.qvs"},
        {{"my", "moon.qvs"}, "/opt/qv/my moon.qvs"},
        {{"\t moon.qvs \r\n"}, "/opt/qv/moon.qvs"},
        {{"scripts/moon.qvs"}, "/home/ann/work/scripts/moon.qvs"},
        {{"../moon.qvs"}, "/home/ann/work/../moon.qvs"},
        {{"/srv/sky/moon.qvs"}, "/srv/sky/moon.qvs"},
        {{" /srv/my", "sky/moon.qvs "}, "/srv/my sky/moon.qvs"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(openrequests::commandLinePath(c.arguments, app, here), QString::fromUtf8(c.path))
            << c.arguments.join('|').toStdString();
}

TEST(OpenRequests, DropOpensScriptsAndTemplatesOnly)
{
    // 3 + 1100 + 4 gives 1107 characters, while the name that fits below has 3 + 1017 + 4 = 1024.
    const QString longName = QStringLiteral("/d/") + QString(1100, QLatin1Char('a')) + QStringLiteral(".qvs");
    EXPECT_EQ(openrequests::droppedScripts(
                  {"/d/a.qvs", "/d/b.tpl", "/d/c.txt", "/d/D.QVS", "/d/noext", "/d.qvs/e", "/d/.qvs", "/d/f.qvs.bak"}),
              (QStringList{"/d/a.qvs", "/d/b.tpl", "/d/.qvs"}));
    EXPECT_TRUE(openrequests::droppedScripts({longName}).isEmpty()) << "cut to 1024 characters, no extension is left";
    const QString fits = QStringLiteral("/d/") + QString(1017, QLatin1Char('a')) + QStringLiteral(".qvs");
    EXPECT_EQ(openrequests::droppedScripts({fits}), QStringList{fits});
}
