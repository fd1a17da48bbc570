// Several boards in one run, each in a thread and session of its own; the log of every command.
#include "cli/boards.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "cli/output.h"
#include "link/hex_byte.h"
#include "link/i2c_bus_discovery.h"
#include "link/trace.h"

namespace brelin::ctl {
namespace {

// Expands the given device names into a list and runs one command's action on each board, every
// board with a session built from its own copy of the options. A single board runs on the calling
// thread and writes straight to the caller's streams. Several boards run in parallel into private
// buffers, which are printed in device order once all threads have been joined. The threads share
// the action, the options and one log object, whose mutex orders the log lines. Usage problems
// found before the boards start end the run with the usage status and no session opened.
constexpr char kAllDevices[] = "all";
constexpr char kSysfsI2cDev[] = "/sys/class/i2c-dev";
// The verbs that run on several boards at once.
constexpr const char* kSeveralBoardVerbs[] = {"apply", "verify", "export", "diff", "get"};

// gmtime_r fills a struct owned by the caller, which matters because board threads may ask for the
// time at once and plain gmtime returns shared storage.
std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// --log: one line per command and camera, each one write(2) to a file opened with O_APPEND, so
// that lines of several processes never tear.
class Log {
 public:
  // Takes ownership of the descriptor and closes it on destruction, which is why copying is
  // disabled. A negative descriptor means no log was asked for, and Write then returns at once.
  explicit Log(int fd) : fd_(fd) {}
  ~Log() {
    if (fd_ >= 0) ::close(fd_);
  }
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void Write(const Session& session, const std::string& device, const std::string& command,
             int status, std::ostream& err) {
    if (fd_ < 0) return;
    const LogEntry& entry = const_cast<Session&>(session).log_entry();
    // A missing value becomes JSON null, so every log line carries the same keys.
    auto optional = [](const std::optional<std::string>& text) {
      return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json registers = nlohmann::ordered_json::array();
    for (std::uint8_t reg : entry.registers) registers.push_back(reg);
    // The ordered type keeps the keys in the order written here. An outcome set by the run, such
    // as "interrupted", wins; an empty one is derived from the exit status.
    nlohmann::ordered_json line = {
        {"time", UtcNow()},
        {"board", device},
        {"bus", optional(session.bus_description())},
        {"address", session.bus_address()},
        {"camera-type", optional(entry.camera_type)},
        {"software-version", optional(entry.software_version)},
        {"command", command},
        {"profile", optional(entry.profile)},
        {"profile-sha256", optional(entry.profile_sha256)},
        {"outcome", entry.outcome.empty() ? (status == kExitOk ? "ok" : "failed") : entry.outcome},
        {"exit-status", status},
        {"registers-written", registers},
    };
    // The line and its newline go out in one call; splitting them would let another process append
    // in between.
    const std::string text = line.dump() + "\n";
    std::lock_guard<std::mutex> lock(mutex_);
    if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      err << kProgramName << ": --log: " << std::strerror(errno) << std::endl;
    }
  }

