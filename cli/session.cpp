// One run of brelin-ctl: the adapter, trace and pauses its options name, and its output.
#include "cli/session.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "cli/output.h"
#include "link/bus_address.h"
#include "link/device.h"
#include "link/forwarding_adapter.h"
#include "link/hex_byte.h"
#include "link/pause.h"

namespace brelin::ctl {
namespace {

// Progress moves in steps this long, and only pauses at least this long show it.
constexpr int kProgressStepMs = 100;
constexpr int kProgressMinimumMs = 1000;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The link's messages, one line each on standard error; questions are asked on the terminal.
class StderrSink : public MessageSink {
 public:
  StderrSink(std::ostream& err, int& shown, std::vector<std::string>& messages)
      : err_(err), shown_(shown), messages_(messages) {}

  void ShowWarning(const std::string& text) override {
    ++shown_;
    messages_.push_back(text);
    err_ << kProgramName << ": " << text << std::endl;
  }

  // Only an answer of OK (ok, o, y or yes, in any case) goes ahead; Enter alone, end of input or
  // anything else is Cancel.
  bool Confirm(const std::string& text) override {
    err_ << text << "\n[OK/Cancel] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) {
      err_ << std::endl;
      return false;
    }
    answer = Lower(answer);
    return answer == "ok" || answer == "o" || answer == "y" || answer == "yes";
  }

 private:
  std::ostream& err_;
  int& shown_;
  std::vector<std::string>& messages_;
};

// Outermost adapter of a session: before each call that reaches the bus it makes sure the trace
// has kept up, and at the start of each register access (the bus hold) whether a stop signal
// came, so that a stop never splits an access.
class GuardAdapter : public ForwardingAdapter {
 public:
  GuardAdapter(std::unique_ptr<Adapter> inner, std::shared_ptr<int> trace_error,
               std::string trace_path)
      : ForwardingAdapter(std::move(inner)),
        trace_error_(std::move(trace_error)),
        trace_path_(std::move(trace_path)) {}

  AdapterStatus LockBus() override {
    if (const int signal = StopSignal(); signal != 0) throw Interrupted(signal);
    Check();
    return inner().LockBus();
  }
  void SetAddress(AdapterHandle handle, std::uint32_t address) override {
    Check();
    inner().SetAddress(handle, address);
  }
  AdapterStatus SendSub(AdapterHandle handle, int sub_count, int direction,
                        const std::uint8_t* buffer, int length, int flags) override {
    Check();
    sent_ = true;
    return inner().SendSub(handle, sub_count, direction, buffer, length, flags);
  }
  AdapterStatus Send(AdapterHandle handle, const std::uint8_t* buffer, int flags,
                     int length) override {
    Check();
    sent_ = true;
    return inner().Send(handle, buffer, flags, length);
  }
  AdapterStatus Receive(AdapterHandle handle, std::uint8_t* buffer, int flags,
                        int length) override {
    Check();
    sent_ = true;
    return inner().Receive(handle, buffer, flags, length);
  }

 private:
  void Check() const {
    if (*trace_error_ != 0) {
      throw TraceFailed("--trace " + trace_path_ + ": " + std::strerror(*trace_error_), sent_);
    }
  }

  std::shared_ptr<int> trace_error_;
  std::string trace_path_;
  bool sent_ = false;
};

}  // namespace

void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    if (row.size() > widths.size()) widths.resize(row.size(), 0);
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
}

