#pragma once

#include <functional>

namespace widgets {

// The beep that answers input a control refuses. Every refusal calls it once.
void beep();

// While set, beep() calls this instead of sounding the system's bell (tests count beeps);
// an empty function restores the bell.
void setBeepForTesting(std::function<void()> beep);

} // namespace widgets
