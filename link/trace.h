// The bus trace: one line per adapter call, pause and message box, for either backend.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/adapter.h"
#include "link/hex_byte.h"
#include "link/message_sink.h"
#include "link/pause.h"

namespace brelin {

// One adapter call as the trace saw it. The address is the low byte the call was made with (for
// the data calls, that of the transaction's IICInit); bytes are those sent, or those received.
struct BusRecord {
  enum class Call { kInit, kSetAddress, kSendSub, kSend, kReceive, kClose, kLock };
  Call call = Call::kInit;
  std::uint8_t address = 0;
  int direction = 0;  // SendSub's: 0 before a write, 1 before a read
  std::vector<std::uint8_t> bytes;
  AdapterStatus status = 0;
  bool operator==(const BusRecord&) const = default;
};

// The trace line of a record:
//   init AA | setaddress AA | sendsub AA D TT RR -> S | send AA VV -> S | receive AA -> S VV |
//   close | lock -> S (a bus lock that could not be had; a lock that was had is not traced)
// with hex bytes and the status as a signed decimal number.
std::string TraceLine(const BusRecord& record);

// The record of an adapter call's trace line, for readers of a trace file another process wrote;
// nothing for any other line (pauses, messages) or for text TraceLine would not write.
std::optional<BusRecord> ParseTraceLine(const std::string& line);

// What the trace hands to a function instead of a file: every line, and with the lines of
// adapter calls their record, so that readers need not take the text apart again.
struct TraceEvent {
  std::string line;
  std::optional<BusRecord> bus;
};

// Appends flushed lines to a file. A trace that cannot be opened says so once on stderr and
// records nothing.
class BusTrace {
 public:
  using EventFunction = std::function<void(const TraceEvent& event)>;

  explicit BusTrace(const std::string& path);
  // Hands every event to a function instead of a file (tests keep them in memory).
  explicit BusTrace(EventFunction to);
  ~BusTrace();
  BusTrace(const BusTrace&) = delete;
  BusTrace& operator=(const BusTrace&) = delete;

  bool is_open() const { return file_ != nullptr || to_ != nullptr; }
  // A pause, a message box or any other line that is no adapter call.
  void Line(const std::string& line);
  void Bus(const BusRecord& record);

 private:
  void Write(const TraceEvent& event);

  std::FILE* file_ = nullptr;
  EventFunction to_;
};

// The trace appending to path, or null when path is empty or the file cannot be opened.
std::shared_ptr<BusTrace> OpenTrace(const std::string& path);

// The variable that names the trace file when no --trace option does.
inline constexpr char kTraceVariable[] = "BRELIN_I2C_TRACE";

// BRELIN_I2C_TRACE, empty when unset.
std::string TracePathFromEnvironment();

// OpenTrace(TracePathFromEnvironment()).
std::shared_ptr<BusTrace> OpenTraceFromEnvironment();

// Decorators that write to the trace and pass everything on unchanged.
std::unique_ptr<Adapter> TraceAdapter(std::unique_ptr<Adapter> inner,
                                      std::shared_ptr<BusTrace> trace);
PauseFunction TracePause(PauseFunction inner, std::shared_ptr<BusTrace> trace);
std::unique_ptr<MessageSink> TraceMessages(MessageSink& inner, std::shared_ptr<BusTrace> trace);

// "\n" in a box text is written as the two characters \ and n.
std::string EscapeTraceText(const std::string& text);

}  // namespace brelin
