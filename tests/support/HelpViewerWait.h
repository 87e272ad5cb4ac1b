#pragma once

#include "help/viewer/HelpViewer.h"

#include <QtTest/QTest>

// Runs the event loop until the viewer has read the help file that its last command needs
// and carried the command out. False when that takes more than a minute.
inline bool helpFileRead(const help::HelpViewer &viewer)
{
    return QTest::qWaitFor([&viewer] { return !viewer.isReading(); }, 60000);
}
