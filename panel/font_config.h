// The desktop's font configuration, read on a thread of its own while the program starts.
#pragma once

namespace brelin {

// Reading fontconfig's configuration files and caches takes milliseconds that the first text
// measure would otherwise wait for. An object of this class starts the reading on a thread before
// the application object is made, and waits for it when destroyed. Fontconfig may be called from
// any thread meanwhile: a caller that comes first merely reads the configuration itself.
class FontConfigReader {
 public:
  FontConfigReader();
  ~FontConfigReader();
  FontConfigReader(const FontConfigReader&) = delete;
  FontConfigReader& operator=(const FontConfigReader&) = delete;

  // Waits until a reading under way is done; returns at once when there is none. The dialog calls
  // it before its first text measure.
  static void Wait();
};

}  // namespace brelin
