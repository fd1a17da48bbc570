// The kernel calls of the i2c-dev backend behind one seam, and the bus lock taken through it.
#pragma once

#include <sys/stat.h>

#include <string>

namespace brelin {

// The system calls the i2c-dev backend makes, so that tests can stand in for the kernel. Each call
// returns what the real call returns on success and -errno on failure (errno itself is left alone).
class I2cSystem {
 public:
  virtual ~I2cSystem() = default;

  virtual int Open(const char* path, int flags) = 0;
  virtual int Close(int fd) = 0;
  virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;
  virtual int Stat(const char* path, struct stat* info) = 0;
  virtual int Fstat(int fd, struct stat* info) = 0;
  virtual int Flock(int fd, int operation) = 0;
  // Blocks for at least the given milliseconds (the bus lock's wait between its tries).
  virtual void Sleep(int milliseconds) = 0;
  // One line of advice for the person running the panel (no trailing newline).
  virtual void Hint(const std::string& line) = 0;
};

// The real calls; hints go to stderr.
I2cSystem& DefaultI2cSystem();

// How long a transaction waits for a bus that another program holds, and how often it looks.
inline constexpr int kBusLockWaitMs = 1000;
inline constexpr int kBusLockPollMs = 10;

// Takes flock(LOCK_EX) on fd, trying again every kBusLockPollMs while another open file of the
// same node holds it, for wait_ms at most. The lock is advisory: only programs that lock the bus
// node too wait for each other. Returns 0 with the lock held, -EWOULDBLOCK when it was still
// held by another when the wait ran out, or the -errno of a failing flock.
int LockExclusive(I2cSystem& system, int fd, int wait_ms = kBusLockWaitMs);

}  // namespace brelin
