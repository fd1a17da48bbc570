// The one pause function through which every fixed pause of the camera protocol goes.
#pragma once

#include <functional>

namespace brelin {

// Blocks for at least the given milliseconds. Tests pass a recorder instead.
using PauseFunction = std::function<void(int milliseconds)>;

// Sleeps on the calling thread, never shorter than asked (sleeps again after an early wake-up).
void SleepAtLeast(int milliseconds);

}  // namespace brelin
