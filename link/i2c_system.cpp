// The real kernel calls of the i2c-dev backend, and the bus lock's wait.
#include "link/i2c_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "link/pause.h"

namespace brelin {
namespace {

class RealI2cSystem : public I2cSystem {
 public:
  int Open(const char* path, int flags) override {
    int fd = ::open(path, flags);
    return fd < 0 ? -errno : fd;
  }
  int Close(int fd) override { return ::close(fd) < 0 ? -errno : 0; }
  int Ioctl(int fd, unsigned long request, void* arg) override {
    int result = ::ioctl(fd, request, arg);
    return result < 0 ? -errno : result;
  }
  int Stat(const char* path, struct stat* info) override {
    return ::stat(path, info) < 0 ? -errno : 0;
  }
  int Fstat(int fd, struct stat* info) override { return ::fstat(fd, info) < 0 ? -errno : 0; }
  int Flock(int fd, int operation) override { return ::flock(fd, operation) < 0 ? -errno : 0; }
  void Sleep(int milliseconds) override { SleepAtLeast(milliseconds); }
  void Hint(const std::string& line) override { std::cerr << line << std::endl; }
};

}  // namespace

I2cSystem& DefaultI2cSystem() {
  static RealI2cSystem system;
  return system;
}

int LockExclusive(I2cSystem& system, int fd, int wait_ms) {
  // Polled rather than a blocking flock, which has no timeout of its own.
  for (int waited = 0;; waited += kBusLockPollMs) {
    const int result = system.Flock(fd, LOCK_EX | LOCK_NB);
    if (result == 0) return 0;
    if (result != -EWOULDBLOCK && result != -EINTR) return result;
    if (waited >= wait_ms) return -EWOULDBLOCK;
    system.Sleep(kBusLockPollMs);
  }
}

NodeLock::~NodeLock() {
  if (fd_ >= 0) system_.Close(fd_);
}

AdapterStatus NodeLock::Hold(const std::function<int()>& open_node,
                             AdapterStatus (*status_of_errno)(int error)) {
  if (depth_++ > 0) return 0;
  const int fd = open_node();
  if (fd < 0) return 0;
  if (int result = LockExclusive(system_, fd); result < 0) {
    system_.Close(fd);
    --depth_;
    return result == -EWOULDBLOCK ? kStatusBusBusy : status_of_errno(-result);
  }
  fd_ = fd;
  return 0;
}

void NodeLock::Release() {
  if (depth_ == 0 || --depth_ > 0) return;
  if (fd_ < 0) return;
  // Closing the last descriptor of the open file would release it too; saying so is clearer.
  system_.Flock(fd_, LOCK_UN);
  system_.Close(fd_);
  fd_ = -1;
}

}  // namespace brelin
