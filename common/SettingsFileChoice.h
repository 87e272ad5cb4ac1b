#pragma once

#include <QString>

// Which settings file a program reads: its own, or the preset for the screen it starts on.
namespace common {

// AppDir + stem + ".ini" when it exists, else the preset for the screen width (stem +
// "1024.ini" below 1280, "1280.ini" to 1599, "1600.ini" from 1600).
QString chooseSettingsFile(const QString &appDir, const QString &stem, int screenWidth);

// Width of the primary screen in pixels; tests may replace it (0 restores the real one).
int primaryScreenWidth();
void setPrimaryScreenWidthForTesting(int width);

} // namespace common
