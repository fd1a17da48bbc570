// brelin-bench: times the real dialog on the simulated camera with the real, responsive pauses.
//
// It starts itself afresh (exec) to time the way from process start to the window on screen, lets
// the open window idle to see whether anything wakes it, and then, inside the dialog's modal run,
// times a full refresh, a value typed into a hex field and a bus-address search that finds nobody.
// Every pause is timed on its own, to compare with what the camera protocol asked for.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/camera_link.h"
#include "link/register_map.h"
#include "link/sim_camera.h"
#include "panel/app_resources.h"
#include "panel/busy.h"
#include "panel/dialog.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Passes every call on to the simulated camera and counts what a scenario did on the bus.
class CountingAdapter : public brelin::Adapter {
 public:
  explicit CountingAdapter(brelin::Adapter& inner) : inner_(inner) {}

  brelin::AdapterHandle IICInit(std::uint32_t address, std::uint32_t speed,
                                std::uint32_t timeout) override {
    return inner_.IICInit(address, speed, timeout);
  }
  void SetAddress(brelin::AdapterHandle handle, std::uint32_t address) override {
    inner_.SetAddress(handle, address);
  }
  brelin::AdapterStatus SendSub(brelin::AdapterHandle handle, int sub_count, int direction,
                                const std::uint8_t* buffer, int length, int flags) override {
    ++requests;
    return inner_.SendSub(handle, sub_count, direction, buffer, length, flags);
  }
  brelin::AdapterStatus Send(brelin::AdapterHandle handle, const std::uint8_t* buffer, int flags,
                             int length) override {
    const brelin::AdapterStatus status = inner_.Send(handle, buffer, flags, length);
    if (status == 0) ++writes;
    return status;
  }
  brelin::AdapterStatus Receive(brelin::AdapterHandle handle, std::uint8_t* buffer, int flags,
                                int length) override {
    return inner_.Receive(handle, buffer, flags, length);
  }
  void IICClose(brelin::AdapterHandle handle) override { inner_.IICClose(handle); }
  std::string Describe() const override { return inner_.Describe(); }

  int requests = 0;
  int writes = 0;

 private:
  brelin::Adapter& inner_;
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

// Notes the first paint of the dialog: the moment the window is on the screen.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(std::function<void()> painted) : painted_(std::move(painted)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && painted_) {
      auto painted = std::move(painted_);
      painted_ = nullptr;
      painted();
    }
    return false;
  }

 private:
  std::function<void()> painted_;
};

