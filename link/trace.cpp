// The bus trace file and the decorators that feed it.
#include "link/trace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace brelin {
namespace {

std::string Hex2(std::uint32_t value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(value & 0xFF));
  return text;
}

std::string StatusText(AdapterStatus status) {
  return std::to_string(static_cast<std::int16_t>(status));
}

class TracingAdapter : public Adapter {
 public:
  TracingAdapter(std::unique_ptr<Adapter> inner, std::shared_ptr<BusTrace> trace)
      : inner_(std::move(inner)), trace_(std::move(trace)) {}

  AdapterHandle IICInit(std::uint32_t address, std::uint32_t speed,
                        std::uint32_t timeout) override {
    AdapterHandle handle = inner_->IICInit(address, speed, timeout);
    address_ = address;
    trace_->Line("init " + Hex2(address));
    return handle;
  }
  void SetAddress(AdapterHandle handle, std::uint32_t address) override {
    inner_->SetAddress(handle, address);
    trace_->Line("setaddress " + Hex2(address));
  }
  AdapterStatus SendSub(AdapterHandle handle, int sub_count, int direction,
                        const std::uint8_t* buffer, int length, int flags) override {
    AdapterStatus status = inner_->SendSub(handle, sub_count, direction, buffer, length, flags);
    std::string line = "sendsub " + Hex2(address_) + " " + std::to_string(direction);
    for (int i = 0; i < length && i < 2; ++i) line += " " + Hex2(buffer[i]);
    trace_->Line(line + " -> " + StatusText(status));
    return status;
  }
  AdapterStatus Send(AdapterHandle handle, const std::uint8_t* buffer, int flags,
                     int length) override {
    AdapterStatus status = inner_->Send(handle, buffer, flags, length);
    trace_->Line("send " + Hex2(address_) + " " + Hex2(length > 0 ? buffer[0] : 0) + " -> " +
                 StatusText(status));
    return status;
  }
  AdapterStatus Receive(AdapterHandle handle, std::uint8_t* buffer, int flags,
                        int length) override {
    AdapterStatus status = inner_->Receive(handle, buffer, flags, length);
    trace_->Line("receive " + Hex2(address_) + " -> " + StatusText(status) + " " +
                 Hex2(length > 0 ? buffer[0] : 0));
    return status;
  }
  void IICClose(AdapterHandle handle) override {
    inner_->IICClose(handle);
    trace_->Line("close");
  }
  std::string Describe() const override { return inner_->Describe(); }

 private:
  std::unique_ptr<Adapter> inner_;
  std::shared_ptr<BusTrace> trace_;
  // Transactions never overlap, so the address of the open handle is the last one opened.
  std::uint32_t address_ = 0;
};

class TracingSink : public MessageSink {
 public:
  TracingSink(MessageSink& inner, std::shared_ptr<BusTrace> trace)
      : inner_(inner), trace_(std::move(trace)) {}
  void ShowWarning(const std::string& text) override {
    if (trace_) trace_->Line("message " + EscapeTraceText(text));
    inner_.ShowWarning(text);
  }
  bool Confirm(const std::string& text) override {
    bool ok = inner_.Confirm(text);
    if (trace_) trace_->Line("confirm " + EscapeTraceText(text) + (ok ? " -> ok" : " -> cancel"));
    return ok;
  }

 private:
  MessageSink& inner_;
  std::shared_ptr<BusTrace> trace_;
};

}  // namespace

BusTrace::BusTrace(const std::string& path) {
  file_ = std::fopen(path.c_str(), "a");
  if (file_ == nullptr) {
    std::cerr << "brelin-controller: cannot open the bus trace " << path << ": "
              << std::strerror(errno) << "; going on without a trace\n";
  }
}

BusTrace::BusTrace(LineFunction to) : to_(std::move(to)) {}

BusTrace::~BusTrace() {
  if (file_ != nullptr) std::fclose(file_);
}

void BusTrace::Line(const std::string& line) {
  if (to_) {
    to_(line);
    return;
  }
  if (file_ == nullptr) return;
  std::fputs(line.c_str(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

std::shared_ptr<BusTrace> OpenTraceFromEnvironment() {
  const char* path = std::getenv("BRELIN_I2C_TRACE");
  if (path == nullptr || *path == '\0') return nullptr;
  auto trace = std::make_shared<BusTrace>(path);
  if (!trace->is_open()) return nullptr;
  return trace;
}

std::unique_ptr<Adapter> TraceAdapter(std::unique_ptr<Adapter> inner,
                                      std::shared_ptr<BusTrace> trace) {
  if (!trace) return inner;
  return std::make_unique<TracingAdapter>(std::move(inner), std::move(trace));
}

PauseFunction TracePause(PauseFunction inner, std::shared_ptr<BusTrace> trace) {
  if (!trace) return inner;
  return [inner = std::move(inner), trace = std::move(trace)](int milliseconds) {
    trace->Line("pause " + std::to_string(milliseconds));
    inner(milliseconds);
  };
}

std::unique_ptr<MessageSink> TraceMessages(MessageSink& inner, std::shared_ptr<BusTrace> trace) {
  return std::make_unique<TracingSink>(inner, std::move(trace));
}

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
