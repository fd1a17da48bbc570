// The picture window under the bench: steady streaming, then Connect while it streams.
#include "bench/picture_bench.h"

#include <sys/resource.h>

#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "capture/figures.h"
#include "capture/sim_picture.h"
#include "panel/dialog.h"
#include "panel/picture_window.h"

namespace brelin::bench {
namespace {

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// User and system time of all the process's threads together, so the capture side is included
// where ThreadCpuMs leaves it out.
double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Waits in an event loop of its own, so timers and paints go on. A plain sleep here would stop the
// very picture being measured.
void RunFor(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// Wall-clock mean over `runs` calls, loop included. `runs` is the divisor and must be above zero.
template <typename F>
double MeanMs(int runs, F&& run) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
             .count() /
         runs;
}

}  // namespace

PictureFigures MeasurePicture(CMyBrelin_ControllerDlg& dialog) {
  PictureFigures figures;
  // The source made by the lambda below refers to this local, so the window that streams from it
  // has to be gone before the function returns.
  capture::SimRegisterBoard board;
  PictureSetup setup{
      .source = [&board] { return std::make_unique<capture::SimulatedSource>(board); },
      .how_chosen = QStringLiteral("the bench's simulated picture")};
  auto* window = new PictureWindow(std::move(setup), &dialog);
  window->show();
  // The first frames and the window's first layout.
  RunFor(500);

  // Drops what the warm-up counted, so slow first frames enter neither the mean nor the worst
  // latency.
  window->ResetDisplayStats();
  const double process_before = ProcessCpuMs();
  const double ui_before = ThreadCpuMs();
  const auto start = std::chrono::steady_clock::now();
  RunFor(4000);
  // The time that really passed, not the 4000 ms asked for, is the divisor of the frame rate: 100
  // frames in 4.1 s are 24.4 frames/s.
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const PictureWindow::DisplayStats steady = window->display_stats();
  figures.frames = static_cast<long>(steady.frames);
  // With no frame shown the divisions are skipped, the figures stay 0 and `complete` ends up
  // false.
  if (steady.frames > 0) {
    figures.shown_fps = steady.frames / figures.seconds;
    figures.latency_mean_ms = steady.latency_sum_ns / 1e6 / steady.frames;
    figures.latency_max_ms = steady.latency_max_ns / 1e6;
    figures.process_cpu_per_frame_ms = (ProcessCpuMs() - process_before) / steady.frames;
    figures.ui_cpu_per_frame_ms = (ThreadCpuMs() - ui_before) / steady.frames;
  }

  // What a real grabber's frame costs instead of the scene: YUYV to RGB and luma, and figures.
  std::vector<std::uint8_t> yuyv(720 * 576 * 2);
  // A repeating pattern instead of a flat picture. The cast wraps at 256, so i = 37 gives 259,
  // stored as 3. Two bytes a pixel make the 1440-byte line passed below.
  for (std::size_t i = 0; i < yuyv.size(); ++i) yuyv[i] = static_cast<std::uint8_t>(i * 7);
  figures.convert_ms = MeanMs(50, [&] {
    const capture::Frame frame = capture::FrameFromYuv422(yuyv.data(), 720, 576, 1440, false);
    // Storing into a volatile keeps the compiler from dropping the measurement as unused.
    volatile double mean = capture::Measure(frame).mean_luma;
    (void)mean;
  });
  figures.scene_ms = MeanMs(20, [] {
    volatile int width = capture::RenderSimPicture({}, 720, 576).width;
    (void)width;
  });

  // Connect while the picture runs: the panel's pauses keep the event loop turning.
  constexpr int kConnects = 3;
  for (int i = 0; i < kConnects; ++i) {
    window->ResetDisplayStats();
    const auto connect_start = std::chrono::steady_clock::now();
    // click() returns once the directly connected handlers have run, so `wall` spans the whole
    // Connect.
    dialog.Button(1034)->click();
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - connect_start)
            .count();
    // Taken before the extra 100 ms, so that `during.frames` counts only frames shown within the
    // Connect.
    const PictureWindow::DisplayStats during = window->display_stats();
    // The gap from the last frame shown in the Connect to the first after it counts too.
    RunFor(100);
    const PictureWindow::DisplayStats after = window->display_stats();
    const double gap = std::max(during.longest_gap_ns, after.longest_gap_ns) / 1e6;
    // With >= a first run whose gap is 0 still records its frame count. The frame count goes with
    // the run of the longest gap.
    if (gap >= figures.connect_gap_ms) {
      figures.connect_gap_ms = gap;
      figures.connect_wall_ms = std::max(figures.connect_wall_ms, wall);
      figures.connect_frames = static_cast<long>(during.frames);
    }
    // The slowest time is kept apart from the longest gap. Runs of 900 ms with a 50 ms gap and 950
    // ms with a 45 ms gap report 950 ms and 50 ms.
    figures.connect_wall_ms = std::max(figures.connect_wall_ms, wall);
    ++figures.connects;
  }
  figures.complete = figures.frames > 0 && figures.connects == kConnects;
  delete window;
  return figures;
}

void PrintPicture(const PictureFigures& f) {
  std::printf("brelin-bench: the picture window, simulated picture 720x576 at 25 frames/s\n\n");
  std::printf("  steady, %.1f s: %ld frames shown (%.2f frames/s)\n", f.seconds, f.frames,
              f.shown_fps);
  std::printf(
      "  capture to screen (the frame's due time to the end of its paint): %.2f ms mean, "
      "%.2f ms worst\n",
      f.latency_mean_ms, f.latency_max_ms);
  std::printf(
      "  CPU per frame: %.2f ms in all (the frame's copy, figures, paint), %.2f ms of it on the "
      "user-interface thread\n",
      f.process_cpu_per_frame_ms, f.ui_cpu_per_frame_ms);
  std::printf(
      "  a grabber's 720x576 YUYV frame (BT.601 to RGB and luma, figures) costs the capture "
      "thread %.2f ms more; the scene drawn anew after a register change: %.2f ms\n",
      f.convert_ms, f.scene_ms);
  std::printf(
      "  Connect while it streams (%d runs): slowest %.1f ms; longest gap between frames "
      "shown %.1f ms (%ld frames in that Connect)\n\n",
      f.connects, f.connect_wall_ms, f.connect_gap_ms, f.connect_frames);
}

}  // namespace brelin::bench

namespace brelin::bench {

// Starts from `complete`, because a run that showed nothing has a gap of 0 and would meet the
// Connect target on its own.
bool MeetsPictureTargets(const PictureFigures& f) {
  bool met = f.complete;
  // Prints its line before folding the result in, so a missed target does not hide the ones after
  // it.
  const auto target = [&](const char* what, bool ok, double figure, const char* unit) {
    std::printf("  %-48s %-8s %.2f%s\n", what, ok ? "met" : "MISSED", figure, unit);
    met = met && ok;
  };
  // 25 frames a second: a frame every 40 ms; at most one of them late by a frame.
  target("picture: shown at >= 24 frames/s", f.shown_fps >= 24, f.shown_fps, "");
  target("picture during Connect: longest gap <= 80 ms", f.connect_gap_ms <= 80, f.connect_gap_ms,
         " ms");
  return met;
}

}  // namespace brelin::bench
