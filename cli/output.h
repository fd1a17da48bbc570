// The process's standard descriptors and signals: output whose write errors are not lost, fds 0 to
// 2 that no file takes over, and SIGINT/SIGTERM that stop after the register access under way.
#pragma once

#include <streambuf>
#include <string>

namespace brelin::ctl {

// Where fd 0, 1 or 2 is closed, puts /dev/null there, opened the wrong way round (reading for 1
// and 2, writing for 0), so that no file opened later (the trace, a profile) takes its number and
// every use of it still fails as on a closed descriptor (EBADF). Call first thing in main.
void ReserveStandardDescriptors();

// A buffer over a file descriptor that remembers the first failed write (errno), as cat reports a
// full disk or a closed standard output.
class FdOutput : public std::streambuf {
 public:
  explicit FdOutput(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  ~FdOutput() override { sync(); }
  FdOutput(const FdOutput&) = delete;
  FdOutput& operator=(const FdOutput&) = delete;

  // 0 while every write succeeded, else the errno of the first that failed.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;

 private:
  bool Drain();

  int fd_;
  int error_ = 0;
  char buffer_[4096];
};

// SIGINT and SIGTERM set a flag instead of ending the process: the program stops at its next
// register access and says what was done. A second signal ends it at once.
void InstallStopSignals();
// The signal that asked the program to stop, or 0.
int StopSignal();
// "SIGINT", "SIGTERM".
std::string SignalName(int signal);

}  // namespace brelin::ctl
