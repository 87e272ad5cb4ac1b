/*
 * Tests how a settings file is chosen from a program folder, a base name and a screen width. While
 * no regular file named base.ini exists, a preset is picked by width: 1024 below 1280, 1280 from
 * 1280 to 1599, and 1600 from 1600 up. Once that file exists it is chosen at every width. The
 * width source can be replaced for tests and reset by passing 0.
 */
#include "common/SettingsFileChoice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates or empties the file; a failed ASSERT_TRUE here ends only this helper, not the calling
// test.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

TEST(SettingsFileChoice, PresetByScreenWidthUntilTheOwnFileExists)
{
    QTemporaryDir dir;
    const QString app = dir.path() + QLatin1Char('/');
    struct Case {
        int width;
        const char *file;
    } cases[] = {
        {800, "qvse1024.ini"},  {1279, "qvse1024.ini"}, {1280, "qvse1280.ini"}, {1366, "qvse1280.ini"},
        {1599, "qvse1280.ini"}, {1600, "qvse1600.ini"}, {2560, "qvse1600.ini"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(common::chooseSettingsFile(app, QStringLiteral("qvse"), c.width), app + QLatin1String(c.file))
            << c.width;
    EXPECT_EQ(common::chooseSettingsFile(app, QStringLiteral("qvsc"), 1280), app + QStringLiteral("qvsc1280.ini"));

    // A folder of that name is no settings file.
    ASSERT_TRUE(QDir(app).mkdir(QStringLiteral("qvse.ini")));
    EXPECT_EQ(common::chooseSettingsFile(app, QStringLiteral("qvse"), 1280), app + QStringLiteral("qvse1280.ini"));
    ASSERT_TRUE(QDir(app).rmdir(QStringLiteral("qvse.ini")));

    writeAll(app + QStringLiteral("qvse.ini"), "");
    for (const auto &c : cases)
        EXPECT_EQ(common::chooseSettingsFile(app, QStringLiteral("qvse"), c.width), app + QStringLiteral("qvse.ini"))
            << c.width;
    // qvse.ini counts only for its own base name, so qvsc still gets its width preset.
    EXPECT_EQ(common::chooseSettingsFile(app, QStringLiteral("qvsc"), 1600), app + QStringLiteral("qvsc1600.ini"));
}

TEST(SettingsFileChoice, ScreenWidthCanBeReplaced)
{
    common::setPrimaryScreenWidthForTesting(1599);
    EXPECT_EQ(common::primaryScreenWidth(), 1599);
    common::setPrimaryScreenWidthForTesting(0);
    EXPECT_GT(common::primaryScreenWidth(), 0) << "the offscreen platform's screen";
}
