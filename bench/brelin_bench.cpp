// brelin-bench: times the real dialog on the simulated camera with the real, responsive pauses.
//
// It starts itself afresh (exec) to time the way from process start to the window on screen, lets
// the open window idle to see whether anything wakes it, and then, inside the dialog's modal run,
// times a full refresh, a value typed into a hex field and a bus-address search that finds nobody.
// Every pause is timed on its own, to compare with what the camera protocol asked for.
// Then it runs the brelin-ctl of the same build as a process of its own, from spawn to exit, and
// compares that with the pauses its bus trace lists.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/picture_bench.h"
#include "camera/profile.h"
#include "link/camera_link.h"
#include "link/forwarding_adapter.h"
#include "link/register_map.h"
#include "link/sim_camera.h"
#include "panel/app_resources.h"
#include "panel/busy.h"
#include "panel/control_ids.h"
#include "panel/dialog.h"
#include "panel/font_config.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Passes every call on to the simulated camera and counts what a scenario did on the bus.
class CountingAdapter : public brelin::ForwardingAdapter {
 public:
  explicit CountingAdapter(brelin::Adapter& inner) : ForwardingAdapter(inner) {}

  brelin::AdapterStatus SendSub(brelin::AdapterHandle handle, int sub_count, int direction,
                                const std::uint8_t* buffer, int length, int flags) override {
    ++requests;
    return inner().SendSub(handle, sub_count, direction, buffer, length, flags);
  }
  brelin::AdapterStatus Send(brelin::AdapterHandle handle, const std::uint8_t* buffer, int flags,
                             int length) override {
    const brelin::AdapterStatus status = inner().Send(handle, buffer, flags, length);
    if (status == 0) ++writes;
    return status;
  }

  int requests = 0;
  int writes = 0;
};

// Wraps the real pause and times every call of it.
class PauseMeter {
 public:
  brelin::PauseFunction Wrap(brelin::PauseFunction inner) {
    return [this, inner](int milliseconds) {
      const auto start = Clock::now();
      inner(milliseconds);
      const double took = Ms(Clock::now() - start);
      asked_ += milliseconds;
      took_ += took;
      ++count_;
      if (took < milliseconds) ++shorter_;
    };
  }
  void Reset() { asked_ = took_ = 0, count_ = shorter_ = 0; }
  double asked() const { return asked_; }
  double took() const { return took_; }
  int count() const { return count_; }
  int shorter() const { return shorter_; }

 private:
  double asked_ = 0, took_ = 0;
  int count_ = 0, shorter_ = 0;
};

// Nobody is there to close a box: messages are counted, confirmations answered with OK.
class CountingSink : public brelin::MessageSink {
 public:
  void ShowWarning(const std::string& text) override { messages.push_back(text); }
  bool Confirm(const std::string& text) override {
    messages.push_back(text);
    return true;
  }
  std::vector<std::string> messages;
};

struct Run {
  double wall_ms = 0, asked_ms = 0, took_ms = 0;
  int pauses = 0, shorter = 0;
  double ratio() const { return asked_ms > 0 ? wall_ms / asked_ms : 0; }
  double own_ms() const { return wall_ms - took_ms; }
};

struct Scenario {
  std::string name;
  std::vector<Run> runs;
  std::string note;
  Run Worst() const {
    Run worst;
    for (const Run& run : runs) {
      if (run.wall_ms > worst.wall_ms) worst = run;
    }
    return worst;
  }
  int Shorter() const {
    int shorter = 0;
    for (const Run& run : runs) shorter += run.shorter;
    return shorter;
  }
  int Pauses() const {
    int pauses = 0;
    for (const Run& run : runs) pauses += run.pauses;
    return pauses;
  }
};

// Slots and bytes of a camera set up unlike the defaults in every writable setting.
constexpr std::pair<int, std::uint8_t> kFullProfileBytes[] = {
    {brelin::AgcControl, 0x2b},      {brelin::FixedGainLow, 0x34},
    {brelin::FixedGainHigh, 0x08},   {brelin::ShutterWbMode, 0xf2},
    {brelin::ShutterLimits, 0xa0},   {brelin::AexTargetBlcOff, 0x44},
    {brelin::AexTargetBlcOn, 0x55},  {brelin::AgcUpperLimit, 0x88},
    {brelin::AgcLowerLimit, 0x40},   {brelin::BlcMode, 0x02},
    {brelin::AwbWindowWeight, 0x20}, {brelin::AwbWindowGeometry, 0x2b},
    {brelin::SharpnessMode, 0x03},   {brelin::SharpnessLevelA, 0x0a},
    {brelin::SharpnessLevelB, 0x0a}, {brelin::RedGain1, 0x11},
    {brelin::BlueGain1, 0x22},       {brelin::RedGain2, 0x33},
    {brelin::BlueGain2, 0x44},       {brelin::RedGain3, 0x55},
    {brelin::BlueGain3, 0x66},       {brelin::DayNightMode, 0x01},
    {brelin::DayToNightLevel, 0x70}, {brelin::NightToDayLevel, 0x68},
    {brelin::DayNightDelays, 0x3a},  {brelin::Brightness, 0x1a},
};

