// Where the camera link and the panel send the texts the user must read or answer.
#pragma once

#include <string>

namespace brelin {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A modal box with the warning icon and OK alone; returns when the user closed it.
  virtual void ShowWarning(const std::string& text) = 0;
  // A modal box with the warning icon, OK (the default) and Cancel; true for OK.
  virtual bool Confirm(const std::string& text) = 0;
};

}  // namespace brelin
