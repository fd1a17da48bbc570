// A simulated camera behind the bus trace, for the profile tests: what the camera received, in
// order.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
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

// A camera whose registers in `stuck` take no write: the data byte is acknowledged and dropped,
// as a register the camera does not implement behaves.
class StuckRegisters : public ForwardingAdapter {
 public:
  StuckRegisters(std::unique_ptr<Adapter> inner, std::set<std::uint8_t> stuck)
      : ForwardingAdapter(std::move(inner)), stuck_(std::move(stuck)) {}
  AdapterStatus SendSub(AdapterHandle h, int n, int direction, const std::uint8_t* buffer,
                        int length, int flags) override {
    if (length >= 2) selected_ = buffer[1];
    return ForwardingAdapter::SendSub(h, n, direction, buffer, length, flags);
  }
  AdapterStatus Send(AdapterHandle h, const std::uint8_t* buffer, int flags, int length) override {
    if (stuck_.count(selected_) != 0) return 0;
    return ForwardingAdapter::Send(h, buffer, flags, length);
  }

 private:
  std::set<std::uint8_t> stuck_;
  std::uint8_t selected_ = 0;
};

using Registers = std::map<std::uint8_t, std::uint8_t>;

struct Rig {
  explicit Rig(const Registers& registers = {}, const std::string& faults = "",
               std::set<std::uint8_t> stuck = {}) {
    SimConfig config;
    for (const auto& [reg, value] : registers) config.power_on[reg] = value;
    std::string error;
    if (!faults.empty()) ParseSimFaults(faults, config.faults, error);
    auto camera = std::make_unique<SimulatedCamera>(config);
    sim = camera.get();
    std::unique_ptr<Adapter> inner = std::move(camera);
    if (!stuck.empty()) inner = std::make_unique<StuckRegisters>(std::move(inner), stuck);
    trace =
        std::make_shared<BusTrace>([this](const TraceEvent& event) { events.push_back(event); });
    adapter = TraceAdapter(std::move(inner), trace);
    link = std::make_unique<CameraLink>(*adapter, cache, TracePause([](int) {}, trace), sink);
    slots = std::make_unique<RegisterSlots>(*link, cache);
    slots->LoadDefaultSlots();
  }

  // The completed register writes, in order.
  std::vector<RegisterWrite> Writes() const {
    return brelin::testing::CompletedWrites(brelin::testing::BusRecords(events));
  }
  // Registers requested for reading, in order.
  std::vector<std::uint8_t> Reads() const {
    return brelin::testing::ReadRequests(brelin::testing::BusRecords(events));
  }
  // The milliseconds of every pause, added up.
  int Pauses() const {
    int total = 0;
    for (const TraceEvent& event : events) {
      if (!event.bus && event.line.rfind("pause ", 0) == 0)
        total += std::stoi(event.line.substr(6));
    }
    return total;
  }
  // Anything sent towards the camera at all (requests included).
  bool Silent() const {
    for (const TraceEvent& event : events) {
      if (event.bus && event.bus->call == BusRecord::Call::kInit) return false;
    }
    return true;
  }
  void Clear() { events.clear(); }

  std::vector<TraceEvent> events;
  SimulatedCamera* sim = nullptr;
  std::shared_ptr<BusTrace> trace;
  std::unique_ptr<Adapter> adapter;
  RecordingSink sink;
  RegisterCache cache;
  std::unique_ptr<CameraLink> link;
  std::unique_ptr<RegisterSlots> slots;
};

// Every readable register of the map, in map order: what one full read of the camera asks for.
inline std::vector<std::uint8_t> FullRead() {
  std::vector<std::uint8_t> reads;
  for (const RegisterDescriptor& row : kRegisterMap) {
    if (row.readable != 0) reads.push_back(row.register_address);
  }
  return reads;
}

}  // namespace brelin::camera::testing