 private:
  int fd_;
  std::mutex mutex_;
};

// The verbs that write to the camera (apply --dry-run included: it is refused with the rest).
bool WritesToTheCamera(const std::string& command) {
  // Compares the full command name, group included, so "blemish start" matches but a bare "start"
  // would not.
  for (const char* verb : {"set", "write", "save", "reset", "apply", "blemish start",
                           "blemish clear", "push-to-white"}) {
    if (command == verb) return true;
  }
  return false;
}

// One board's slot in the results. Only that board's thread writes it, and it is read after the
// join.
struct BoardResult {
  std::string device;
  int status = kExitOk;
  std::string out;
  std::string err;
};

// One board's session from the check of the options to its log line.
int RunBoard(GlobalOptions options, const std::string& device, bool several,
             const std::string& command, const Action& action, std::ostream& out, std::ostream& err,
             Log& log) {
  // An empty name leaves the options as they came, which selects the default board. The options
  // are a by-value copy, so changes here do not reach other boards.
  if (!device.empty()) {
    options.device = device;
    options.device_given = true;
  }
  if (several) {
    // Each board's trace in a file of its own: the lines of several boards would interleave.
    const std::string trace = options.trace ? *options.trace : TracePathFromEnvironment();
    // An explicit trace option takes precedence over the environment. With trace.log and board
    // sim:2 the file becomes trace-sim-2.log; an empty path leaves tracing as it was.
    if (!trace.empty()) options.trace = BoardFile(trace, device);
  }
  Session session(options, out, err);
  if (several) session.SetOneOfSeveral();
  int status = kExitOk;
  try {
    session.CheckOptions();
    // Tested after the options are checked and before the action runs, so a refused write never
    // reaches the action. Verbs that do not write pass through even at address 0.
    if (session.bus_address() == 0 && WritesToTheCamera(command)) {
      throw UsageError(command +
                       ": address 00 is the general call, which every device on the bus takes; "
                       "brelin-ctl writes to one camera's address only");
    }
    status = action(session);
    // An operation that goes on after a failed transfer (as the panel's blemish start and
    // push-to-white do) has still failed for a script.
    if (status == kExitOk && session.messages_shown() > 0) status = kExitFailure;
  } catch (const UsageError& e) {
    session.Error(e.what());
    status = kExitUsage;
  } catch (const Interrupted& e) {
    session.Error(command + ": stopped by " + SignalName(e.signal()) +
                  " after the register access under way");
    session.log_entry().outcome = "interrupted";
    status = kExitSignalBase + e.signal();
  } catch (const TraceFailed& e) {
    session.Error(std::string(e.what()) +
                  (e.sent() ? "; stopped there" : "; nothing was sent to the camera"));
    // The exit status tells a script whether the camera may have been touched: failure once
    // something was sent, usage error when nothing was.
    session.log_entry().outcome = "trace-failed";
    status = e.sent() ? kExitFailure : kExitUsage;
  }
  // Skipped when the action already printed JSON, since a second document would make the output
  // unparsable as one. "message" holds the last message, or null if there were none, and
  // "messages" holds all of them.
  if (options.json && status != kExitOk && !session.printed_json()) {
    // Every failing command answers a script in JSON too, in one shape.
    nlohmann::ordered_json messages = nlohmann::ordered_json::array();
    for (const std::string& text : session.messages()) messages.push_back(text);
    session.PrintJson(
        {{"error",
          {{"command", command},
           {"exit-status", status},
           {"message", messages.empty() ? nlohmann::ordered_json(nullptr) : messages.back()},
           {"messages", messages}}}});
  }
  out.flush();
  log.Write(session, session.device(), command, status, err);
  return status;
}

// Each line of `text` led by `lead`; the program's own prefix of an error line stays first.
void Prefixed(std::ostream& to, const std::string& text, const std::string& lead) {
  // With lead "sim:2: ", a line "x" becomes "sim:2: x", while an error line keeps the program name
  // first and gets the lead after it. Empty text prints nothing, and a last line without a newline
  // gains one.
  std::istringstream lines(text);
  const std::string program = std::string(kProgramName) + ": ";
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(program)) {
      to << program << lead << line.substr(program.size()) << '\n';
    } else {
      to << lead << line << '\n';
    }
  }
}

}  // namespace

// Order is kept and "all" is expanded in place, so "sim all" gives sim first and then the USB
// buses. The result is empty if nothing was given or if "all" matched no bus.
std::vector<std::string> ExpandDevices(const std::vector<std::string>& given) {
  std::vector<std::string> devices;
  for (const std::string& device : given) {
    if (device != kAllDevices) {
      devices.push_back(device);
      continue;
    }
    for (int number : ListBuses(kSysfsI2cDev)) {
      if (SitsOnUsb(kSysfsI2cDev, number)) devices.push_back("/dev/" + BusName(number));
    }
  }
  return devices;
}

std::string BoardFileName(const std::string& device) {
  std::string name = device.starts_with("/dev/") ? device.substr(5) : device;
  for (char& c : name) {
    if (c == '/' || c == ':' || c == ' ') c = '-';
  }
  return name;
}

