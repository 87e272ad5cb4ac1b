/*
 * Sends every beep through one function-local override, which tests can replace and an empty
 * function clears.
 */
#include "widgets/Beep.h"

#include <QApplication>

namespace widgets {
namespace {

std::function<void()> &beepOverride()
{
    // Empty until setBeepForTesting sets it, so the system bell sounds by default.
    static std::function<void()> beep;
    return beep;
}

} // namespace

void beep()
{
    if (const std::function<void()> &test = beepOverride())
        test();
    else
        QApplication::beep();
}

void setBeepForTesting(std::function<void()> beep)
{
    beepOverride() = std::move(beep);
}

} // namespace widgets
