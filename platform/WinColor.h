#pragma once

#include <QColor>

#include <cstdint>

namespace platform {

// Windows colour values keep red in the low byte.
inline QColor fromWinColor(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

inline int32_t toWinColor(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

} // namespace platform