// The directory is kept and only the last extension is split off: out/a.tar.gz on sim:2 becomes
// out/a.tar-sim-2.gz.
std::string BoardFile(const std::string& file, const std::string& device) {
  const std::filesystem::path path(file);
  const std::string name =
      path.stem().string() + "-" + BoardFileName(device) + path.extension().string();
  return (path.parent_path() / name).string();
}

int RunOnBoards(const GlobalOptions& options, const std::string& command, const Action& action,
                std::ostream& out, std::ostream& err) {
  int log_fd = -1;
  if (!options.log.empty()) {
    log_fd = ::open(options.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (log_fd < 0) {
      err << kProgramName << ": --log " << options.log << ": " << std::strerror(errno) << std::endl;
      return kExitUsage;
    }
  }
  // Owns the descriptor from here on, so each return below closes it.
  Log log(log_fd);
  const std::vector<std::string> devices = ExpandDevices(options.devices);
  for (const std::string& device : devices) {
    // RunBoard reads an empty name as the default board, so an empty name given explicitly is
    // refused here.
    if (device.empty()) {
      err << kProgramName << ": --device: give a bus node (/dev/i2c-N), sim or auto" << std::endl;
      return kExitUsage;
    }
  }
  if (devices.size() <= 1) {
    // Without this test, "all" with no match would fall through to the default board, a board the
    // user did not name.
    if (devices.empty() && !options.devices.empty()) {
      err << kProgramName << ": -d all: no USB-I2C board found under " << kSysfsI2cDev << std::endl;
      return kExitFailure;
    }
    return RunBoard(options, devices.empty() ? std::string() : devices.front(), false, command,
                    action, out, err, log);
  }
  bool allowed = false;
  for (const char* verb : kSeveralBoardVerbs) allowed = allowed || command == verb;
  if (!allowed) {
    err << kProgramName << ": " << command
        << " runs on one board at a time; apply, verify, export, diff and get run on several"
        << std::endl;
    return kExitUsage;
  }

  // Sized before any thread starts and never resized, so each thread's element stays in place.
  std::vector<BoardResult> results(devices.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    results[i].device = devices[i];
    // The index is captured by value because the loop goes on changing it; the rest is captured by
    // reference and outlives the threads through the join below.
    threads.emplace_back([&, i] {
      std::ostringstream board_out, board_err;
      results[i].status =
          RunBoard(options, devices[i], true, command, action, board_out, board_err, log);
      results[i].out = board_out.str();
      results[i].err = board_err.str();
    });
  }
  for (std::thread& thread : threads) thread.join();

  int status = kExitOk;
  for (const BoardResult& result : results) {
    // The first failure in device order wins, not the first in time: statuses 0, 2, 1 give 2.
    if (status == kExitOk && result.status != kExitOk) status = result.status;
  }
  if (options.json) {
    nlohmann::ordered_json boards = nlohmann::ordered_json::array();
    for (const BoardResult& result : results) {
      // Exceptions are turned off, so text that is not JSON comes back as a discarded value
      // instead of throwing.
      nlohmann::ordered_json output = nlohmann::ordered_json::parse(result.out, nullptr, false);
      if (output.is_discarded()) output = result.out.empty() ? nullptr : result.out;
      nlohmann::ordered_json errors = nlohmann::ordered_json::array();
      std::istringstream lines(result.err);
      for (std::string line; std::getline(lines, line);) errors.push_back(line);
      boards.push_back({{"board", result.device},
                        {"exit-status", result.status},
                        {"output", output},
                        {"errors", errors}});
    }
    out << nlohmann::ordered_json({{"boards", boards}}).dump(2) << '\n';
  } else {
    for (const BoardResult& result : results) {
      Prefixed(out, result.out, result.device + ": ");
      Prefixed(err, result.err, result.device + ": ");
    }
    std::vector<std::vector<std::string>> table = {{"BOARD", "RESULT"}};
    for (const BoardResult& result : results) {
      table.push_back({result.device, result.status == kExitOk
                                          ? "ok"
                                          : "failed (exit " + std::to_string(result.status) + ")"});
    }
    // Quiet hides the table only when every board succeeded; a failure always shows which board it
    // was.
    if (!options.quiet || status != kExitOk) PrintTable(out, table);
  }
  return status;
}

}  // namespace brelin::ctl