Run Measure(PauseMeter& meter, const std::function<void()>& operation) {
  meter.Reset();
  const auto start = Clock::now();
  operation();
  Run run;
  run.wall_ms = Ms(Clock::now() - start);
  run.asked_ms = meter.asked();
  run.took_ms = meter.took();
  run.pauses = meter.count();
  run.shorter = meter.shorter();
  return run;
}

// A key as typing sends it: press and release to the widget with the focus.
void TypeKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &release);
}

void TypeDigit(QLineEdit* edit, QChar digit) {
  const int value = QString(digit).toInt(nullptr, 16);
  const int key = value < 10 ? Qt::Key_0 + value : Qt::Key_A + value - 10;
  TypeKey(edit, key, Qt::NoModifier, QString(digit));
}

struct Idle {
  double seconds = 0;
  double main_cpu_ms = 0;     // the user-interface thread, from its scheduler statistics
  long main_wakeups = 0;      // its context switches
  double process_cpu_ms = 0;  // the whole process, from getrusage
  long rss_kb = 0, hwm_kb = 0;
};

long StatusField(const std::string& path, const std::string& field) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind(field + ":", 0) == 0)
      return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
  }
  return -1;
}

double MainThreadCpuMs() {
  std::ifstream file("/proc/self/task/" + std::to_string(getpid()) + "/schedstat");
  double ns = 0;
  file >> ns;
  return ns / 1e6;
}

// How long the user-interface thread was ready to run but waited for a processor.
double MainThreadRunQueueMs() {
  std::ifstream file("/proc/self/task/" + std::to_string(getpid()) + "/schedstat");
  double on_cpu_ns = 0, waiting_ns = 0;
  file >> on_cpu_ns >> waiting_ns;
  return waiting_ns / 1e6;
}

long MainThreadSwitches() {
  const std::string path = "/proc/self/task/" + std::to_string(getpid()) + "/status";
  return StatusField(path, "voluntary_ctxt_switches") +
         StatusField(path, "nonvoluntary_ctxt_switches");
}

double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Notes the first paint in the dialog's window: the moment the window is on the screen.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(std::function<void()> painted) : painted_(std::move(painted)) {}

  // Watches every widget of `window`: where its children cover the whole window (a scrolled
  // window under a window manager), the window itself gets no paint event of its own.
  void Watch(QWidget& window) {
    window_ = &window;
    QCoreApplication::instance()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !painted_ || !watched->isWidgetType()) return false;
    if (static_cast<QWidget*>(watched)->window() != window_) return false;
    auto painted = std::move(painted_);
    painted_ = nullptr;
    QCoreApplication::instance()->removeEventFilter(this);
    painted();
    return false;
  }

 private:
  std::function<void()> painted_;
  QWidget* window_ = nullptr;
};

// One scenario's worst run as a row of the table; `last` is its last column (the pauses shorter
// than asked, or brelin-ctl's CPU time).
void PrintWorst(const Scenario& s, const std::string& last) {
  const Run w = s.Worst();
  std::printf("  %-34s %4zu %9.1f %10.1f ", s.name.c_str(), s.runs.size(), w.wall_ms, w.asked_ms);
  if (w.asked_ms > 0) {
    std::printf("%7.4f", w.ratio());
  } else {
    std::printf("%7s", "-");
  }
  std::printf(" %8.2f %7d %8s\n", w.own_ms(), s.Pauses(), last.c_str());
  if (!s.note.empty()) std::printf("    (%s)\n", s.note.c_str());
}

std::string Fixed(double value, int digits) {
  std::ostringstream out;
  out.precision(digits);
  out << std::fixed << value;
  return out.str();
}

