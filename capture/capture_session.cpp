// The capture thread's loop: open, read, measure, report; reopen after a failure or an unplug.
#include "capture/capture_session.h"

#include <chrono>
#include <deque>
#include <utility>

namespace brelin::capture {
namespace {

// One thread owns the source and does the opening, reading, measuring and reporting, while callers
// only leave a region, an input, a standard or the stop flag behind mutex_. Run collects a pending
// input or standard before a read and looks up the region when it measures a frame. Reports reach
// the sink with the mutex released, so the sink may call the setters. A failed open or a lost
// device leads through WaitForRetry back to the factory.
constexpr int kReadTimeoutMs = 100;
constexpr int kNoFrameMs = 1000;
constexpr std::int64_t kSignalCheckNs = 250'000'000;
constexpr auto kRetry = std::chrono::seconds(1);

}  // namespace

CaptureSession::CaptureSession(SourceFactory factory, Sink sink)
    : factory_(std::move(factory)), sink_(std::move(sink)) {
  // Started in the body, when the members Run uses are already initialised.
  thread_ = std::thread([this] { Run(); });
}

CaptureSession::~CaptureSession() {
  {
    // Set under the lock so that WaitForRetry cannot miss the wake-up between testing stop_ and
    // going to sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void CaptureSession::SetRegion(const Region& region) {
  std::lock_guard lock(mutex_);
  region_ = region;
}

Region CaptureSession::region() const {
  std::lock_guard lock(mutex_);
  return region_;
}

void CaptureSession::SelectInput(int index) {
  std::lock_guard lock(mutex_);
  // Holds one request: a second call before the thread collects it replaces the first.
  pending_input_ = index;
}

void CaptureSession::SelectStandard(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  pending_standard_ = id;
}

bool CaptureSession::WaitForRetry() {
  std::unique_lock lock(mutex_);
  // True means the pause ran out and another attempt is due, false that stop_ was set. The
  // predicate also covers a stop set before the wait began.
  return !wake_.wait_for(lock, kRetry, [this] { return stop_; });
}

void CaptureSession::Run() {
  const auto stopping = [this] {
    std::lock_guard lock(mutex_);
    return stop_;
  };
  while (!stopping()) {
    std::unique_ptr<FrameSource> source = factory_();
    std::string error;
    if (source == nullptr || !source->Open(error)) {
      Report report{.state = State::kFailed, .text = error};
      if (source != nullptr) report.info = source->info();
      sink_(std::move(report));
      if (!WaitForRetry()) return;
      continue;
    }
    State state = State::kOpening;
    std::string state_text;
    std::deque<std::int64_t> times;
    std::int64_t last_frame_ns = MonotonicNanoseconds();
    std::int64_t last_signal_check = 0;
    Signal signal = Signal::kUnknown;
    bool lost = false;
    const auto report_state = [&](State now, std::string text) {
      if (now == state && text == state_text) return;
      state = now;
      state_text = text;
      sink_({.state = now, .text = std::move(text), .info = source->info()});
    };
    // Passes the duplicate check because state still holds kOpening, so the sink hears of the open
    // device before any frame.
    report_state(State::kStreaming, {});
    while (!stopping() && !lost) {
      std::optional<int> input;
      std::optional<std::uint64_t> standard;
      {
        std::lock_guard lock(mutex_);
        // Swapping with an empty optional takes the request and clears it in one step, so it is
        // carried out once, and the lock is free again before the device is touched.
        std::swap(input, pending_input_);
        std::swap(standard, pending_standard_);
      }
      if (input || standard) {
        std::string select_error;
        const bool selected = input ? source->SelectInput(*input, select_error)
                                    : source->SelectStandard(*standard, select_error);
        times.clear();
        // Told as a state of its own so that the window takes the new inputs, standards and
        // format even before the first frame.
        state = State::kOpening;
        report_state(selected ? State::kStreaming : State::kFailed, selected ? "" : select_error);
        // Time spent switching must not count towards the second without frames.
        last_frame_ns = MonotonicNanoseconds();
      }
      Frame frame;
      std::string read_error;
      const ReadStatus status = source->Read(frame, kReadTimeoutMs, read_error);
      const std::int64_t now = MonotonicNanoseconds();
      if (status == ReadStatus::kLost) {
        report_state(State::kLost, read_error);
        lost = true;
        break;
      }
      if (now - last_signal_check > kSignalCheckNs) {
        signal = source->signal();
        last_signal_check = now;
      }
      const std::string input_name =
          source->info().input >= 0 &&
                  source->info().input < static_cast<int>(source->info().inputs.size())
              ? source->info().inputs[source->info().input].name
              : std::string("the input");
      if (status == ReadStatus::kTimeout) {
        // Tested only when a read times out, so with 100 ms timeouts the report comes up to about
        // 1.1 s after the last frame.
        if (now - last_frame_ns > static_cast<std::int64_t>(kNoFrameMs) * 1'000'000) {
          report_state(State::kNoSignal,
                       signal == Signal::kNone
                           ? "No signal on " + input_name + ": is the camera connected and on?"
                           : "No frames from " + source->info().device +
                                 " for a second: is the camera connected and on?");
          times.clear();
        }
        continue;
      }
      last_frame_ns = now;
      times.push_back(frame.captured_ns);
      while (times.size() > 26) times.pop_front();
      double fps = 0;
      // The rate counts intervals, not frames: 26 stamps 40 ms apart span 1 s and give 25 fps.
      // With fewer than three stamps, or no time between first and last, it stays 0.
      if (times.size() >= 3 && times.back() > times.front()) {
        fps = 1e9 * static_cast<double>(times.size() - 1) /
              static_cast<double>(times.back() - times.front());
      }
      if (signal == Signal::kNone) {
        report_state(State::kNoSignal, "No signal on " + input_name +
                                           ": is the camera connected and on? (the grabber "
                                           "shows its own picture)");
      } else {
        report_state(State::kStreaming, {});
      }
      auto shared = std::make_shared<const Frame>(std::move(frame));
      Report report{.state = state, .text = state_text, .info = source->info()};
      // Measured before the next line moves the pointer away and leaves shared null.
      report.figures = Measure(*shared, region());
      report.frame = std::move(shared);
      report.measured_fps = fps;
      sink_(std::move(report));
    }
    // The old source is destroyed before the pause, so it is gone when the factory makes the next
    // one.
    source.reset();
    if (lost && !WaitForRetry()) return;
  }
}

}  // namespace brelin::capture
