// An adapter between the camera and the link that fails chosen data calls, as a board or a bus
// would: the camera never sees the call, and a failed receive leaves junk in the buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "link/adapter.h"
#include "link/forwarding_adapter.h"

namespace brelin::testing {

// What a failed receive leaves behind; no register of the tests ever holds it, so a rule that
// takes the byte of a failed read shows up.
inline constexpr std::uint8_t kJunkByte = 0xEE;

class FaultInjector : public ForwardingAdapter {
 public:
  explicit FaultInjector(std::unique_ptr<Adapter> inner) : ForwardingAdapter(std::move(inner)) {}

  // Counts data calls (SendSub, Send, Receive) from 0 again; call `index` fails with `status`,
  // and with `from_then_on` every later one too.
  void FailAt(long index, AdapterStatus status, bool from_then_on = false) {
    calls_ = 0;
    fail_at_ = index;
    status_ = status;
    from_then_on_ = from_then_on;
  }
  // Counts data calls from 0 again and lets every one through.
  void PassAll() {
    calls_ = 0;
    fail_at_.reset();
  }
  long data_calls() const { return calls_; }
  // Whether the chosen call was reached (a fault point past the end tests nothing).
  bool fired() const { return fail_at_ && calls_ > *fail_at_; }

  AdapterStatus SendSub(AdapterHandle handle, int sub_count, int direction,
                        const std::uint8_t* buffer, int length, int flags) override {
    if (Fails()) return status_;
    return inner().SendSub(handle, sub_count, direction, buffer, length, flags);
  }
  AdapterStatus Send(AdapterHandle handle, const std::uint8_t* buffer, int flags,
                     int length) override {
    if (Fails()) return status_;
    return inner().Send(handle, buffer, flags, length);
  }
  AdapterStatus Receive(AdapterHandle handle, std::uint8_t* buffer, int flags,
                        int length) override {
    if (Fails()) {
      if (buffer != nullptr && length > 0) buffer[0] = kJunkByte;
      return status_;
    }
    return inner().Receive(handle, buffer, flags, length);
  }

 private:
  bool Fails() {
    const long index = calls_++;
    return fail_at_ && (index == *fail_at_ || (from_then_on_ && index > *fail_at_));
  }

  long calls_ = 0;
  std::optional<long> fail_at_;
  AdapterStatus status_ = 0;
  bool from_then_on_ = false;
};

}  // namespace brelin::testing