// One line of the targets: what, met or MISSED, the figure; returns whether it was met.
bool PrintTarget(const char* what, bool ok, const std::string& figure) {
  std::printf("  %-48s %-8s %s\n", what, ok ? "met" : "MISSED", figure.c_str());
  return ok;
}

// The start's own time (process start to window shown, less the pauses) must stay below this.
constexpr double kStartOwnMs = 30;
bool PrintStartTarget(const char* what, double own_ms) {
  return PrintTarget(what, own_ms < kStartOwnMs, Fixed(own_ms, 1) + " ms");
}

// brelin-ctl as a user's script runs it: a process of its own on the simulated camera, with the
// real pauses and its bus trace in a file.
struct CtlRun {
  Run run;
  int exit_status = -1;  // -1: it did not exit normally
  std::string out, err;
  std::vector<std::string> trace;
  double cpu_ms = 0;  // user and system time of the process, from wait4
};

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int CountOccurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

int CountLines(const std::vector<std::string>& lines, const std::string& prefix) {
  int count = 0;
  for (const std::string& line : lines) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

// The wall time is from the spawn to the exit; the pauses are the trace's "pause" lines, what the
// protocol asked for, so that the rest is the program's own: loading, parsing, bus calls, output.
// The bench's BRELIN_ variables are not passed on: BRELIN_SIM_PAUSES=off or a trace of the
// caller's would change what is measured. extra_environment holds the run's own.
CtlRun RunCtl(const std::filesystem::path& dir, const std::vector<std::string>& arguments,
              const std::vector<std::string>& extra_environment) {
  const std::string trace_path = dir / "trace", out_path = dir / "out", err_path = dir / "err";
  std::filesystem::remove(trace_path);
  std::vector<std::string> argv_text = {BRELIN_CTL_PATH, "--device", "sim", "--trace", trace_path};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_text;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, "BRELIN_", 7) != 0) env_text.emplace_back(*variable);
  }
  env_text.insert(env_text.end(), extra_environment.begin(), extra_environment.end());
  auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
  };
  std::vector<char*> child_argv = pointers(argv_text), child_env = pointers(env_text);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  CtlRun result;
  const auto start = Clock::now();
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, child_argv[0], &files, nullptr, child_argv.data(), child_env.data());
  int status = 0;
  rusage usage{};
  if (spawned == 0) {
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
  }
  result.run.wall_ms = Ms(Clock::now() - start);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) {
    result.err = std::string("cannot start ") + BRELIN_CTL_PATH + ": " + std::strerror(spawned);
    return result;
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  result.cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
  result.out = ReadWhole(out_path);
  result.err = ReadWhole(err_path);
  std::istringstream trace(ReadWhole(trace_path));
  for (std::string line; std::getline(trace, line);) {
    if (line.rfind("pause ", 0) == 0) {
      result.run.asked_ms += std::strtod(line.c_str() + 6, nullptr);
      ++result.run.pauses;
    }
    result.trace.push_back(std::move(line));
  }
  // The pauses are not timed one by one inside the process: what is beyond them is its own.
  result.run.took_ms = result.run.asked_ms;
  return result;
}

struct CtlScenario {
  Scenario scenario;
  double worst_cpu_ms = 0;
  bool complete = true;
};

// Runs one brelin-ctl command a few times; check says what is wrong with a run, empty if nothing,
// so that a fast failure does not pass for a fast program.
CtlScenario MeasureCtl(const std::filesystem::path& dir, const std::string& name, int runs,
                       const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment,
                       const std::function<std::string(const CtlRun&)>& check) {
  CtlScenario result{{name, {}, {}}};
  for (int i = 0; i < runs; ++i) {
    const CtlRun run = RunCtl(dir, arguments, environment);
    result.scenario.runs.push_back(run.run);
    result.worst_cpu_ms = std::max(result.worst_cpu_ms, run.cpu_ms);
    std::string problem;
    if (run.exit_status != 0) {
      problem = "exit status " + std::to_string(run.exit_status) + ": " +
                run.err.substr(0, run.err.find('\n'));
    } else {
      problem = check(run);
    }
    if (!problem.empty() && result.complete) {
      result.scenario.note = "the run did not do its work: " + problem;
      result.complete = false;
    }
  }
  return result;
}

