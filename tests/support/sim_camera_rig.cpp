/*
 * Runs a link against a simulated camera and keeps one trace of adapter calls, pauses and
 * messages, from which Pauses and Messages pick their lines by prefix.
 */
#include "tests/support/sim_camera_rig.h"

#include <utility>

namespace brelin::testing {
namespace {

// The camera, and the adapter chain from the trace down to it.
std::unique_ptr<Adapter> Chain(SimConfig config, const SimCameraRig::CameraWrapper& wrap_camera,
                               std::shared_ptr<BusTrace> trace, SimulatedCamera*& camera) {
  auto owned = std::make_unique<SimulatedCamera>(std::move(config));
  // Kept before ownership moves into the chain; the pointer is good only while the chain lives.
  camera = owned.get();
  std::unique_ptr<Adapter> inner = std::move(owned);
  if (wrap_camera) inner = wrap_camera(std::move(inner));
  return TraceAdapter(std::move(inner), std::move(trace));
}

}  // namespace

// Chain sets camera_ through a reference, so camera_ must be declared before adapter_, and sim
// after both: a later camera_(nullptr) would wipe the pointer.
SimCameraRig::SimCameraRig(SimConfig config, const CameraWrapper& wrap_camera)
    : trace_(std::make_shared<BusTrace>([this](const TraceEvent& event) {
        lines_.push_back(event.line);
        events_.push_back(event);
      })),
      camera_(nullptr),
      adapter_(Chain(std::move(config), wrap_camera, trace_, camera_)),
      sim(*camera_),
      traced_sink_(TraceMessages(sink, trace_)),
      link(*adapter_,
           TracePause(
               [this](int milliseconds) {
                 // Looked up at each pause, so a test can set it after construction; no time is
                 // waited here.
                 if (on_pause) on_pause(milliseconds);
               },
               trace_),
           *traced_sink_),
      slots(link, cache) {}

std::vector<int> SimCameraRig::Pauses() const {
  std::vector<int> pauses;
  for (const TraceEvent& event : events_) {
    if (!event.bus && event.line.rfind("pause ", 0) == 0) {
      // "pause 50" gives 50.
      pauses.push_back(std::stoi(event.line.substr(6)));
    }
  }
  return pauses;
}

std::vector<std::string> SimCameraRig::Messages() const {
  std::vector<std::string> texts;
  for (const TraceEvent& event : events_) {
    if (!event.bus && event.line.rfind("message ", 0) == 0) texts.push_back(event.line.substr(8));
  }
  return texts;
}

// Empties the trace only; the boxes in sink and the camera's state stay.
void SimCameraRig::Clear() {
  lines_.clear();
  events_.clear();
}

}  // namespace brelin::testing
