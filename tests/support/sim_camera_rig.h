// The simulated camera behind the bus trace, with the link and the register slots over it, wired
// as the programs wire them: every adapter call, pause and message box goes into the trace.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/adapter.h"
#include "link/camera_link.h"
#include "link/message_sink.h"
#include "link/register_map.h"
#include "link/sim_camera.h"
#include "link/trace.h"
#include "tests/support/camera_traffic.h"
#include "tests/support/recording_sink.h"

namespace brelin::testing {

class SimCameraRig {
 public:
  // Puts an adapter of the test's own between the camera and the trace (to inject faults or drop
  // writes), so that the trace shows what the link sent and received.
  using CameraWrapper = std::function<std::unique_ptr<Adapter>(std::unique_ptr<Adapter> camera)>;

  // The cache is left as it is made: loading the defaults is the caller's start-up.
  explicit SimCameraRig(SimConfig config = {}, const CameraWrapper& wrap_camera = {});
  SimCameraRig(const SimCameraRig&) = delete;
  SimCameraRig& operator=(const SimCameraRig&) = delete;

  // Every trace line since the last Clear(): adapter calls, pauses, messages, confirmations.
  const std::vector<std::string>& lines() const { return lines_; }
  // The same, with the record of each adapter call.
  const std::vector<TraceEvent>& events() const { return events_; }
  // The adapter calls alone, in order.
  std::vector<BusRecord> Bus() const { return BusRecords(events_); }
  // The completed register writes (tests/support/camera_traffic.h).
  std::vector<RegisterWrite> Writes() const { return CompletedWrites(Bus()); }
  // The registers of the read requests, accepted or not.
  std::vector<std::uint8_t> Reads() const { return ReadRequests(Bus()); }
  // The milliseconds of every pause, in order.
  std::vector<int> Pauses() const;
  // The texts of the warnings, in order.
  std::vector<std::string> Messages() const;
  void Clear();

  // Runs at every pause, before it returns (to act while a handler is blocked).
  std::function<void(int milliseconds)> on_pause;

 private:
  std::vector<std::string> lines_;
  std::vector<TraceEvent> events_;
  std::shared_ptr<BusTrace> trace_;
  SimulatedCamera* camera_;
  std::unique_ptr<Adapter> adapter_;

 public:
  SimulatedCamera& sim;
  RecordingSink sink;
  RegisterCache cache;

 private:
  std::unique_ptr<MessageSink> traced_sink_;

 public:
  CameraLink link;
  RegisterSlots slots;
};

}  // namespace brelin::testing