// The dialog on the simulated camera, with what the scenarios count and time: the bus calls, the
// pauses and the messages.
struct Bench {
  brelin::SimulatedCamera camera{brelin::SimConfig{}};
  CountingAdapter adapter{camera};
  CountingSink sink;
  PauseMeter meter;
  brelin::RegisterCache cache;
  brelin::CameraLink link{adapter, meter.Wrap(brelin::MakeResponsivePause()), sink};
  brelin::RegisterSlots slots{link, cache};
  CMyBrelin_ControllerDlg dialog{slots, QString::fromStdString(camera.Describe())};
  // False once a scenario did not do its work.
  bool complete = true;
};

Scenario TimeRefresh(Bench& bench) {
  constexpr int kRuns = 3;
  Scenario refresh{"full refresh (Connect)", {}, {}};
  for (int i = 0; i < kRuns; ++i) {
    refresh.runs.push_back(
        Measure(bench.meter, [&] { bench.dialog.Button(brelin::kConnectButton)->click(); }));
  }
  return refresh;
}

// A user selects the old text of "AGC Lower Limitation" and types; the last digit completes the
// entry and writes. Should typing write nothing, the write itself is timed.
Scenario TimeWrite(Bench& bench) {
  constexpr int kRuns = 5;
  Scenario write{"write (last hex digit typed, 1005)", {}, {}};
  QLineEdit* field = bench.dialog.Edit(brelin::kAgcLowerField);
  field->setFocus();
  bool typed = true;
  for (int i = 0; i < kRuns; ++i) {
    const QString value = QStringLiteral("%1").arg(0x40 + i, 2, 16, QLatin1Char('0'));
    const int writes_before = bench.adapter.writes;
    Run run;
    if (typed) {
      TypeKey(field, Qt::Key_A, Qt::ControlModifier, QString());
      TypeDigit(field, value[0]);
      QApplication::processEvents();
      run = Measure(bench.meter, [&] { TypeDigit(field, value[1]); });
      if (bench.adapter.writes == writes_before) {
        typed = false;
        write.note = "typing into 1005 wrote nothing (no write action); timed WriteSlot directly";
      }
    }
    if (!typed) {
      run = Measure(bench.meter, [&] {
        brelin::BusyScope busy(bench.dialog.gate());
        bench.slots.WriteSlot(brelin::AgcLowerLimit, static_cast<std::uint8_t>(0x40 + i));
      });
    }
    write.runs.push_back(run);
  }
  return write;
}

// "Search I2C Address" with nobody on the bus: every address of the search is probed.
Scenario TimeSearch(Bench& bench) {
  constexpr int kRuns = 5;
  constexpr int kProbes = 127;
  Scenario search{"search, nobody on the bus", {}, {}};
  bench.camera.SetAddresses({});
  for (int i = 0; i < kRuns; ++i) {
    const int requests_before = bench.adapter.requests;
    search.runs.push_back(
        Measure(bench.meter, [&] { bench.dialog.Button(brelin::kSearchAddressButton)->click(); }));
    const int requests = bench.adapter.requests - requests_before;
    if (requests < kProbes) {
      search.note = "Search I2C Address made " + std::to_string(requests) +
                    " requests instead of " + std::to_string(kProbes) + ": its rule is missing";
      bench.complete = false;
    }
  }
  bench.camera.SetAddresses({0x70});
  return search;
}

// A full profile (every writable setting unlike the defaults) onto a camera with defaults: the
// first read, the writes that differ and their read-back.
Scenario TimeApply(Bench& bench) {
  constexpr int kRuns = 3;
  brelin::camera::RegisterBytes set_up{};
  for (const brelin::RegisterDescriptor& row : brelin::kRegisterMap) {
    set_up[row.slot] = row.default_value;
  }
  for (const auto& [slot, byte] : kFullProfileBytes) set_up[slot] = byte;
  const brelin::camera::Profile profile = brelin::camera::ProfileFromBytes(set_up);
  Scenario apply{"apply a full profile onto defaults", {}, {}};
  for (int i = 0; i < kRuns; ++i) {
    for (const brelin::RegisterDescriptor& row : brelin::kRegisterMap) {
      bench.camera.SetRegister(row.register_address, row.default_value);
    }
    brelin::camera::ApplyReport report;
    apply.runs.push_back(Measure(bench.meter, [&] {
      brelin::BusyScope busy(bench.dialog.gate());
      report = brelin::camera::ApplyProfile(bench.slots, profile, {});
    }));
    apply.note = std::to_string(report.writes) + " registers written and read back";
    if (report.outcome != brelin::camera::ApplyOutcome::kApplied || report.writes == 0) {
      apply.note = "the apply did not go through: " + brelin::camera::DescribeApply(report, "");
      bench.complete = false;
    }
  }
  return apply;
}

