// The camera traffic of a trace as short steps in order, for tests where the order matters.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "link/trace.h"

namespace brelin::testing {

// "write RR=VV" for an accepted register write, "read RR" for an accepted read request,
// "pause 1000" for the long pauses; failed transactions and the short link pauses are left out.
inline std::vector<std::string> BusSteps(const std::vector<TraceEvent>& events) {
  using Call = BusRecord::Call;
  std::vector<std::string> steps;
  char step[32];
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (!events[i].bus) {
      if (events[i].line == "pause 1000") steps.push_back(events[i].line);
      continue;
    }
    const BusRecord& request = *events[i].bus;
    if (request.call != Call::kSendSub || request.bytes.size() < 2 || request.status != 0) {
      continue;
    }
    if (request.direction == 1) {
      std::snprintf(step, sizeof step, "read %02x", request.bytes[1]);
      steps.push_back(step);
      continue;
    }
    // The data byte follows after the link's short pause.
    for (std::size_t j = i + 1; j < events.size(); ++j) {
      if (!events[j].bus) continue;
      const BusRecord& data = *events[j].bus;
      if (data.call == Call::kSendSub) break;
      if (data.call != Call::kSend) continue;
      if (data.status == 0 && !data.bytes.empty()) {
        std::snprintf(step, sizeof step, "write %02x=%02x", request.bytes[1], data.bytes[0]);
        steps.push_back(step);
      }
      break;
    }
  }
  return steps;
}

}  // namespace brelin::testing