std::optional<std::uint8_t> ParseHexByte(const std::string& text) {
  const std::optional<unsigned> value = ParseHex(text, 2, HexPrefix::kOptional);
  if (!value) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

Session::Session(GlobalOptions options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err) {}

Session::~Session() {
  if (trace_fd_ >= 0) ::close(trace_fd_);
}

std::string Session::device() const {
  return ChosenDevice({.device = DeviceOption(), .trace = std::nullopt});
}

void Session::CheckOptions() {
  if (options_.device_given && options_.device.empty()) {
    throw UsageError("--device: give a bus node (/dev/i2c-N), sim or auto");
  }
  if (const std::string problem =
          DeviceNameProblem(ChosenDevice({.device = DeviceOption(), .trace = std::nullopt}));
      !problem.empty()) {
    throw UsageError((options_.device_given ? "--device: " : "BRELIN_I2C_DEVICE: ") + problem);
  }
  // An odd address stands for the camera at the even one below, the address the link talks to,
  // and info and a profile's header name that one.
  std::optional<std::uint8_t> address = ParseBusAddress(options_.address);
  if (!address) {
    throw UsageError("--address: '" + options_.address +
                     "' is not an 8-bit bus address in hex (00 to ff, such as 70)");
  }
  bus_address_ = *address;

  // The trace is opened before anything is sent: a run whose trace cannot be kept sends nothing.
  const std::string trace_path = options_.trace ? *options_.trace : TracePathFromEnvironment();
  if (!trace_path.empty() && trace_fd_ < 0) {
    trace_fd_ = ::open(trace_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (trace_fd_ < 0) throw UsageError("--trace " + trace_path + ": " + std::strerror(errno));
    // One write per line, appended: several runs may share one trace file.
    trace_ =
        std::make_shared<BusTrace>([fd = trace_fd_, error = trace_error_](const TraceEvent& event) {
          if (*error != 0) return;
          const std::string line = event.line + "\n";
          std::size_t done = 0;
          while (done < line.size()) {
            const ssize_t wrote = ::write(fd, line.data() + done, line.size() - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
              *error = wrote < 0 ? errno : EIO;
              return;
            }
            done += static_cast<std::size_t>(wrote);
          }
        });
  }
}

std::optional<std::string> Session::DeviceOption() const {
  return options_.device_given ? std::optional<std::string>(options_.device) : std::nullopt;
}

void Session::Open() {
  // The opener keeps no trace of its own here: the session's, opened by CheckOptions, goes
  // around the adapter, and the guard around both.
  OpenedDevice bus = OpenDevice({.device = DeviceOption(), .trace = std::string()});
  sleep_ = bus.pauses_needed;
  const std::string trace_path = options_.trace ? *options_.trace : TracePathFromEnvironment();
  adapter_ = std::make_unique<GuardAdapter>(TraceAdapter(std::move(bus.adapter), trace_),
                                            trace_error_, trace_path);
  stderr_sink_ = std::make_unique<StderrSink>(err_, messages_shown_, messages_);
  sink_ = TraceMessages(*stderr_sink_, trace_);
  show_progress_ = !options_.quiet && !one_of_several_ && isatty(STDERR_FILENO) != 0;
  // The kernel may end a sleep up to 50 us late by default; a dump's 93 pauses would add that up.
  // As the panel does, the program asks for its wake-ups on time.
  prctl(PR_SET_TIMERSLACK, 1UL);
  link_ = std::make_unique<CameraLink>(
      *adapter_, TracePause([this](int milliseconds) { Pause(milliseconds); }, trace_), *sink_);
  slots_ = std::make_unique<RegisterSlots>(*link_, cache_);
  // The cache starts as the panel's does, so that a rule composing bytes from it sees the
  // defaults; the bus address is the one on the command line.
  slots_->LoadDefaultSlots();
  slots_->SetBusAddress(bus_address_);
}

CameraLink& Session::link() {
  if (!link_) Open();
  return *link_;
}

RegisterSlots& Session::slots() {
  if (!link_) Open();
  return *slots_;
}

std::optional<std::string> Session::bus_description() const {
  if (!adapter_) return std::nullopt;
  return adapter_->Describe();
}

Adapter& Session::adapter() {
  if (!link_) Open();
  return *adapter_;
}

void Session::Error(const std::string& text) {
  messages_.push_back(text);
  err_ << kProgramName << ": " << text << std::endl;
}

void Session::PrintJson(const nlohmann::ordered_json& value) {
  printed_json_ = true;
  out_ << value.dump(2) << '\n';
}

bool Session::CanAsk() const {
  return !one_of_several_ && isatty(STDIN_FILENO) != 0 && isatty(STDERR_FILENO) != 0;
}

void Session::Pause(int milliseconds) {
  if (!progress_label_ || !show_progress_ || milliseconds < kProgressStepMs) {
    if (sleep_) SleepAtLeast(milliseconds);
    return;
  }
  // In steps, each never shorter than asked, so that the whole is not shorter either.
  for (int left = milliseconds; left > 0; left -= kProgressStepMs) {
    const int step = std::min(left, kProgressStepMs);
    if (sleep_) SleepAtLeast(step);
    progress_done_ms_ += step;
    DrawProgress();
  }
}

void Session::DrawProgress() {
  const int done = std::min(progress_done_ms_, progress_total_ms_);
  char text[64];
  std::snprintf(text, sizeof text, ": %d.%d of %d.%d s", done / 1000, done % 1000 / 100,
                progress_total_ms_ / 1000, progress_total_ms_ % 1000 / 100);
  err_ << '\r' << *progress_label_ << text << std::flush;
}

Session::Progress::Progress(Session& session, std::string label, int total_ms) : session_(session) {
  if (total_ms < kProgressMinimumMs) return;
  session_.progress_label_ = std::move(label);
  session_.progress_total_ms_ = total_ms;
  session_.progress_done_ms_ = 0;
}

Session::Progress::~Progress() {
  if (!session_.progress_label_) return;
  // The progress line is wiped, so that what follows starts on a clean line.
  if (session_.show_progress_ && session_.progress_done_ms_ > 0) {
    session_.err_ << "\r\x1b[K" << std::flush;
  }
  session_.progress_label_.reset();
}

}  // namespace brelin::ctl
