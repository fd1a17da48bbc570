// The bus trace file and the decorators that feed it.
#include "link/trace.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "link/forwarding_adapter.h"
#include "link/program_name.h"

namespace brelin {
namespace {

// Records adapter calls, pauses and message boxes as lines of text while the caller gets the same
// results as without a trace. A decorator wraps the real object and shares ownership of one
// BusTrace, so lines from different decorators appear in the order they were written. Adapter
// calls become a BusRecord, which TraceLine renders; Write then hands text and record to a
// function or appends the text to the file. ParseTraceLine goes the other way and checks itself
// against TraceLine, so the line format has to change in both.
std::string StatusText(AdapterStatus status) {
  return std::to_string(static_cast<std::int16_t>(status));
}

// Calls with a null buffer or no length are traced as well, so these cases give an empty list and
// the pointer is not read. The copy lets the record outlive the caller's buffer.
std::vector<std::uint8_t> Bytes(const std::uint8_t* buffer, int length) {
  if (buffer == nullptr || length <= 0) return {};
  return std::vector<std::uint8_t>(buffer, buffer + length);
}

// Every override calls the inner adapter first and writes afterwards, so the line can carry the
// status and the received bytes. trace_ is used without a test because TraceAdapter builds this
// object only with a trace.
class TracingAdapter : public ForwardingAdapter {
 public:
  TracingAdapter(std::unique_ptr<Adapter> inner, std::shared_ptr<BusTrace> trace)
      : ForwardingAdapter(std::move(inner)), trace_(std::move(trace)) {}

  AdapterHandle IICInit(std::uint32_t address, std::uint32_t speed,
                        std::uint32_t timeout) override {
    AdapterHandle handle = inner().IICInit(address, speed, timeout);
    // The data calls carry a handle but no address, so it is remembered here for their lines.
    address_ = static_cast<std::uint8_t>(address & 0xFF);
    trace_->Bus({.call = BusRecord::Call::kInit, .address = address_});
    return handle;
  }
  void SetAddress(AdapterHandle handle, std::uint32_t address) override {
    inner().SetAddress(handle, address);
    // address_ is deliberately not updated: after "init 50" and "setaddress 60" the data lines
    // still show 50, as BusRecord defines it.
    trace_->Bus({.call = BusRecord::Call::kSetAddress,
                 .address = static_cast<std::uint8_t>(address & 0xFF)});
  }
  AdapterStatus SendSub(AdapterHandle handle, int sub_count, int direction,
                        const std::uint8_t* buffer, int length, int flags) override {
    AdapterStatus status = inner().SendSub(handle, sub_count, direction, buffer, length, flags);
    // Designated initialisers must follow the order in which BusRecord declares its members;
    // reordering them there stops these calls from compiling.
    trace_->Bus({.call = BusRecord::Call::kSendSub,
                 .address = address_,
                 .direction = direction,
                 .bytes = Bytes(buffer, length),
                 .status = status});
    Detail(status);
    return status;
  }
  AdapterStatus Send(AdapterHandle handle, const std::uint8_t* buffer, int flags,
                     int length) override {
    AdapterStatus status = inner().Send(handle, buffer, flags, length);
    trace_->Bus({.call = BusRecord::Call::kSend,
                 .address = address_,
                 .bytes = Bytes(buffer, length),
                 .status = status});
    Detail(status);
    return status;
  }
  AdapterStatus Receive(AdapterHandle handle, std::uint8_t* buffer, int flags,
                        int length) override {
    AdapterStatus status = inner().Receive(handle, buffer, flags, length);
    // The buffer is copied after the inner call because that call fills it. After a failure the
    // byte shown is whatever the buffer holds, so only the status tells whether it was received.
    trace_->Bus({.call = BusRecord::Call::kReceive,
                 .address = address_,
                 .bytes = Bytes(buffer, length),
                 .status = status});
    Detail(status);
    return status;
  }
  void IICClose(AdapterHandle handle) override {
    inner().IICClose(handle);
    trace_->Bus({.call = BusRecord::Call::kClose});
  }
  // A lock that was had changes nothing on the bus; one that was not is why nothing follows.
  AdapterStatus LockBus() override {
    AdapterStatus status = inner().LockBus();
    if (status != 0) trace_->Bus({.call = BusRecord::Call::kLock, .status = status});
    return status;
  }

 private:
  // After a failed data call, what the kernel said, on a line of its own: "errno NAME from DRIVER".
  void Detail(AdapterStatus status) {
    if (status == 0) return;
    // Written after the line of the failed call, so the two read in order; an empty detail adds no
    // line.
    if (const std::string detail = inner().FailureDetail(); !detail.empty()) trace_->Line(detail);
  }

