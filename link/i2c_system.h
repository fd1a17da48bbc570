// The kernel calls of the i2c-dev backend behind one seam, and the bus lock taken through it.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>

#include "link/adapter.h"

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

// An adapter's bus lock: an flock on an open file of its board's node, held from the outermost
// Hold to the matching Release (a locked access may run inside another).
class NodeLock {
 public:
  explicit NodeLock(I2cSystem& system) : system_(system) {}
  ~NodeLock();
  NodeLock(const NodeLock&) = delete;
  NodeLock& operator=(const NodeLock&) = delete;

  // open_node opens the node and returns its descriptor, or a negative number where it cannot.
  // A node that cannot be opened cannot be locked either: Hold then answers 0 with nothing held,
  // and the transaction that follows meets the same failure and reports it with its own status.
  // A lock another program keeps past the wait is kStatusBusBusy, a failing flock the adapter's
  // status for its errno; then Release must not be called.
  AdapterStatus Hold(const std::function<int()>& open_node,
                     AdapterStatus (*status_of_errno)(int error));
  void Release();

 private:
  I2cSystem& system_;
  int fd_ = -1;  // the open file of the node that holds the lock
  int depth_ = 0;
};

}  // namespace brelin
