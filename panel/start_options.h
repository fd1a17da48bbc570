// The panel's command line, and what is checked before the application object exists.
#pragma once

#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>

namespace brelin {

// What the command line sets; an unset option leaves the environment variable in charge.
struct StartOptions {
  std::optional<std::string> device;  // --device NAME (link/device.h), over BRELIN_I2C_DEVICE
  std::optional<std::string> trace;   // --trace FILE, over BRELIN_I2C_TRACE
  std::optional<std::string> video;   // --video /dev/videoN, over BRELIN_VIDEO_DEVICE
  bool picture = false;               // --picture: open the picture window at start
  // --address AA: the camera's 8-bit bus address (odd: the even one below) in place of the
  // default, so that a known camera needs no search.
  std::optional<std::uint8_t> address;
};

// The outcome of reading the command line: either options to start with, or an exit code with
// the texts for standard output and standard error (--help and --version: 0; a wrong command
// line: 2 with the usage on standard error).
struct CommandLine {
  StartOptions options;
  std::optional<int> exit_code;
  std::string out;
  std::string err;
};

// arguments: the whole argv, program name first. Qt's own options (-style, -platform, ...) are
// accepted and left for QApplication.
CommandLine ParseCommandLine(const QStringList& arguments);

// The line to print when no window can be shown: QT_QPA_PLATFORM, -platform, DISPLAY and
// WAYLAND_DISPLAY all unset (ssh without X forwarding, cron). Nothing when one of them is set.
std::optional<std::string> MissingDisplay(const QStringList& arguments);

// Held while QApplication is constructed: when Qt cannot open its window system (a DISPLAY that
// does not answer) it ends the process with qFatal, which aborts and dumps core. The guard turns
// that into one line on standard error and exit status 1. Qt's messages meanwhile are kept and
// passed on once the application stands.
class PlatformGuard {
 public:
  PlatformGuard();
  ~PlatformGuard();
  PlatformGuard(const PlatformGuard&) = delete;
  PlatformGuard& operator=(const PlatformGuard&) = delete;

  // The application stands: pass the kept messages on and stop guarding.
  void Release();

 private:
  bool active_ = true;
};

// The advice that ends both no-display lines.
inline constexpr char kNoDisplayAdvice[] =
    "run it on the desktop or set DISPLAY (ssh -X), or use brelin-ctl on the command line";

}  // namespace brelin
