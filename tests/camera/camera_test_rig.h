// A simulated camera behind the bus trace, whose typed records the settings model's tests read.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "link/sim_camera.h"
#include "link/trace.h"
#include "tests/support/camera_traffic.h"
#include "tests/support/sim_camera_rig.h"

namespace brelin::camera::testing {

using brelin::testing::RegisterWrite;
using brelin::testing::W;

// Registers and the bytes the camera holds in them at power-on.
using Registers = std::map<std::uint8_t, std::uint8_t>;

// The camera with every register at its map default unless `registers` says otherwise; the cache
// starts from the map's defaults, as at start-up.
struct Rig : brelin::testing::SimCameraRig {
  explicit Rig(const Registers& registers = {}, std::vector<SimFault> faults = {},
               std::vector<std::uint8_t> addresses = {0x70})
      : SimCameraRig([&] {
          SimConfig config;
          for (const auto& [reg, value] : registers) config.power_on[reg] = value;
          config.faults = std::move(faults);
          config.addresses = std::move(addresses);
          return config;
        }()) {
    slots.LoadDefaultSlots();
  }

  // The data calls (requests, data bytes and receives), in order.
  std::vector<BusRecord> DataCalls() const {
    std::vector<BusRecord> calls;
    for (const BusRecord& record : Bus()) {
      if (record.call == BusRecord::Call::kSendSub || record.call == BusRecord::Call::kSend ||
          record.call == BusRecord::Call::kReceive) {
        calls.push_back(record);
      }
    }
    return calls;
  }
  int DataBytesSent() const {
    int sent = 0;
    for (const BusRecord& call : Bus()) sent += call.call == BusRecord::Call::kSend ? 1 : 0;
    return sent;
  }
};

inline SimFault Fault(SimFault::Call call, std::uint8_t reg, long times = 0) {
  SimFault fault;
  fault.call = call;
  fault.reg = reg;
  fault.status = kStatusNack;
  if (times > 0) fault.remaining = times;
  return fault;
}

}  // namespace brelin::camera::testing
