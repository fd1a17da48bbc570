// One run of brelin-ctl: its global options, the camera link it opens on first use, its output.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "link/adapter.h"
#include "link/bus_address.h"
#include "link/camera_link.h"
#include "link/message_sink.h"
#include "link/register_map.h"
#include "link/trace.h"

namespace brelin::ctl {

inline constexpr char kProgramName[] = "brelin-ctl";
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the bus or the camera failed
inline constexpr int kExitUsage = 2;    // the command line was wrong; nothing was sent

inline constexpr int kExitSignalBase = 128;  // 130 after SIGINT, 143 after SIGTERM

// A mistake on the command line, found before anything was sent to the camera.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// SIGINT or SIGTERM arrived: thrown at the start of the next register access, so that the one
// under way is complete.
class Interrupted : public std::runtime_error {
 public:
  explicit Interrupted(int signal) : std::runtime_error("interrupted"), signal_(signal) {}
  int signal() const { return signal_; }

 private:
  int signal_;
};

// The trace could not be written: thrown before the next adapter call, so that no byte goes to
// the camera that the trace does not show. `sent` tells whether anything had been sent before.
class TraceFailed : public std::runtime_error {
 public:
  TraceFailed(const std::string& what, bool sent) : std::runtime_error(what), sent_(sent) {}
  bool sent() const { return sent_; }

 private:
  bool sent_;
};

struct GlobalOptions {
  std::string device;  // PATH, sim, sim:N or auto; unset: BRELIN_I2C_DEVICE, else auto
  bool device_given = false;
  std::vector<std::string> devices;  // every -d given (several boards: one session each)
  std::string log;                   // --log FILE: one JSON line per command and camera
  std::string address = DefaultBusAddressText();
  std::optional<std::string> trace;  // unset: BRELIN_I2C_TRACE; empty: no trace
  bool json = false;
  bool quiet = false;
};

// Rows of text as aligned columns, the first row being the heading.
void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows);

// "7a", "7A", "0x7a": one byte in hex; nothing else.
std::optional<std::uint8_t> ParseHexByte(const std::string& text);

// What one command did on one camera, for --log.
struct LogEntry {
  std::string command;
  std::optional<std::string> profile;         // the profile's path
  std::optional<std::string> profile_sha256;  // of the bytes read
  std::optional<std::string> camera_type;
  std::optional<std::string> software_version;
  std::string outcome;                  // "ok", "applied", "mismatch", "differ", ...
  std::vector<std::uint8_t> registers;  // the registers written, in order
};

class Session {
 public:
  Session(GlobalOptions options, std::ostream& out, std::ostream& err);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Checks the global options and opens the trace (throws UsageError: an unknown address, a
  // trace that cannot be opened). Sends nothing.
  void CheckOptions();
  // The device this session talks to, as given ("sim:2", "/dev/i2c-7", "auto").
  std::string device() const;

  // The link to the camera, opened at the first use: the adapter the options name, the trace
  // and the protocol's pauses. Commands call it only after their own arguments are checked.
  CameraLink& link();
  RegisterSlots& slots();
  Adapter& adapter();
  std::uint8_t bus_address() const { return bus_address_; }
  // What the adapter says it is, once the link was opened.
  std::optional<std::string> bus_description() const;

  bool json() const { return options_.json; }
  bool quiet() const { return options_.quiet; }
  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }
  // "brelin-ctl: TEXT" on standard error.
  void Error(const std::string& text);
  void PrintJson(const nlohmann::ordered_json& value);

  // How many of the link's messages (bus errors) this run has shown.
  int messages_shown() const { return messages_shown_; }
  // Every message of the run on standard error, in order (for --json's error object).
  const std::vector<std::string>& messages() const { return messages_; }
  // Whether the command printed its JSON.
  bool printed_json() const { return printed_json_; }

  // What the command did, for --log.
  LogEntry& log_entry() { return log_entry_; }
  // Several boards in one run: no questions, no progress lines.
  void SetOneOfSeveral() { one_of_several_ = true; }
  bool one_of_several() const { return one_of_several_; }

  // A question can be asked when both standard input and standard error are a terminal.
  bool CanAsk() const;

  // While one lives, long pauses show how far the operation has come (on a terminal only).
  class Progress {
   public:
    Progress(Session& session, std::string label, int total_ms);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

   private:
    Session& session_;
  };

 private:
  void Open();
  // --device when it was given.
  std::optional<std::string> DeviceOption() const;
  void Pause(int milliseconds);
  void DrawProgress();

  GlobalOptions options_;
  std::ostream& out_;
  std::ostream& err_;
  std::uint8_t bus_address_ = kDefaultBusAddress;

  std::shared_ptr<BusTrace> trace_;
  std::unique_ptr<Adapter> adapter_;
  std::unique_ptr<MessageSink> stderr_sink_;
  std::unique_ptr<MessageSink> sink_;
  RegisterCache cache_;
  std::unique_ptr<CameraLink> link_;
  std::unique_ptr<RegisterSlots> slots_;
  bool sleep_ = true;
  int messages_shown_ = 0;
  std::vector<std::string> messages_;
  bool printed_json_ = false;
  int trace_fd_ = -1;
  std::shared_ptr<int> trace_error_ = std::make_shared<int>(0);
  LogEntry log_entry_;
  bool one_of_several_ = false;

  bool show_progress_ = false;
  std::optional<std::string> progress_label_;
  int progress_total_ms_ = 0;
  int progress_done_ms_ = 0;
};

}  // namespace brelin::ctl
