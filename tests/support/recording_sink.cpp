/*
 * Keeps each box in the sink's lists and, given a log, as one line there; on_message then sees the
 * box already recorded.
 */
#include "tests/support/recording_sink.h"

namespace brelin::testing {

void RecordingSink::ShowWarning(const std::string& text) {
  messages.push_back(text);
  if (log_ != nullptr) log_->push_back("message " + text);
  if (on_message) on_message(text);
}

void RecordingSink::ShowWarningWithDetails(const std::string& text, const std::string& more) {
  messages.push_back(text);
  details.push_back(more);
  if (log_ != nullptr) log_->push_back("message " + text + " | " + more);
  if (on_message) on_message(text);
}

void RecordingSink::ShowInformation(const std::string& text, const std::string& more) {
  information.push_back(text);
  information_details.push_back(more);
  if (log_ != nullptr) log_->push_back("information " + text + (more.empty() ? "" : " | " + more));
  if (on_message) on_message(text);
}

bool RecordingSink::Confirm(const std::string& text) {
  confirmations.push_back(text);
  if (on_message) on_message(text);
  // Taken after the hook, which can thus still queue the answer to this very question. The log
  // line needs the answer, so anything the hook logs stands before it, unlike with the other
  // boxes.
  const bool ok = answers.empty() || answers.front();
  if (!answers.empty()) answers.pop_front();
  if (log_ != nullptr) log_->push_back("confirm " + text + (ok ? " -> ok" : " -> cancel"));
  return ok;
}

}  // namespace brelin::testing