  std::shared_ptr<BusTrace> trace_;
  // Transactions never overlap, so the address of the open handle is the last one opened.
  std::uint8_t address_ = 0;
};

// Unlike the adapter decorator, this one also exists without a trace, which is why each method
// tests trace_. The inner sink is held by reference and must outlive this object.
class TracingSink : public MessageSink {
 public:
  TracingSink(MessageSink& inner, std::shared_ptr<BusTrace> trace)
      : inner_(inner), trace_(std::move(trace)) {}
  void ShowWarning(const std::string& text) override {
    // The line is written before the box is shown, so it is already in the trace while the box
    // waits for the user.
    if (trace_) trace_->Line("message " + EscapeTraceText(text));
    inner_.ShowWarning(text);
  }
  // The trace shows the box's text as any other box's; the advice is no part of the bus.
  void ShowWarningWithDetails(const std::string& text, const std::string& details) override {
    if (trace_) trace_->Line("message " + EscapeTraceText(text));
    inner_.ShowWarningWithDetails(text, details);
  }
  void ShowInformation(const std::string& text, const std::string& details) override {
    if (trace_) trace_->Line("message " + EscapeTraceText(text));
    inner_.ShowInformation(text, details);
  }
  bool Confirm(const std::string& text) override {
    // Here the box comes first, because the line ends with the answer.
    bool ok = inner_.Confirm(text);
    if (trace_) trace_->Line("confirm " + EscapeTraceText(text) + (ok ? " -> ok" : " -> cancel"));
    return ok;
  }

 private:
  MessageSink& inner_;
  std::shared_ptr<BusTrace> trace_;
};

}  // namespace

std::string TraceLine(const BusRecord& record) {
  // A record without bytes is written as 00, so a send traced without data reads back as one zero
  // byte.
  auto first = [&record] { return Hex2(record.bytes.empty() ? 0 : record.bytes[0]); };
  const std::string address = Hex2(record.address);
  switch (record.call) {
    case BusRecord::Call::kInit:
      return "init " + address;
    case BusRecord::Call::kSetAddress:
      return "setaddress " + address;
    case BusRecord::Call::kSendSub: {
      std::string line = "sendsub " + address + " " + std::to_string(record.direction);
      // At most two bytes are written, and fewer if the call had fewer. A line therefore has five
      // to seven words, the range ParseTraceLine accepts.
      for (std::size_t i = 0; i < record.bytes.size() && i < 2; ++i) {
        line += " " + Hex2(record.bytes[i]);
      }
      // StatusText narrows the status to a signed 16-bit number, so 65535 is written as -1.
      return line + " -> " + StatusText(record.status);
    }
    case BusRecord::Call::kSend:
      return "send " + address + " " + first() + " -> " + StatusText(record.status);
    case BusRecord::Call::kReceive:
      // The status stands before the byte here, the reverse of send; the parser reads words 3 and
      // 4 accordingly.
      return "receive " + address + " -> " + StatusText(record.status) + " " + first();
    case BusRecord::Call::kClose:
      return "close";
    case BusRecord::Call::kLock:
      return "lock -> " + StatusText(record.status);
  }
  return {};
}

// Splits the line into words, fills a record according to the first word and the word count, then
// renders the record again and compares. The helpers may therefore be more lenient than the
// format, since the comparison catches what they let through.
std::optional<BusRecord> ParseTraceLine(const std::string& line) {
  std::vector<std::string> words;
  // The <= lets an empty line produce one empty word, so words[0] below always exists. Doubled or
  // trailing blanks give empty words too.
  for (std::size_t start = 0; start <= line.size();) {
    const std::size_t end = std::min(line.find(' ', start), line.size());
    words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  auto byte = [](const std::string& word, std::uint8_t& out) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
    // The range test is needed because the number is read as an unsigned: "100" parses to 0x100
    // and would otherwise be cut to 0.
    if (error != std::errc() || end != word.data() + word.size() || value > 0xFF) return false;
    out = static_cast<std::uint8_t>(value);
    return true;
  };
  auto status = [](const std::string& word, AdapterStatus& out) {
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) return false;
    // "65535" gets past this point, but TraceLine renders it as -1, so the final comparison
    // refuses it.
    out = static_cast<AdapterStatus>(value);
    return true;
  };
  BusRecord record;
  const std::string& call = words[0];
  const std::size_t n = words.size();
  bool ok = false;
  if (call == "init" || call == "setaddress") {
    record.call = call == "init" ? BusRecord::Call::kInit : BusRecord::Call::kSetAddress;
    ok = n == 2 && byte(words[1], record.address);
  } else if (call == "sendsub" && n >= 5 && n <= 7 && words[n - 2] == "->") {
    record.call = BusRecord::Call::kSendSub;
    ok = byte(words[1], record.address) && status(words[n - 1], record.status) &&
         (words[2] == "0" || words[2] == "1");
    record.direction = words[2] == "1" ? 1 : 0;
    // The bytes lie between the direction and the arrow. In "sendsub 50 1 42 10 -> 0" n is 7, so
    // words 3 and 4 are read.
    for (std::size_t i = 3; ok && i < n - 2; ++i) {
      record.bytes.push_back(0);
      ok = byte(words[i], record.bytes.back());
    }
  } else if (call == "send" && n == 5 && words[3] == "->") {
    record.call = BusRecord::Call::kSend;
    record.bytes.push_back(0);
    ok = byte(words[1], record.address) && byte(words[2], record.bytes[0]) &&
         status(words[4], record.status);
  } else if (call == "receive" && n == 5 && words[2] == "->") {
    record.call = BusRecord::Call::kReceive;
    record.bytes.push_back(0);
    ok = byte(words[1], record.address) && status(words[3], record.status) &&
         byte(words[4], record.bytes[0]);
  } else if (call == "close") {
    record.call = BusRecord::Call::kClose;
    ok = n == 1;
  } else if (call == "lock" && n == 3 && words[1] == "->") {
    record.call = BusRecord::Call::kLock;
    ok = status(words[2], record.status);
  }
  // Only the text the trace itself writes: "0A", "+5" or a stray blank are no trace line.
  if (!ok || TraceLine(record) != line) return std::nullopt;
  return record;
}

