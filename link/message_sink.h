// Where the camera link and the panel send the texts the user must read or answer.
#pragma once

#include <string>

namespace brelin {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A modal box with the warning icon and OK alone; returns when the user closed it.
  virtual void ShowWarning(const std::string& text) = 0;
  // The same box, with advice behind its details button (a desktop-menu launch has no terminal
  // for it). Sinks without such a button show the text alone.
  virtual void ShowWarningWithDetails(const std::string& text, const std::string& details) {
    (void)details;
    ShowWarning(text);
  }
  // A modal box with the information icon and OK alone: what an action the user asked for did,
  // with more behind the details button where `details` is not empty. Sinks without such a box
  // show it as a warning.
  virtual void ShowInformation(const std::string& text, const std::string& details) {
    if (details.empty()) {
      ShowWarning(text);
    } else {
      ShowWarningWithDetails(text, details);
    }
  }
  // A modal box with the warning icon, OK (the default) and Cancel; true for OK.
  virtual bool Confirm(const std::string& text) = 0;
};

}  // namespace brelin
