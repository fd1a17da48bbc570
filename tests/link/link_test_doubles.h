// Test doubles of the link's three seams: an adapter, a pause and a message sink
// (RecordingSink(log), tests/support) that all write into one event log, so a test sees bus
// calls, pauses and boxes in the order they happened.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "link/adapter.h"
#include "link/forwarding_adapter.h"
#include "link/message_sink.h"
#include "link/pause.h"
#include "tests/support/recording_sink.h"

namespace brelin::testing {

using EventLog = std::vector<std::string>;

inline std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(value));
  return text;
}

// A board with nothing behind it: the data calls return scripted statuses (0 once a script runs
// out) and Receive writes the scripted bytes, also when its status fails, as a real board may.
class ScriptedAdapter : public Adapter {
 public:
  std::deque<AdapterStatus> sendsub_statuses;
  std::deque<AdapterStatus> send_statuses;
  std::deque<AdapterStatus> receive_statuses;
  std::deque<std::uint8_t> receive_bytes;
  std::deque<AdapterStatus> lock_statuses;
  // What Advice() says.
  std::string advice;

  AdapterHandle IICInit(std::uint32_t, std::uint32_t, std::uint32_t) override {
    return next_handle_++;
  }
  void SetAddress(AdapterHandle, std::uint32_t) override {}
  AdapterStatus SendSub(AdapterHandle, int, int, const std::uint8_t*, int, int) override {
    return Next(sendsub_statuses);
  }
  AdapterStatus Send(AdapterHandle, const std::uint8_t*, int, int) override {
    return Next(send_statuses);
  }
  AdapterStatus Receive(AdapterHandle, std::uint8_t* buffer, int, int length) override {
    if (!receive_bytes.empty() && length >= 1) {
      buffer[0] = receive_bytes.front();
      receive_bytes.pop_front();
    }
    return Next(receive_statuses);
  }
  void IICClose(AdapterHandle) override {}
  AdapterStatus LockBus() override { return Next(lock_statuses); }
  std::string Describe() const override { return "scripted board"; }
  std::string Advice() const override { return advice; }

 private:
  static AdapterStatus Next(std::deque<AdapterStatus>& script) {
    if (script.empty()) return 0;
    const AdapterStatus status = script.front();
    script.pop_front();
    return status;
  }

  AdapterHandle next_handle_ = 0x100;
};

// Records every adapter call with all of its arguments on its way to the inner adapter. The
// handle of the transaction under way is written "h"; any other handle is written "#N", so a
// call on a stale or invented handle shows. The bus lock is recorded only with log_locks.
class RecordingAdapter : public ForwardingAdapter {
 public:
  RecordingAdapter(EventLog& log, Adapter& inner) : ForwardingAdapter(inner), log_(log) {}

  bool log_locks = false;

  AdapterHandle IICInit(std::uint32_t address, std::uint32_t speed,
                        std::uint32_t timeout) override {
    open_ = inner().IICInit(address, speed, timeout);
    is_open_ = true;
    log_.push_back("IICInit " + Hex(address) + " " + std::to_string(speed) + " " +
                   std::to_string(timeout));
    return open_;
  }
  void SetAddress(AdapterHandle handle, std::uint32_t address) override {
    log_.push_back("SetAddress " + Name(handle) + " " + Hex(address));
    inner().SetAddress(handle, address);
  }
  AdapterStatus SendSub(AdapterHandle handle, int sub_count, int direction,
                        const std::uint8_t* buffer, int length, int flags) override {
    const std::string bytes = Bytes(buffer, length);
    const AdapterStatus status =
        inner().SendSub(handle, sub_count, direction, buffer, length, flags);
    log_.push_back("SendSub " + Name(handle) + " " + std::to_string(sub_count) + " " +
                   std::to_string(direction) + " " + bytes + " " + std::to_string(length) + " " +
                   std::to_string(flags) + " -> " + std::to_string(status));
    return status;
  }
  AdapterStatus Send(AdapterHandle handle, const std::uint8_t* buffer, int flags,
                     int length) override {
    const std::string bytes = Bytes(buffer, length);
    const AdapterStatus status = inner().Send(handle, buffer, flags, length);
    log_.push_back("Send " + Name(handle) + " " + bytes + " " + std::to_string(flags) + " " +
                   std::to_string(length) + " -> " + std::to_string(status));
    return status;
  }
  AdapterStatus Receive(AdapterHandle handle, std::uint8_t* buffer, int flags,
                        int length) override {
    const AdapterStatus status = inner().Receive(handle, buffer, flags, length);
    log_.push_back("Receive " + Name(handle) + " " + std::to_string(flags) + " " +
                   std::to_string(length) + " -> " + std::to_string(status) + " " +
                   Bytes(buffer, length));
    return status;
  }
  void IICClose(AdapterHandle handle) override {
    log_.push_back("IICClose " + Name(handle));
    if (handle == open_) is_open_ = false;
    inner().IICClose(handle);
  }
  AdapterStatus LockBus() override {
    const AdapterStatus status = inner().LockBus();
    if (log_locks) log_.push_back("LockBus -> " + std::to_string(status));
    return status;
  }
  void UnlockBus() override {
    if (log_locks) log_.push_back("UnlockBus");
    inner().UnlockBus();
  }

 private:
  std::string Name(AdapterHandle handle) const {
    return is_open_ && handle == open_ ? "h" : "#" + std::to_string(handle);
  }
  static std::string Bytes(const std::uint8_t* buffer, int length) {
    std::string text = "[";
    for (int i = 0; i < length; ++i) text += (i ? " " : "") + Hex(buffer[i]);
    return text + "]";
  }

  EventLog& log_;
  AdapterHandle open_ = 0;
  bool is_open_ = false;
};

inline PauseFunction RecordingPause(EventLog& log) {
  return [&log](int milliseconds) { log.push_back("pause " + std::to_string(milliseconds)); };
}

// The lines of a log that start with any of the prefixes, in order.
inline EventLog Only(const EventLog& log, const std::vector<std::string>& prefixes) {
  EventLog kept;
  for (const std::string& line : log) {
    for (const std::string& prefix : prefixes) {
      if (line.rfind(prefix, 0) == 0) {
        kept.push_back(line);
        break;
      }
    }
  }
  return kept;
}

}  // namespace brelin::testing