// The open window left alone: what the user-interface thread and the process do meanwhile, and
// the memory they hold. Runs on a thread of its own.
Idle MeasureIdle(double seconds) {
  // Let the first paints and the window manager's greeting pass.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The process figure includes this thread: it reads its clocks right before and after sleeping.
  const double main_cpu = MainThreadCpuMs();
  const long main_switches = MainThreadSwitches();
  const double process_cpu = ProcessCpuMs();
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  Idle idle;
  idle.process_cpu_ms = ProcessCpuMs() - process_cpu;
  idle.main_cpu_ms = MainThreadCpuMs() - main_cpu;
  idle.main_wakeups = MainThreadSwitches() - main_switches;
  idle.seconds = Ms(Clock::now() - start) / 1e3;
  idle.rss_kb = StatusField("/proc/self/status", "VmRSS");
  idle.hwm_kb = StatusField("/proc/self/status", "VmHWM");
  return idle;
}

// When the window first showed, and the protocol's pauses until then, for the idle thread to wait
// for.
class WindowShown {
 public:
  explicit WindowShown(const PauseMeter& meter)
      : first_paint_([this, &meter] {
          std::lock_guard lock(mutex_);
          shown_at_ = MonotonicNs();
          pauses_ms_ = meter.asked();
          pauses_took_ms_ = meter.took();
          pause_count_ = meter.count();
          cpu_ms_ = ProcessCpuMs();
          main_cpu_ms_ = MainThreadCpuMs();
          main_waiting_ms_ = MainThreadRunQueueMs();
          shown_ = true;
          changed_.notify_all();
        }) {}
  void Watch(QWidget& window) { first_paint_.Watch(window); }
  void Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return shown_; });
  }
  std::int64_t shown_at() const { return shown_at_; }
  double pauses_ms() const { return pauses_ms_; }
  // How long the pauses took in fact, and how many there were.
  double pauses_took_ms() const { return pauses_took_ms_; }
  int pause_count() const { return pause_count_; }
  // CPU time until then: the process's, the user-interface thread's, and how long that thread
  // waited for a processor.
  double cpu_ms() const { return cpu_ms_; }
  double main_cpu_ms() const { return main_cpu_ms_; }
  double main_waiting_ms() const { return main_waiting_ms_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool shown_ = false;
  std::int64_t shown_at_ = 0;
  double pauses_ms_ = 0;
  double pauses_took_ms_ = 0;
  int pause_count_ = 0;
  double cpu_ms_ = 0;
  double main_cpu_ms_ = 0;
  double main_waiting_ms_ = 0;
  FirstPaint first_paint_;
};

// The options the bench gives itself when it starts again.
struct Options {
  std::int64_t spawned_at = 0;  // 0: not started again yet
  double idle_seconds = 3;
  // Only the start is timed: the window closes as soon as it has shown.
  bool start_only = false;
  // With start_only: so many starts, each a process of its own, judged by their median.
  int starts = 1;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--start-only") == 0) options.start_only = true;
  }
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--spawned-at") == 0)
      options.spawned_at = std::strtoll(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--idle") == 0)
      options.idle_seconds = std::strtod(argv[i + 1], nullptr);
    if (std::strcmp(argv[i], "--starts") == 0) options.starts = std::max(1, std::atoi(argv[i + 1]));
  }
  return options;
}

// --start-only --starts N: N starts one after the other, each this program started anew with
// --start-only alone, its report passed on; the target is judged by their median, since one start
// on a shared machine may wait for a processor. Returns the exit status.
int TimeStarts(int starts) {
  std::vector<double> own;
  for (int i = 0; i < starts; ++i) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
      std::perror("brelin-bench: pipe");
      return 2;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
    char program[] = "/proc/self/exe";
    char option[] = "--start-only";
    char* child_argv[] = {program, option, nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program, &files, nullptr, child_argv, environ);
    posix_spawn_file_actions_destroy(&files);
    close(out[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
      if (n > 0) report.append(buffer, static_cast<std::size_t>(n));
      if (n < 0 && errno != EINTR) break;
    }
    close(out[0]);
    int status = 0;
    if (spawned == 0) {
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    double start_ms = 0, pauses_ms = 0, own_ms = 0;
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) > 1 ||
        std::sscanf(report.c_str(), "process start to window shown: %lf ms (pauses %lf ms; own %lf",
                    &start_ms, &pauses_ms, &own_ms) != 3) {
      std::fprintf(stderr, "brelin-bench: start %d of %d did not report its time\n%s", i + 1,
                   starts, report.c_str());
      return 2;
    }
    std::printf("start %d of %d: %s", i + 1, starts, report.c_str());
    own.push_back(own_ms);
  }
  std::sort(own.begin(), own.end());
  const double median = own.size() % 2 == 1 ? own[own.size() / 2]
                                            : (own[own.size() / 2 - 1] + own[own.size() / 2]) / 2;
  std::printf("%d starts, own time: best %.1f ms, median %.1f ms, worst %.1f ms\n", starts,
              own.front(), median, own.back());
  return PrintStartTarget("start: median own time < 30 ms", median) ? 0 : 1;
}

