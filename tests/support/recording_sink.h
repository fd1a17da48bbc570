// The message boxes a test would have seen: recorded instead of shown, confirmations answered
// from a script.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "link/message_sink.h"

namespace brelin::testing {

class RecordingSink : public MessageSink {
 public:
  RecordingSink() = default;
  // Also writes each box into `log`, in order with whatever else the test logs there:
  // "message TEXT", "message TEXT | DETAILS", "information TEXT", "information TEXT | DETAILS",
  // "confirm TEXT -> ok" or "confirm TEXT -> cancel".
  explicit RecordingSink(std::vector<std::string>& log) : log_(&log) {}

  void ShowWarning(const std::string& text) override;
  void ShowWarningWithDetails(const std::string& text, const std::string& more) override;
  void ShowInformation(const std::string& text, const std::string& more) override;
  bool Confirm(const std::string& text) override;

  // The warnings' texts, in order.
  std::vector<std::string> messages;
  // The details of the warnings that had some, in order.
  std::vector<std::string> details;
  // The information boxes' texts, and their details (empty where none), in order.
  std::vector<std::string> information;
  std::vector<std::string> information_details;
  // The questions asked, in order.
  std::vector<std::string> confirmations;
  // The answers to the questions, in order: OK once they run out.
  std::deque<bool> answers;
  // Runs at every box, before it is answered (to look at the window while the box would show).
  std::function<void(const std::string& text)> on_message;

 private:
  std::vector<std::string>* log_ = nullptr;
};

}  // namespace brelin::testing
