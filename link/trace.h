// The bus trace: one line per adapter call, pause and message box, for either backend.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "link/adapter.h"
#include "link/message_sink.h"
#include "link/pause.h"

namespace brelin {

// Appends flushed lines to a file. A trace that cannot be opened says so once on stderr and
// records nothing.
class BusTrace {
 public:
  using LineFunction = std::function<void(const std::string& line)>;

  explicit BusTrace(const std::string& path);
  // Hands every line to a function instead of a file (tests keep the lines in memory).
  explicit BusTrace(LineFunction to);
  ~BusTrace();
  BusTrace(const BusTrace&) = delete;
  BusTrace& operator=(const BusTrace&) = delete;

  bool is_open() const { return file_ != nullptr || to_ != nullptr; }
  void Line(const std::string& line);

 private:
  std::FILE* file_ = nullptr;
  LineFunction to_;
};

// The trace named by BRELIN_I2C_TRACE, or null when it is unset or empty.
std::shared_ptr<BusTrace> OpenTraceFromEnvironment();

// Decorators that write to the trace and pass everything on unchanged.
std::unique_ptr<Adapter> TraceAdapter(std::unique_ptr<Adapter> inner,
                                      std::shared_ptr<BusTrace> trace);
PauseFunction TracePause(PauseFunction inner, std::shared_ptr<BusTrace> trace);
std::unique_ptr<MessageSink> TraceMessages(MessageSink& inner, std::shared_ptr<BusTrace> trace);

// "\n" in a box text is written as the two characters \ and n.
std::string EscapeTraceText(const std::string& text);

}  // namespace brelin