void PrintScenario(const Scenario& s) {
  const Run w = s.Worst();
  std::printf("  %-34s %4zu %9.1f %10.1f ", s.name.c_str(), s.runs.size(), w.wall_ms, w.asked_ms);
  if (w.asked_ms > 0) {
    std::printf("%7.4f", w.ratio());
  } else {
    std::printf("%7s", "-");
  }
  std::printf(" %8.2f %7d %8d\n", w.own_ms(), s.Pauses(), s.Shorter());
  if (!s.note.empty()) std::printf("    (%s)\n", s.note.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t spawned_at = 0;
  double idle_seconds = 3;
  std::vector<char*> args(argv, argv + argc);
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--spawned-at") == 0)
      spawned_at = std::strtoll(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--idle") == 0) idle_seconds = std::strtod(argv[i + 1], nullptr);
  }
  if (spawned_at == 0) {
    // Start again from exec, so that loading the program and its libraries counts as well.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string stamp = std::to_string(MonotonicNs());
    std::vector<char*> again = args;
    again.push_back(const_cast<char*>("--spawned-at"));
    again.push_back(stamp.data());
    again.push_back(nullptr);
    execv("/proc/self/exe", again.data());
    std::perror("brelin-bench: exec");
    spawned_at = MonotonicNs();
  }

  QApplication app(argc, argv);
  // As the program starts.
  app.setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
  app.setWindowIcon(brelin::ApplicationIcon());

  brelin::SimulatedCamera camera{brelin::SimConfig{}};
  CountingAdapter adapter(camera);
  CountingSink sink;
  PauseMeter meter;
  brelin::RegisterCache cache;
  brelin::CameraLink link(adapter, cache, meter.Wrap(brelin::MakeResponsivePause()), sink);
  brelin::RegisterSlots slots(link, cache);
  CMyBrelin_ControllerDlg dialog(slots, QString::fromStdString(camera.Describe()));

  std::mutex mutex;
  std::condition_variable shown_changed;
  bool shown = false;
  std::int64_t shown_at = 0;
  double start_pauses_ms = 0;
  FirstPaint first_paint([&] {
    std::lock_guard lock(mutex);
    shown_at = MonotonicNs();
    start_pauses_ms = meter.asked();
    shown = true;
    shown_changed.notify_all();
  });
  dialog.installEventFilter(&first_paint);

  Idle idle;
  std::vector<Scenario> scenarios;
  bool complete = true;

  auto run_scenarios = [&] {
    constexpr int kRefreshRuns = 3, kWriteRuns = 5, kSearchRuns = 5;
    Scenario refresh{"full refresh (Connect)", {}, {}};
    for (int i = 0; i < kRefreshRuns; ++i) {
      refresh.runs.push_back(Measure(meter, [&] { dialog.Button(1034)->click(); }));
    }
    scenarios.push_back(refresh);

    Scenario write{"write (last hex digit typed, 1005)", {}, {}};
    QLineEdit* field = dialog.Edit(1005);
    field->setFocus();
    bool typed = true;
    for (int i = 0; i < kWriteRuns; ++i) {
      const QString value = QStringLiteral("%1").arg(0x40 + i, 2, 16, QLatin1Char('0'));
      const int writes_before = adapter.writes;
      Run run;
      if (typed) {
        // A user selects the old text and types; the last digit completes the entry and writes.
        TypeKey(field, Qt::Key_A, Qt::ControlModifier, QString());
        TypeDigit(field, value[0]);
        QApplication::processEvents();
        run = Measure(meter, [&] { TypeDigit(field, value[1]); });
        if (adapter.writes == writes_before) {
          typed = false;
          write.note = "typing into 1005 wrote nothing (no write action); timed WriteSlot directly";
        }
      }
      if (!typed) {
        run = Measure(meter, [&] {
          brelin::BusyScope busy(dialog.gate());
          slots.WriteSlot(brelin::AgcLowerLimit, static_cast<std::uint8_t>(0x40 + i));
        });
      }
      write.runs.push_back(run);
    }
    scenarios.push_back(write);

    Scenario search{"search, nobody on the bus", {}, {}};
    camera.SetAddresses({});
    for (int i = 0; i < kSearchRuns; ++i) {
      const int requests_before = adapter.requests;
      search.runs.push_back(Measure(meter, [&] { dialog.Button(1052)->click(); }));
      if (adapter.requests - requests_before < 127) {
        search.note = "Search I2C Address made " +
                      std::to_string(adapter.requests - requests_before) +
                      " requests instead of 127: its rule is missing";
        complete = false;
      }
    }
    camera.SetAddresses({0x70});
    scenarios.push_back(search);
    dialog.reject();
  };

  std::thread watcher([&] {
    {
      std::unique_lock lock(mutex);
      shown_changed.wait(lock, [&] { return shown; });
    }
    // Let the first paints and the window manager's greeting pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The process figure includes this thread: it reads its clocks right before and after sleeping.
    const double main_cpu = MainThreadCpuMs();
    const long main_switches = MainThreadSwitches();
    const double process_cpu = ProcessCpuMs();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(idle_seconds));
    idle.process_cpu_ms = ProcessCpuMs() - process_cpu;
    idle.main_cpu_ms = MainThreadCpuMs() - main_cpu;
    idle.main_wakeups = MainThreadSwitches() - main_switches;
    idle.seconds = Ms(Clock::now() - start) / 1e3;
    idle.rss_kb = StatusField("/proc/self/status", "VmRSS");
    idle.hwm_kb = StatusField("/proc/self/status", "VmHWM");
    QMetaObject::invokeMethod(&dialog, run_scenarios, Qt::QueuedConnection);
  });

  // The program's own start: pause, defaults, first refresh, then the window in its modal run.
  dialog.DoModal();
  watcher.join();

  const double start_ms = (shown_at - spawned_at) / 1e6;
  std::printf("brelin-bench: the dialog on the simulated camera, real pauses, Qt platform %s\n\n",
              qPrintable(QGuiApplication::platformName()));
  std::printf("  %-34s %4s %9s %10s %7s %8s %7s %8s\n", "operation (worst run)", "runs", "wall ms",
              "pauses ms", "ratio", "own ms", "pauses", "shorter");
  for (const Scenario& s : scenarios) PrintScenario(s);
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

  bool met = complete;
  auto target = [&](const char* what, bool ok, const std::string& figure) {
    std::printf("  %-48s %-8s %s\n", what, ok ? "met" : "MISSED", figure.c_str());
    met = met && ok;
  };
  auto fixed = [](double value, int digits) {
    std::ostringstream out;
    out.precision(digits);
    out << std::fixed << value;
    return out.str();
  };
  int shorter = 0;
  for (const Scenario& s : scenarios) shorter += s.Shorter();
  if (scenarios.size() == 3) {
    target("refresh: wall / pauses <= 1.01", scenarios[0].Worst().ratio() <= 1.01,
           fixed(scenarios[0].Worst().ratio(), 4));
    target("write: wall / pauses <= 1.01", scenarios[1].Worst().ratio() <= 1.01,
           fixed(scenarios[1].Worst().ratio(), 4));
    target("search over an empty bus: own time < 20 ms", scenarios[2].Worst().own_ms() < 20,
           fixed(scenarios[2].Worst().own_ms(), 2) + " ms");
  } else {
    met = false;
  }
  target("no pause shorter than asked", shorter == 0, std::to_string(shorter));
  target("idle: no wake-up of the user-interface thread", idle.main_wakeups == 0,
         std::to_string(idle.main_wakeups));
  std::fflush(stdout);
  return met ? 0 : 1;
}
