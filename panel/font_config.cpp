// The desktop's font configuration, read on a thread of its own while the program starts.
#include "panel/font_config.h"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <thread>

namespace brelin {
namespace {

std::mutex& ReaderMutex() {
  static std::mutex mutex;
  return mutex;
}

// Never destroyed: a thread object still running at exit would end the program.
std::thread& Reader() {
  static auto* reader = new std::thread;
  return *reader;
}

}  // namespace

FontConfigReader::FontConfigReader() {
  const std::lock_guard lock(ReaderMutex());
  if (!Reader().joinable()) Reader() = std::thread([] { FcInit(); });
}

FontConfigReader::~FontConfigReader() { Wait(); }

void FontConfigReader::Wait() {
  const std::lock_guard lock(ReaderMutex());
  if (Reader().joinable()) Reader().join();
}

}  // namespace brelin