// Starts the bench again from exec, so that loading the program and its libraries counts as well;
// returns only if exec failed, with the time to count from instead.
std::int64_t StartAgain(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::string stamp = std::to_string(MonotonicNs());
  std::vector<char*> again(argv, argv + argc);
  again.push_back(const_cast<char*>("--spawned-at"));
  again.push_back(stamp.data());
  again.push_back(nullptr);
  execv("/proc/self/exe", again.data());
  std::perror("brelin-bench: exec");
  return MonotonicNs();
}

// brelin-ctl, each command a few times; empty if there is no directory for its trace.
std::vector<CtlScenario> TimeCtl() {
  std::vector<CtlScenario> ctl;
  std::error_code no_dir;
  std::string dir_template = (std::filesystem::temp_directory_path(no_dir) / "brelin-bench.XXXXXX");
  if (mkdtemp(dir_template.data()) == nullptr) return ctl;
  const std::filesystem::path dir = dir_template;
  constexpr int kGetRuns = 5, kDumpRuns = 3, kScanRuns = 5;
  ctl.push_back(MeasureCtl(dir, "brelin-ctl get brightness", kGetRuns, {"get", "brightness"}, {},
                           [](const CtlRun& run) -> std::string {
                             if (run.out.rfind("brightness=", 0) != 0) return "no value printed";
                             if (CountLines(run.trace, "receive 71 -> 0 ") != 1)
                               return "not one read of the camera";
                             return {};
                           }));
  const std::size_t map_rows = std::size(brelin::kRegisterMap);
  ctl.push_back(
      MeasureCtl(dir, "brelin-ctl dump", kDumpRuns, {"dump"}, {}, [map_rows](const CtlRun& run) {
        const auto lines =
            static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n'));
        if (lines != map_rows + 1)
          return std::to_string(lines) + " lines instead of a heading and " +
                 std::to_string(map_rows) + " registers";
        if (CountLines(run.trace, "message ") != 0) return std::string("a bus error was shown");
        return std::string();
      }));
  ctl.push_back(MeasureCtl(dir, "brelin-ctl scan, nobody on the bus", kScanRuns, {"scan"},
                           {"BRELIN_SIM_ADDRESS="}, [](const CtlRun& run) -> std::string {
                             if (!run.out.empty()) return "it found \"" + run.out + "\"";
                             const int probes = CountLines(run.trace, "receive ");
                             if (probes != 127)
                               return std::to_string(probes) + " probes instead of 127";
                             return {};
                           }));
  // A line's apply onto four boards at once against onto one: one thread, adapter and bus
  // lock per board, so that four take the time of one. The first board is the --device sim
  // every run names; -d adds the others (sim:2 to sim:4, each a camera of its own).
  const std::string profile = dir / "line.toml";
  std::ofstream(profile) << "format = 1\n[settings]\nmirror = true\nagc-lower = 0x40\n"
                            "brightness = 0x1a\n";
  constexpr int kApplyRuns = 2;
  auto applied_on = [](int boards) {
    return [boards](const CtlRun& run) -> std::string {
      const int set =
          CountOccurrences(run.out, ": set agc-lower, mirror, brightness (3 registers)");
      if (set != boards) {
        return std::to_string(set) + " boards set instead of " + std::to_string(boards);
      }
      return {};
    };
  };
  ctl.push_back(MeasureCtl(dir, "brelin-ctl apply, one board", kApplyRuns,
                           {"apply", "--no-backup", profile}, {}, applied_on(1)));
  ctl.push_back(
      MeasureCtl(dir, "brelin-ctl apply, four boards", kApplyRuns,
                 {"-d", "sim:2", "-d", "sim:3", "-d", "sim:4", "apply", "--no-backup", profile}, {},
                 applied_on(4)));
  std::filesystem::remove_all(dir, no_dir);
  return ctl;
}

