// The capture thread: reports, regions, selections, and a device that fails or goes away.
#include "capture/capture_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace brelin::capture {
namespace {

// A source whose frames are a constant grey with one bright column, and whose faults the test
// sets.
struct Script {
  // The fields are atomic because the test changes and reads them while the capture thread runs
  // the source. They live outside the source so that counts and faults carry over when the session
  // makes a new one. Failed opens are counted too.
  std::atomic<int> opens{0};
  std::atomic<bool> fail_open{false};
  // Negative means the device stays, zero means each read reports it lost, and a positive number
  // counts down with each frame: 3 gives three frames, then the loss.
  std::atomic<int> lose_after{-1};  // frames before the device goes away
  std::atomic<int> selected_input{-1};
};

class ScriptedSource : public FrameSource {
 public:
  explicit ScriptedSource(Script& script) : script_(script) {
    info_.device = "/dev/video-test";
    info_.inputs = {{.index = 0, .name = "Composite"}, {.index = 1, .name = "S-Video"}};
    info_.input = 0;
  }
  bool Open(std::string& error) override {
    ++script_.opens;
    if (script_.fail_open) {
      error = "/dev/video-test: cannot open: No such device";
      return false;
    }
    return true;
  }
  const SourceInfo& info() const override { return info_; }
  ReadStatus Read(Frame& frame, int, std::string& error) override {
    // Paces the frames. Without the pause a read would return at once and the collector would fill
    // with reports.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (script_.lose_after == 0) {
      error = "/dev/video-test: the grabber is gone";
      return ReadStatus::kLost;
    }
    if (script_.lose_after > 0) --script_.lose_after;
    frame.width = 4;
    frame.height = 1;
    // The mean over the whole frame is (20 + 20 + 20 + 200) / 4 = 65, and the last column alone
    // gives 200. The tests rely on both figures.
    frame.luma = {20, 20, 20, 200};
    frame.rgb.assign(12, 50);
    frame.captured_ns = MonotonicNanoseconds();
    return ReadStatus::kFrame;
  }
  bool SelectInput(int index, std::string&) override {
    // The choice is kept twice: in info_, which comes back in the reports, and in the script,
    // which the test can read directly.
    info_.input = index;
    script_.selected_input = index;
    return true;
  }
  bool SelectStandard(std::uint64_t, std::string&) override { return true; }
  Signal signal() override { return Signal::kPresent; }

 private:
  Script& script_;
  SourceInfo info_;
};

class Collector {
 public:
  // Called from the capture thread while the test thread searches the list, hence the lock.
  void Add(Report report) {
    std::lock_guard lock(mutex_);
    reports_.push_back(std::move(report));
  }
  // Waits up to 3 s for a report that satisfies `pred`.
  template <typename Pred>
  bool WaitFor(Pred pred) {
    // 300 rounds of 10 ms make the 3 s. The lock is released before each sleep so that Add can get
    // in. `pred` runs under the lock and must not call the collector. Earlier reports are searched
    // too, so one that came before the wait still counts.
    for (int i = 0; i < 300; ++i) {
      {
        std::lock_guard lock(mutex_);
        for (const Report& report : reports_) {
          if (pred(report)) return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    reports_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<Report> reports_;
};

TEST(CaptureSession, FramesComeWithTheFiguresOfTheRegion) {
  Script script;
  Collector collector;
  // The callbacks hold references to the script and the collector, so both are declared before the
  // session and outlive it.
  CaptureSession session([&] { return std::make_unique<ScriptedSource>(script); },
                         [&](Report report) { collector.Add(std::move(report)); });
  EXPECT_TRUE(collector.WaitFor([](const Report& r) {
    return r.frame != nullptr && r.state == State::kStreaming && r.figures.mean_luma == 65;
  }));
  session.SetRegion({.x = 3, .y = 0, .width = 1, .height = 1});
  EXPECT_TRUE(collector.WaitFor([](const Report& r) {
    return r.frame != nullptr && r.figures.mean_luma == 200 && r.figures.pixels == 1;
  }));
}

TEST(CaptureSession, InputSelectionReachesTheSource) {
  Script script;
  Collector collector;
  CaptureSession session([&] { return std::make_unique<ScriptedSource>(script); },
                         [&](Report report) { collector.Add(std::move(report)); });
  session.SelectInput(1);
  // Waiting for the report first makes sure the capture thread has handled the selection before
  // the script is read.
  EXPECT_TRUE(collector.WaitFor([](const Report& r) { return r.info.input == 1; }));
  EXPECT_EQ(script.selected_input, 1);
}

TEST(CaptureSession, AFailedOpenIsToldAndTriedAgain) {
  Script script;
  script.fail_open = true;
  Collector collector;
  CaptureSession session([&] { return std::make_unique<ScriptedSource>(script); },
                         [&](Report report) { collector.Add(std::move(report)); });
  EXPECT_TRUE(collector.WaitFor([](const Report& r) {
    return r.state == State::kFailed && r.text.find("No such device") != std::string::npos;
  }));
  script.fail_open = false;
  EXPECT_TRUE(collector.WaitFor([](const Report& r) { return r.frame != nullptr; }));
  EXPECT_GE(script.opens, 2);
}

TEST(CaptureSession, AGrabberThatGoesAwayIsToldAndReopened) {
  Script script;
  script.lose_after = 3;
  Collector collector;
  CaptureSession session([&] { return std::make_unique<ScriptedSource>(script); },
                         [&](Report report) { collector.Add(std::move(report)); });
  EXPECT_TRUE(collector.WaitFor([](const Report& r) {
    return r.state == State::kLost && r.text.find("gone") != std::string::npos;
  }));
  // The countdown has reached zero, so a reopened source would be lost again at its first read
  // until this is reset.
  script.lose_after = -1;
  // The three frames from before the loss are still in the list and would satisfy the next wait
  // without any reopening.
  collector.Clear();
  EXPECT_TRUE(collector.WaitFor([](const Report& r) { return r.frame != nullptr; }));
  EXPECT_GE(script.opens, 2);
}

TEST(CaptureSession, StopsPromptly) {
  Script script;
  script.fail_open = true;
  Collector collector;
  const auto start = std::chrono::steady_clock::now();
  {
    CaptureSession session([&] { return std::make_unique<ScriptedSource>(script); },
                           [&](Report report) { collector.Add(std::move(report)); });
    // Leaving the block after a failure ends the session during its pause between tries. If no
    // failure came, this wait would take 3 s and break the time limit below.
    collector.WaitFor([](const Report& r) { return r.state == State::kFailed; });
  }
  // Waiting for its next try (a second) is cut short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

}  // namespace
}  // namespace brelin::capture
