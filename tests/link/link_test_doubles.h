// Test doubles of the link's three seams: an adapter, a pause and a message sink that all write
// into one event log, so a test sees bus calls, pauses and boxes in the order they happened.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "link/adapter.h"
#include "link/message_sink.h"
#include "link/pause.h"

namespace brelin::testing {

using EventLog = std::vector<std::string>;

inline std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(value));
  return text;
}

// Records every adapter call with all of its arguments. The handle of the transaction under way
// is written "h"; any other handle is written "#N", so a call on a stale or invented handle shows.
// Without an inner adapter the data calls return scripted statuses (0 once a script runs out) and
// Receive writes the scripted bytes, also when its status fails, as a real board may.
class RecordingAdapter : public Adapter {
 public:
  explicit RecordingAdapter(EventLog& log, Adapter* inner = nullptr) : log_(log), inner_(inner) {}

  std::deque<AdapterStatus> sendsub_statuses;
  std::deque<AdapterStatus> send_statuses;
  std::deque<AdapterStatus> receive_statuses;
  std::deque<std::uint8_t> receive_bytes;

  AdapterHandle IICInit(std::uint32_t address, std::uint32_t speed,
                        std::uint32_t timeout) override {
    open_ = inner_ ? inner_->IICInit(address, speed, timeout) : next_handle_++;
    is_open_ = true;
    log_.push_back("IICInit " + Hex(address) + " " + std::to_string(speed) + " " +
                   std::to_string(timeout));
    return open_;
  }
  void SetAddress(AdapterHandle handle, std::uint32_t address) override {
    log_.push_back("SetAddress " + Name(handle) + " " + Hex(address));
    if (inner_) inner_->SetAddress(handle, address);
  }
  AdapterStatus SendSub(AdapterHandle handle, int sub_count, int direction,
                        const std::uint8_t* buffer, int length, int flags) override {
    const std::string bytes = Bytes(buffer, length);
    const AdapterStatus status =
        inner_ ? inner_->SendSub(handle, sub_count, direction, buffer, length, flags)
               : Next(sendsub_statuses);
    log_.push_back("SendSub " + Name(handle) + " " + std::to_string(sub_count) + " " +
                   std::to_string(direction) + " " + bytes + " " + std::to_string(length) + " " +
                   std::to_string(flags) + " -> " + std::to_string(status));
    return status;
  }
  AdapterStatus Send(AdapterHandle handle, const std::uint8_t* buffer, int flags,
                     int length) override {
    const std::string bytes = Bytes(buffer, length);
    const AdapterStatus status =
        inner_ ? inner_->Send(handle, buffer, flags, length) : Next(send_statuses);
    log_.push_back("Send " + Name(handle) + " " + bytes + " " + std::to_string(flags) + " " +
                   std::to_string(length) + " -> " + std::to_string(status));
    return status;
  }
  AdapterStatus Receive(AdapterHandle handle, std::uint8_t* buffer, int flags,
                        int length) override {
    AdapterStatus status = 0;
    if (inner_) {
      status = inner_->Receive(handle, buffer, flags, length);
    } else {
      status = Next(receive_statuses);
      if (!receive_bytes.empty() && length >= 1) {
        buffer[0] = receive_bytes.front();
        receive_bytes.pop_front();
      }
    }
    log_.push_back("Receive " + Name(handle) + " " + std::to_string(flags) + " " +
                   std::to_string(length) + " -> " + std::to_string(status) + " " +
                   Bytes(buffer, length));
    return status;
  }
  void IICClose(AdapterHandle handle) override {
    log_.push_back("IICClose " + Name(handle));
    if (handle == open_) is_open_ = false;
    if (inner_) inner_->IICClose(handle);
  }
  std::string Describe() const override { return "recording adapter"; }

 private:
  std::string Name(AdapterHandle handle) const {
    return is_open_ && handle == open_ ? "h" : "#" + std::to_string(handle);
  }
  static std::string Bytes(const std::uint8_t* buffer, int length) {
    std::string text = "[";
    for (int i = 0; i < length; ++i) text += (i ? " " : "") + Hex(buffer[i]);
    return text + "]";
  }
  static AdapterStatus Next(std::deque<AdapterStatus>& script) {
    if (script.empty()) return 0;
    const AdapterStatus status = script.front();
    script.pop_front();
    return status;
  }

  EventLog& log_;
  Adapter* inner_;
  AdapterHandle next_handle_ = 0x100;
  AdapterHandle open_ = 0;
  bool is_open_ = false;
};

inline PauseFunction RecordingPause(EventLog& log) {
  return [&log](int milliseconds) { log.push_back("pause " + std::to_string(milliseconds)); };
}

// Records each box; confirmations take their answers from a script (OK once it runs out).
class RecordingSink : public MessageSink {
 public:
  explicit RecordingSink(EventLog& log) : log_(log) {}
  std::deque<bool> answers;

  void ShowWarning(const std::string& text) override { log_.push_back("message " + text); }
  bool Confirm(const std::string& text) override {
    const bool ok = answers.empty() ? true : answers.front();
    if (!answers.empty()) answers.pop_front();
    log_.push_back("confirm " + text + (ok ? " -> ok" : " -> cancel"));
    return ok;
  }

 private:
  EventLog& log_;
};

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
