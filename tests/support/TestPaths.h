#pragma once

#include <QString>

// Where the build put the programs, and the test fixtures.
inline QString binDir() { return QStringLiteral(QV_BIN_DIR "/"); }
inline QString fixturesDir() { return QStringLiteral(QV_FIXTURES_DIR "/"); }
