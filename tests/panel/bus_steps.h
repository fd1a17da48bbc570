// The camera traffic of a trace as short steps in order, for tests where the order matters.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace brelin::testing {

// "write RR=VV" for an accepted register write, "read RR" for an accepted read request,
// "pause 1000" for the long pauses; failed transactions and the short link pauses are left out.
inline std::vector<std::string> BusSteps(const std::vector<std::string>& lines) {
  std::vector<std::string> steps;
  char step[32];
  for (std::size_t i = 0; i < lines.size(); ++i) {
    unsigned address = 0, direction = 0, target = 0, reg = 0, value = 0;
    int status = 0;
    if (std::sscanf(lines[i].c_str(), "sendsub %x %u %x %x -> %d", &address, &direction, &target,
                    &reg, &status) == 5) {
      if (status != 0) continue;
      if (direction == 1) {
        std::snprintf(step, sizeof step, "read %02x", reg);
        steps.push_back(step);
        continue;
      }
      // The data byte follows after the link's short pause.
      for (std::size_t j = i + 1; j < lines.size() && lines[j].rfind("sendsub", 0) != 0; ++j) {
        if (std::sscanf(lines[j].c_str(), "send %x %x -> %d", &address, &value, &status) == 3) {
          if (status == 0) {
            std::snprintf(step, sizeof step, "write %02x=%02x", reg, value);
            steps.push_back(step);
          }
          break;
        }
      }
    } else if (lines[i] == "pause 1000") {
      steps.push_back(lines[i]);
    }
  }
  return steps;
}

}  // namespace brelin::testing
