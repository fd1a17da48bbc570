// The blocking pause of the camera protocol.
#include "link/pause.h"

#include <chrono>
#include <thread>

namespace brelin {

void SleepAtLeast(int milliseconds) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < until) std::this_thread::sleep_until(until);
}

}  // namespace brelin
