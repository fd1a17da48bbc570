// Standard descriptors kept in their places, output errors kept, and the stop signals.
#include "cli/output.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace brelin::ctl {
namespace {

std::atomic<int> g_stop_signal{0};

void OnStopSignal(int signal) {
  if (g_stop_signal.exchange(signal) != 0) {
    // Asked twice: the default action now, as if no handler were there.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
  }
}

}  // namespace

void ReserveStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one.
    const int placeholder = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY));
    if (placeholder >= 0 && placeholder != fd) {
      ::dup2(placeholder, fd);
      ::close(placeholder);
    }
  }
}

bool FdOutput::Drain() {
  const char* at = pbase();
  const char* end = pptr();
  while (at < end) {
    const ssize_t wrote = ::write(fd_, at, static_cast<std::size_t>(end - at));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (error_ == 0) error_ = wrote < 0 ? errno : EIO;
      break;
    }
    at += wrote;
  }
  // What could not be written is dropped, as stdio drops it: the error stays.
  setp(buffer_, buffer_ + sizeof buffer_);
  return error_ == 0;
}

FdOutput::int_type FdOutput::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int FdOutput::sync() { return Drain() ? 0 : -1; }

std::streamsize FdOutput::xsputn(const char* text, std::streamsize count) {
  std::streamsize done = 0;
  while (done < count) {
    if (pptr() == epptr() && !Drain()) return done;
    const std::streamsize room = epptr() - pptr();
    const std::streamsize part = std::min(room, count - done);
    traits_type::copy(pptr(), text + done, static_cast<std::size_t>(part));
    pbump(static_cast<int>(part));
    done += part;
  }
  return done;
}

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Restarted: a pause or a write under way finishes, and the flag is looked at after it.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() { return g_stop_signal.load(); }

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "signal " + std::to_string(signal);
  }
}

}  // namespace brelin::ctl