void PrintDialogReport(const std::vector<Scenario>& scenarios, double start_ms,
                       double start_pauses_ms, const Idle& idle, const CountingSink& sink) {
  std::printf("brelin-bench: the dialog on the simulated camera, real pauses, Qt platform %s\n\n",
              qPrintable(QGuiApplication::platformName()));
  std::printf("  %-34s %4s %9s %10s %7s %8s %7s %8s\n", "operation (worst run)", "runs", "wall ms",
              "pauses ms", "ratio", "own ms", "pauses", "shorter");
  for (const Scenario& s : scenarios) PrintWorst(s, std::to_string(s.Shorter()));
  std::printf(
      "\n  process start to window shown: %.1f ms (the protocol's 50 ms and refresh: "
      "%.1f ms; own %.1f ms)\n",
      start_ms, start_pauses_ms, start_ms - start_pauses_ms);
  std::printf(
      "  idle, window open, %.1f s: user-interface thread %ld wake-ups, %.3f ms CPU; "
      "process %.3f ms CPU (getrusage)\n",
      idle.seconds, idle.main_wakeups, idle.main_cpu_ms, idle.process_cpu_ms);
  std::printf("  resident memory: %.1f MB (VmRSS; peak VmHWM %.1f MB)\n", idle.rss_kb / 1024.0,
              idle.hwm_kb / 1024.0);
  std::printf("  messages shown: %zu", sink.messages.size());
  for (const std::string& text : sink.messages) std::printf(" \"%s\"", text.c_str());
  std::printf("\n\n");
}

void PrintCtlReport(const std::vector<CtlScenario>& ctl) {
  std::printf(
      "brelin-ctl %s, a process each run (spawn to exit), simulated camera, real pauses\n\n",
      BRELIN_CTL_PATH);
  std::printf("  %-34s %4s %9s %10s %7s %8s %7s %8s\n", "command (worst run)", "runs", "wall ms",
              "pauses ms", "ratio", "own ms", "pauses", "CPU ms");
  for (const CtlScenario& c : ctl) PrintWorst(c.scenario, Fixed(c.worst_cpu_ms, 2));
  if (ctl.empty()) std::printf("  (no directory for its trace)\n");
  std::printf("\n");
}

