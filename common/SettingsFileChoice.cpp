/*
 * Picks a settings file path from the program folder, a stem and a screen width, and reports the
 * primary screen's width, which a test can fix through a file-level override.
 */
#include "common/SettingsFileChoice.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace common {
namespace {

int g_screenWidthOverride = 0;

} // namespace

QString chooseSettingsFile(const QString &appDir, const QString &stem, int screenWidth)
{
    // appDir is joined with no separator added, so it must already end in one.
    const QString own = appDir + stem + QStringLiteral(".ini");
    const QFileInfo info(own);
    if (info.exists() && !info.isDir())
        return own;
    QString preset = QStringLiteral("1024.ini");
    if (screenWidth >= 1280)
        preset = QStringLiteral("1280.ini");
    if (screenWidth >= 1600)
        preset = QStringLiteral("1600.ini");
    return appDir + stem + preset;
}

int primaryScreenWidth()
{
    if (g_screenWidthOverride > 0)
        return g_screenWidthOverride;
    // With no GUI application object there is no screen to ask, and the width is 0.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

void setPrimaryScreenWidthForTesting(int width)
{
    g_screenWidthOverride = width;
}

} // namespace common
