// The capture thread: opens a frame source, reads its frames, measures each and hands frame and
// figures to whoever shows them. The user-interface thread never waits for a device.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "capture/figures.h"
#include "capture/frame.h"
#include "capture/source.h"

namespace brelin::capture {

enum class State {
  kOpening,    // the device is being opened
  kStreaming,  // frames come, and the input has a signal
  kNoSignal,   // the input reports no signal, or no frame came for a second
  kFailed,     // the device could not be opened or started (tried again every second)
  kLost,       // the device went away while streaming (tried again every second)
};

struct Report {
  State state = State::kOpening;
  std::string text;  // for the user, in plain words; empty while streaming
  SourceInfo info;
  // The newest frame and its figures over the region asked for; null when this report has none.
  std::shared_ptr<const Frame> frame;
  Figures figures;
  double measured_fps = 0;  // from the frames' capture times, over about a second
};

class CaptureSession {
 public:
  using SourceFactory = std::function<std::unique_ptr<FrameSource>()>;
  // Called on the capture thread, for every frame and every change of state; it must not block.
  using Sink = std::function<void(Report report)>;

  // Starts the thread at once; the factory runs on it.
  CaptureSession(SourceFactory factory, Sink sink);
  ~CaptureSession();  // stops the thread and waits for it (at most one read timeout)
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

  void SetRegion(const Region& region);
  Region region() const;
  // Carried out on the capture thread before its next read.
  void SelectInput(int index);
  void SelectStandard(std::uint64_t id);

 private:
  void Run();
  bool WaitForRetry();

  SourceFactory factory_;
  Sink sink_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  Region region_;
  std::optional<int> pending_input_;
  std::optional<std::uint64_t> pending_standard_;
  std::thread thread_;
};

}  // namespace brelin::capture