// Prints each target with its figure; true when every one is met and every run did its work.
bool MeetsTargets(const std::vector<Scenario>& scenarios, double start_own_ms, const Idle& idle,
                  const std::vector<CtlScenario>& ctl, bool complete) {
  bool met = complete;
  auto target = [&](const char* what, bool ok, const std::string& figure) {
    met = PrintTarget(what, ok, figure) && met;
  };
  int shorter = 0;
  for (const Scenario& s : scenarios) shorter += s.Shorter();
  if (scenarios.size() == 4) {
    target("refresh: wall / pauses <= 1.01", scenarios[0].Worst().ratio() <= 1.01,
           Fixed(scenarios[0].Worst().ratio(), 4));
    target("write: wall / pauses <= 1.01", scenarios[1].Worst().ratio() <= 1.01,
           Fixed(scenarios[1].Worst().ratio(), 4));
    target("search over an empty bus: own time < 20 ms", scenarios[2].Worst().own_ms() < 20,
           Fixed(scenarios[2].Worst().own_ms(), 2) + " ms");
    target("apply a full profile: wall / pauses <= 1.01", scenarios[3].Worst().ratio() <= 1.01,
           Fixed(scenarios[3].Worst().ratio(), 4));
  } else {
    met = false;
  }
  // Process start to window shown, less the protocol's pauses before it: loading the program and
  // Qt, building the dialog, the refresh's own time and the first paint.
  met = PrintStartTarget("start: own time < 30 ms", start_own_ms) && met;
  target("no pause shorter than asked", shorter == 0, std::to_string(shorter));
  target("idle: no wake-up of the user-interface thread", idle.main_wakeups == 0,
         std::to_string(idle.main_wakeups));
  if (ctl.size() == 5) {
    for (const CtlScenario& c : ctl) met = met && c.complete;
    target("brelin-ctl get brightness: own time <= 10 ms", ctl[0].scenario.Worst().own_ms() <= 10,
           Fixed(ctl[0].scenario.Worst().own_ms(), 2) + " ms");
    target("brelin-ctl dump: wall / pauses <= 1.01", ctl[1].scenario.Worst().ratio() <= 1.01,
           Fixed(ctl[1].scenario.Worst().ratio(), 4));
    target("brelin-ctl scan over an empty bus: <= 20 ms", ctl[2].scenario.Worst().wall_ms <= 20,
           Fixed(ctl[2].scenario.Worst().wall_ms, 2) + " ms");
    const double one = ctl[3].scenario.Worst().wall_ms, four = ctl[4].scenario.Worst().wall_ms;
    target("brelin-ctl apply on 4 boards / on 1 <= 1.05", one > 0 && four / one <= 1.05,
           Fixed(one > 0 ? four / one : 0, 4) + " (" + Fixed(four, 1) + " / " + Fixed(one, 1) +
               " ms)");
  } else {
    target("brelin-ctl timed", false, "no directory for its trace");
  }
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  if (options.start_only && options.starts > 1) return TimeStarts(options.starts);
  if (options.spawned_at == 0) options.spawned_at = StartAgain(argc, argv);
  const std::int64_t main_at = MonotonicNs();

  // As the program starts: the font configuration is read meanwhile.
  const brelin::FontConfigReader fonts;
  QApplication app(argc, argv);
  // As the program starts.
  app.setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
  app.setWindowIcon(brelin::ApplicationIcon());
  const std::int64_t app_at = MonotonicNs();

  Bench bench;
  const std::int64_t built_at = MonotonicNs();
  WindowShown shown(bench.meter);
  shown.Watch(bench.dialog);

  // Once the window has shown and idled, the scenarios run inside its modal run, then close it.
  Idle idle;
  std::vector<Scenario> scenarios;
  brelin::bench::PictureFigures picture;
  std::thread watcher([&] {
    shown.Wait();
    if (options.start_only) {
      QMetaObject::invokeMethod(
          &bench.dialog, [&] { bench.dialog.reject(); }, Qt::QueuedConnection);
      return;
    }
    idle = MeasureIdle(options.idle_seconds);
    QMetaObject::invokeMethod(
        &bench.dialog,
        [&] {
          scenarios = {TimeRefresh(bench), TimeWrite(bench), TimeSearch(bench), TimeApply(bench)};
          // Last, so that the dialog's own figures are those of the panel alone.
          picture = brelin::bench::MeasurePicture(bench.dialog);
          bench.dialog.reject();
        },
        Qt::QueuedConnection);
  });

  // The program's own start: pause, defaults, first refresh, then the window in its modal run.
  bench.dialog.DoModal();
  watcher.join();
  if (options.start_only) {
    const double start_ms = (shown.shown_at() - options.spawned_at) / 1e6;
    const double own_ms = start_ms - shown.pauses_ms();
    std::printf("process start to window shown: %.1f ms (pauses %.1f ms; own %.1f ms)\n", start_ms,
                shown.pauses_ms(), own_ms);
    std::printf(
        "  CPU until then: %.1f ms, %.1f ms of it the user-interface thread's, which waited "
        "%.1f ms for a processor\n",
        shown.cpu_ms(), shown.main_cpu_ms(), shown.main_waiting_ms());
    std::printf(
        "  exec to main %.1f ms, application object %.1f ms, dialog built %.1f ms, then to its "
        "first paint %.1f ms less the pauses\n",
        (main_at - options.spawned_at) / 1e6, (app_at - main_at) / 1e6, (built_at - app_at) / 1e6,
        (shown.shown_at() - built_at) / 1e6 - shown.pauses_ms());
    std::printf("  the %d pauses took %.2f ms longer than asked\n", shown.pause_count(),
                shown.pauses_took_ms() - shown.pauses_ms());
    return PrintStartTarget("start: own time < 30 ms", own_ms) ? 0 : 1;
  }

  // brelin-ctl, after the dialog has closed: nothing else of the bench runs meanwhile.
  const std::vector<CtlScenario> ctl = TimeCtl();

  const double start_ms = (shown.shown_at() - options.spawned_at) / 1e6;
  PrintDialogReport(scenarios, start_ms, shown.pauses_ms(), idle, bench.sink);
  PrintCtlReport(ctl);
  brelin::bench::PrintPicture(picture);
  const bool dialog_met =
      MeetsTargets(scenarios, start_ms - shown.pauses_ms(), idle, ctl, bench.complete);
  const bool picture_met = brelin::bench::MeetsPictureTargets(picture);
  const bool met = dialog_met && picture_met;
  std::fflush(stdout);
  return met ? 0 : 1;
}