BusTrace::BusTrace(const std::string& path) {
  // Append mode keeps what earlier runs wrote. If opening fails, file_ stays null and Write drops
  // every line.
  file_ = std::fopen(path.c_str(), "a");
  if (file_ == nullptr) {
    std::cerr << ProgramName() << ": cannot open the bus trace " << path << ": "
              << std::strerror(errno) << "; going on without a trace\n";
  }
}

BusTrace::BusTrace(EventFunction to) : to_(std::move(to)) {}

BusTrace::~BusTrace() {
  // file_ is null for a trace that feeds a function or failed to open, and fclose must not be
  // given null.
  if (file_ != nullptr) std::fclose(file_);
}

void BusTrace::Line(const std::string& line) { Write({.line = line}); }

void BusTrace::Bus(const BusRecord& record) { Write({.line = TraceLine(record), .bus = record}); }

void BusTrace::Write(const TraceEvent& event) {
  // A function takes the whole event, record included; the file gets just the text.
  if (to_) {
    to_(event);
    return;
  }
  if (file_ == nullptr) return;
  std::fputs(event.line.c_str(), file_);
  std::fputc('\n', file_);
  // Flushing after each line lets another process follow the file and keeps the lines already
  // written if this process crashes.
  std::fflush(file_);
}

std::shared_ptr<BusTrace> OpenTrace(const std::string& path) {
  if (path.empty()) return nullptr;
  auto trace = std::make_shared<BusTrace>(path);
  // Null is the sign for no trace that the decorators test. The constructor has already reported
  // the failure, so callers need not.
  if (!trace->is_open()) return nullptr;
  return trace;
}

std::string TracePathFromEnvironment() {
  const char* path = std::getenv(kTraceVariable);
  // A std::string must not be built from null, so unset becomes empty, and OpenTrace treats both
  // as no trace.
  return path == nullptr ? std::string() : std::string(path);
}

std::shared_ptr<BusTrace> OpenTraceFromEnvironment() {
  return OpenTrace(TracePathFromEnvironment());
}

std::unique_ptr<Adapter> TraceAdapter(std::unique_ptr<Adapter> inner,
                                      std::shared_ptr<BusTrace> trace) {
  // Without a trace the adapter itself is returned, so nothing is added to its calls.
  if (!trace) return inner;
  return std::make_unique<TracingAdapter>(std::move(inner), std::move(trace));
}

PauseFunction TracePause(PauseFunction inner, std::shared_ptr<BusTrace> trace) {
  if (!trace) return inner;
  // The lambda owns its share of the trace, which keeps the file open as long as the function
  // exists. The line is written before the wait starts.
  return [inner = std::move(inner), trace = std::move(trace)](int milliseconds) {
    trace->Line("pause " + std::to_string(milliseconds));
    inner(milliseconds);
  };
}

std::unique_ptr<MessageSink> TraceMessages(MessageSink& inner, std::shared_ptr<BusTrace> trace) {
  return std::make_unique<TracingSink>(inner, std::move(trace));
}

// A trace entry has to stay on one line: unescaped, the rest of a box text would start a new line
// and could be read as an adapter call, for example "close".
std::string EscapeTraceText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace brelin
