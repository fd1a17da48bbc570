// A simulated camera behind the bus trace, whose typed records the settings model's tests read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/adapter.h"
#include "link/camera_link.h"
#include "link/forwarding_adapter.h"
#include "link/message_sink.h"
#include "link/register_map.h"
#include "link/sim_camera.h"
#include "link/trace.h"
#include "tests/support/camera_traffic.h"
#include "tests/support/recording_sink.h"

namespace brelin::camera::testing {

using brelin::testing::RecordingSink;
using brelin::testing::RegisterWrite;
using brelin::testing::W;

// Registers and the bytes the camera holds in them at power-on.
using Registers = std::map<std::uint8_t, std::uint8_t>;

// The camera with every register at its map default unless `registers` says otherwise; the cache
// starts from the map's defaults, as at start-up.
struct Rig {
  explicit Rig(const Registers& registers = {}, std::vector<SimFault> faults = {},
               std::vector<std::uint8_t> addresses = {0x70})
      : sim([&] {
          SimConfig config;
          for (const auto& [reg, value] : registers) config.power_on[reg] = value;
          config.faults = std::move(faults);
          config.addresses = std::move(addresses);
          return config;
        }()) {
    slots.LoadDefaultSlots();
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // The completed register writes, in order.
  std::vector<RegisterWrite> Writes() const { return brelin::testing::CompletedWrites(calls); }
  // The registers of every read request, in order.
  std::vector<std::uint8_t> Reads() const { return brelin::testing::ReadRequests(calls); }
  int DataBytesSent() const {
    int sent = 0;
    for (const BusRecord& call : calls) sent += call.call == BusRecord::Call::kSend ? 1 : 0;
    return sent;
  }

  SimulatedCamera sim;
  // Every data call the camera was sent (requests, data bytes and receives), as the trace
  // recorded it.
  std::vector<BusRecord> calls;
  std::unique_ptr<Adapter> bus =
      TraceAdapter(std::make_unique<ForwardingAdapter>(sim),
                   std::make_shared<BusTrace>([this](const TraceEvent& event) {
                     if (event.bus && (event.bus->call == BusRecord::Call::kSendSub ||
                                       event.bus->call == BusRecord::Call::kSend ||
                                       event.bus->call == BusRecord::Call::kReceive)) {
                       calls.push_back(*event.bus);
                     }
                   }));
  RecordingSink sink;
  std::vector<int> pauses;
  RegisterCache cache;
  CameraLink link{*bus, cache, [this](int ms) { pauses.push_back(ms); }, sink};
  RegisterSlots slots{link, cache};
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
