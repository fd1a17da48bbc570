// The capture layer against a real V4L2 driver: vivid in the test machine, set up as an analog
// grabber (S-Video, TV and webcam inputs, PAL and NTSC). Prints "CHECK NAME PASS|FAIL: why" per
// check and "MEASURE ..." lines for the per-frame cost; exits 0 when every check passed.
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "capture/capture_session.h"
#include "capture/figures.h"
#include "capture/v4l2_source.h"

namespace {

using brelin::capture::Figures;
using brelin::capture::Frame;
using brelin::capture::ReadStatus;
using brelin::capture::Region;
using brelin::capture::Signal;
using brelin::capture::V4l2Source;

constexpr char kDevice[] = "/dev/video0";
// Raised only by Check; main turns it into the exit status.
int failures = 0;

// Records a result without stopping the run, so one failure does not hide the checks after it. The
// flush matters because stdout is fully buffered on a pipe, and lines still in the buffer would be
// lost if the probe crashed.
void Check(const char* name, bool passed, const std::string& why = {}) {
  if (passed) {
    std::printf("CHECK %s PASS\n", name);
  } else {
    std::printf("CHECK %s FAIL: %s\n", name, why.c_str());
    ++failures;
  }
  std::fflush(stdout);
}

// vivid's own controls, found by name as a user's tool would.
struct Control {
  // An id of 0 means the control was not found, and a menu_index of -1 that no item was asked for
  // or none matched.
  std::uint32_t id = 0;
  int menu_index = -1;
};
// Walks the driver's controls until the name matches, then looks up the item among the menu
// entries if one was given. It opens the device for itself, independent of any V4l2Source that is
// streaming.
Control FindControl(const char* name, const char* item = nullptr) {
  Control found;
  const int fd = open(kDevice, O_RDWR);
  if (fd < 0) return found;
  v4l2_query_ext_ctrl query{};
  // The flag with no id asks for the first control; the loop ends when the ioctl finds no further
  // one.
  query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
  while (ioctl(fd, VIDIOC_QUERY_EXT_CTRL, &query) == 0) {
    if (std::strcmp(query.name, name) == 0) {
      found.id = query.id;
      if (item != nullptr) {
        for (int index = static_cast<int>(query.minimum); index <= query.maximum; ++index) {
          v4l2_querymenu menu{};
          menu.id = query.id;
          menu.index = static_cast<std::uint32_t>(index);
          // A menu may have gaps, and VIDIOC_QUERYMENU fails for such an index, so a failure skips
          // the entry instead of ending the search.
          if (ioctl(fd, VIDIOC_QUERYMENU, &menu) == 0 &&
              std::strcmp(reinterpret_cast<const char*>(menu.name), item) == 0) {
            found.menu_index = index;
          }
        }
      }
      break;
    }
    // The driver has put the id it found into query.id. Adding the flag again asks for the next
    // higher id; without it the same control would come back forever.
    query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
  }
  close(fd);
  return found;
}

// True only if the driver accepted the value.
bool SetControl(const Control& control, int value) {
  const int fd = open(kDevice, O_RDWR);
  if (fd < 0 || control.id == 0) return false;
  v4l2_control set{.id = control.id, .value = value};
  const bool done = ioctl(fd, VIDIOC_S_CTRL, &set) == 0;
  close(fd);
  return done;
}

// Reads frames until one comes (or `tries` reads ran out).
bool ReadFrame(V4l2Source& source, Frame& frame, std::string& error, int tries = 20) {
  // A read with neither a frame nor a loss is tried again. A lost device ends the loop at once and
  // leaves error as Read left it; only running out of tries writes a message here.
  for (int i = 0; i < tries; ++i) {
    const ReadStatus status = source.Read(frame, 500, error);
    if (status == ReadStatus::kFrame) return true;
    if (status == ReadStatus::kLost) return false;
  }
  error = "no frame in " + std::to_string(tries) + " reads";
  return false;
}

std::string Text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The eight 75 % bars: full-range R, G, B (191 lit) and the BT.601 luma code.
struct Bar {
  // Luma is a limited-range code, with black at 16. Green, for example, is 16 + 219 × 0.587 ×
  // 191/255, which is about 112.3.
  const char* name;
  double r, g, b, luma;
};
// Listed from left to right as they stand in the picture, because BarErrors uses the index as the
// position.
constexpr Bar kBars[] = {
    {"white", 191, 191, 191, 180.0}, {"yellow", 191, 191, 0, 161.3}, {"cyan", 0, 191, 191, 131.0},
    {"green", 0, 191, 0, 112.3},     {"magenta", 191, 0, 191, 83.7}, {"red", 191, 0, 0, 65.0},
    {"blue", 0, 0, 191, 34.7},       {"black", 0, 0, 0, 16.0},
};

// Each bar's figures (rows H/3..2H/3, the inner 3/4 of the bar) against the pattern's values.
std::string BarErrors(const Frame& frame) {
  // Collects the bars that are out of tolerance; an empty result means all eight match.
  std::string errors;
  const int bar_width = frame.width / 8;
  for (int i = 0; i < 8; ++i) {
    // Staying inside the bar keeps blurred edges and neighbouring colours out of the mean. At
    // 720x576 a bar is 90 wide, so bar 0 is measured from x 11 over 67 columns and from y 192 over
    // 192 rows.
    const Region region{.x = i * bar_width + bar_width / 8,
                        .y = frame.height / 3,
                        .width = bar_width * 3 / 4,
                        .height = frame.height / 3};
    const Figures figures = brelin::capture::Measure(frame, region);
    const Bar& bar = kBars[i];
    // libv4lconvert and vivid each round down a little: 4 on the expanded 0..255 channels, 2 on
    // the luma codes.
    if (std::fabs(figures.mean_r - bar.r) > 4 || std::fabs(figures.mean_g - bar.g) > 4 ||
        std::fabs(figures.mean_b - bar.b) > 4 || std::fabs(figures.mean_luma - bar.luma) > 2) {
      errors += std::string(" ") + bar.name + " R/G/B/Y " + Text(figures.mean_r) + "/" +
                Text(figures.mean_g) + "/" + Text(figures.mean_b) + "/" + Text(figures.mean_luma);
    }
    // Printed for every bar, matching or not. A ratio that Measure leaves empty shows as a dash.
    // The temporary strings from Text live until the end of this statement, so their pointers stay
    // valid for printf.
    std::printf("linux_stack: bar %s R %.2f G %.2f B %.2f Y %.2f (R/G %s B/G %s)\n", bar.name,
                figures.mean_r, figures.mean_g, figures.mean_b, figures.mean_luma,
                figures.r_over_g ? Text(*figures.r_over_g).c_str() : "-",
                figures.b_over_g ? Text(*figures.b_over_g).c_str() : "-");
  }
  return errors;
}

// Counts processor time of the calling thread only, so time spent asleep waiting for a frame does
// not add to the cost.
std::int64_t ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

// The blocks run in order on one device, and each has its own source that ends with its scope. A
// failed check is counted and the run goes on.
int main() {
  // The text overlay would cover the top of the bars.
  SetControl(FindControl("OSD Text Mode", "None"), FindControl("OSD Text Mode", "None").menu_index);

  {
    const auto devices = brelin::capture::ListVideoDevices();
    std::string seen;
    for (const auto& device : devices) seen += " [" + device.Describe() + "]";
    Check("capture_devices",
          !devices.empty() && devices[0].path == kDevice && devices[0].driver == "vivid" &&
              devices[0].capture,
          "found:" + seen);
    std::printf("linux_stack: devices:%s\n", seen.c_str());
  }

  // Format negotiation: the format libv4lconvert finds best, and YUYV as a grabber sends it.
  for (const std::uint32_t native : {0u, static_cast<std::uint32_t>(V4L2_PIX_FMT_YUYV)}) {
    V4l2Source source(kDevice, native);
    std::string error;
    const bool opened = source.Open(error);
    const auto& info = source.info();
    std::string inputs;
    for (const auto& input : info.inputs) inputs += "[" + input.name + "]";
    std::printf("linux_stack: %s; inputs %s; %zu standards; %s\n", info.description.c_str(),
                inputs.c_str(), info.standards.size(), info.format.c_str());
    const char* name = native == 0 ? "capture_format" : "capture_format_yuyv";
    // The comparison rfind(text, 0) == 0 tests for a prefix, so in the first pass any pixel format
    // is accepted at 720x576. The YUYV pass requires the whole description.
    Check(name,
          opened && info.inputs.size() == 3 && info.inputs[0].name == "S-Video 0" &&
              info.input == 0 && info.standards.size() > 1 &&
              info.format.rfind("720x576 ", 0) == 0 && info.nominal_fps == 25.0 &&
              (native == 0 || info.format == "720x576 YUYV interlaced, BT.601 to RGB"),
          opened ? "inputs " + inputs + ", format " + info.format : error);
    // The streaming checks need an open source; the next format still gets its turn.
    if (!opened) continue;

    // Streaming: frames at the standard's rate, by their buffer timestamps.
    Frame frame;
    std::vector<std::int64_t> times;
    std::int64_t cpu = 0;
    std::int64_t latency_sum = 0;
    std::int64_t latency_max = 0;
    int frames = 0;
    bool read_all = true;
    for (int i = 0; i < 30 && read_all; ++i) {
      // Taken before the read, so the difference covers reading, conversion and figures together.
      const std::int64_t cpu_before = ThreadCpuNs();
      read_all = ReadFrame(source, frame, error);
      // Measured only for the time it takes; the values are checked later, on the bars.
      const Figures figures = brelin::capture::Measure(frame);
      (void)figures;
      const std::int64_t ready = brelin::capture::MonotonicNanoseconds();
      if (!read_all) break;
      times.push_back(frame.captured_ns);
      // The first three frames are left out of the cost, so a full run of 30 averages over 27.
      if (i >= 3) {
        cpu += ThreadCpuNs() - cpu_before;
        latency_sum += ready - frame.captured_ns;
        latency_max = std::max(latency_max, ready - frame.captured_ns);
        ++frames;
      }
    }
    double fps = 0;
    // Counts from the fourth timestamp: 30 frames give 26 intervals, and at 40 ms each that is
    // 1.04 s, or 25 frames/s. With five timestamps or fewer fps stays 0 and the rate check fails.
    if (times.size() > 5) {
      // The first intervals come irregularly after STREAMON.
      fps = 1e9 * static_cast<double>(times.size() - 4) /
            static_cast<double>(times.back() - times[3]);
    }
    Check(native == 0 ? "capture_stream" : "capture_stream_yuyv",
          read_all && frame.width == 720 && frame.height == 576 && fps > 23.5 && fps < 26.5,
          read_all ? "720x576 expected, got " + std::to_string(frame.width) + "x" +
                         std::to_string(frame.height) + " at " + Text(fps) + " frames/s"
                   : error);
    // Guards the divisions by frames below. Dividing by 1e6 turns nanoseconds into milliseconds.
    if (frames > 0) {
      std::printf(
          "MEASURE %s per frame: CPU %.2f ms (read, convert, figures), capture to "
          "figures %.2f ms mean, %.2f ms max, %.2f frames/s\n",
          native == 0 ? info.format.c_str() : "YUYV", cpu / 1e6 / frames,
          latency_sum / 1e6 / frames, latency_max / 1e6, fps);
    }

    // The 75 % colour bars, measured as the window measures them.
    if (read_all) {
      // Uses the last frame of the loop, when streaming has been running for a while.
      const std::string errors = BarErrors(frame);
      Check(native == 0 ? "capture_bars" : "capture_bars_yuyv", errors.empty(), errors);
    }
  }

  // Standards and inputs.
  {
    // One source serves all the checks in this block, so each starts from the standard and input
    // that the one before it left.
    V4l2Source source(kDevice, V4L2_PIX_FMT_YUYV);
    std::string error;
    Frame frame;
    bool done = source.Open(error);
    // Stays 0 if the driver lists no NTSC-M, and the chain below then stops before selecting
    // anything.
    std::uint64_t ntsc = 0;
    for (const auto& standard : source.info().standards) {
      if (standard.name == "NTSC-M") ntsc = standard.id;
    }
    done =
        done && ntsc != 0 && source.SelectStandard(ntsc, error) && ReadFrame(source, frame, error);
    // NTSC runs at 30000/1001 frames/s, about 29.97, hence the small tolerance instead of an exact
    // comparison.
    Check("capture_standard",
          done && frame.width == 720 && frame.height == 480 &&
              std::fabs(source.info().nominal_fps - 29.97) < 0.01 &&
              source.info().format.rfind("720x480", 0) == 0,
          done ? "NTSC-M gave " + source.info().format : error);

    // Input 2 must list no analog standards, so this checks that the list is renewed on a switch
    // and not kept from input 0.
    done = source.SelectInput(2, error) && ReadFrame(source, frame, error);
    Check("capture_input",
          done && source.info().input == 2 && source.info().standards.empty() && !frame.empty(),
          done ? "input " + std::to_string(source.info().input) + ", " +
                     std::to_string(source.info().standards.size()) + " standards, " +
                     source.info().format
               : error);
    // Returning to input 0 must bring the standards back, and it puts the source on that input for
    // the signal check.
    done = source.SelectInput(0, error) && ReadFrame(source, frame, error);
    Check("capture_input_back",
          done && source.info().input == 0 && !source.info().standards.empty(), error);

    // No signal: the input says so, and frames (noise) keep coming.
    const Control mode = FindControl("Standard Signal Mode", "No Signal");
    const bool set = SetControl(mode, mode.menu_index);
    usleep(100000);
    const Signal none = source.signal();
    // Read while the signal is off: a missing signal must not look like a lost device or stop the
    // frames.
    const bool frames_still = ReadFrame(source, frame, error);
    // Menu entry 0 restores the signal, which the second query confirms, so the session check
    // below starts with a picture.
    SetControl(mode, 0);
    usleep(100000);
    const Signal back = source.signal();
    Check("capture_no_signal",
          set && none == Signal::kNone && frames_still && back == Signal::kPresent,
          std::string("control ") + (set ? "set" : "not set") + ", signal " +
              (none == Signal::kNone ? "none" : "present") + " then " +
              (back == Signal::kPresent ? "present" : "none"));
  }

  // The window's thread: frames with figures while streaming; a disconnect is told as lost.
  {
    // These are shared with the session's callback and declared before the session, so they are
    // still there while it shuts down.
    std::mutex mutex;
    int frames = 0;
    std::string lost;
    brelin::capture::CaptureSession session(
        [] { return std::make_unique<V4l2Source>(kDevice); },
        [&](brelin::capture::Report report) {
          std::lock_guard lock(mutex);
          if (report.frame != nullptr) ++frames;
          // Keeps the first text only, so later reports of the same state do not replace it.
          if (report.state == brelin::capture::State::kLost && lost.empty()) lost = report.text;
        });
    // Polls a condition up to 300 times, 20 ms apart, so it gives up after about 6 seconds. The
    // condition runs with the mutex held and must not lock it itself; the inner scope releases it
    // before the sleep, so the callback can get in.
    const auto wait = [&](auto done) {
      for (int i = 0; i < 300; ++i) {
        {
          std::lock_guard lock(mutex);
          if (done()) return true;
        }
        usleep(20000);
      }
      return false;
    };
    Check("capture_session", wait([&] { return frames >= 10; }),
          "frames: " + std::to_string(frames));
    // Comes last because the checks above need a working device.
    const Control disconnect = FindControl("Disconnect");
    const bool pressed = SetControl(disconnect, 1);
    // If the control could not be set, the && skips the wait and the check fails at once.
    Check("capture_disconnect", pressed && wait([&] { return !lost.empty(); }),
          std::string(pressed ? "pressed" : "no Disconnect control") + ", told: " + lost);
    std::printf("linux_stack: disconnect told as: %s\n", lost.c_str());
  }
  std::printf("CAPTURE DONE failures=%d\n", failures);
  // Returns 1 for any number of failures; the count itself would be cut to eight bits, and 256
  // would read as success.
  return failures == 0 ? 0 : 1;
}
