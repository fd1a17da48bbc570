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

namespace brelin::camera::testing {

// The data calls of a trace record (requests, data bytes and receives), in order.
inline bool IsDataCall(const BusRecord& record) {
  return record.call == BusRecord::Call::kSendSub || record.call == BusRecord::Call::kSend ||
         record.call == BusRecord::Call::kReceive;
}

class RecordingSink : public MessageSink {
 public:
  std::vector<std::string> messages;
  void ShowWarning(const std::string& text) override { messages.push_back(text); }
  bool Confirm(const std::string& text) override {
    messages.push_back(text);
    return true;
  }
};

// Registers and the bytes the camera holds in them at power-on.
using Registers = std::map<std::uint8_t, std::uint8_t>;
// A register and the byte written to it.
using RegisterWrite = std::pair<std::uint8_t, std::uint8_t>;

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

  // Completed register writes (request and data byte both accepted), in order.
  std::vector<RegisterWrite> Writes() const {
    std::vector<RegisterWrite> writes;
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
      const BusRecord& request = calls[i];
      const BusRecord& data = calls[i + 1];
      if (request.call == BusRecord::Call::kSendSub && request.direction == 0 &&
          request.status == 0 && data.call == BusRecord::Call::kSend && data.status == 0) {
        writes.emplace_back(request.bytes[1], data.bytes[0]);
      }
    }
    return writes;
  }
  // The registers of every read request, in order.
  std::vector<std::uint8_t> Reads() const {
    std::vector<std::uint8_t> reads;
    for (const BusRecord& call : calls) {
      if (call.call == BusRecord::Call::kSendSub && call.direction == 1) {
        reads.push_back(call.bytes[1]);
      }
    }
    return reads;
  }
  int DataBytesSent() const {
    int sent = 0;
    for (const BusRecord& call : calls) sent += call.call == BusRecord::Call::kSend ? 1 : 0;
    return sent;
  }

  SimulatedCamera sim;
  // Every data call the camera was sent, as the trace recorded it.
  std::vector<BusRecord> calls;
  std::unique_ptr<Adapter> bus =
      TraceAdapter(std::make_unique<ForwardingAdapter>(sim),
                   std::make_shared<BusTrace>([this](const TraceEvent& event) {
                     if (event.bus && IsDataCall(*event.bus)) calls.push_back(*event.bus);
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
