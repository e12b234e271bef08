#include "platform/held_output.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/run_time_error.h"

namespace vko {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kSlots = 8;

// The live HeldOutputs; a signal handler walks this list.
HeldOutput* volatile g_held[kSlots] = {};

void OnStopSignal(int sig) {
  WriteAllHeldOutput();
  // The signal is blocked while its own handler runs, so the raised one takes effect on return and
  // ends the process by the default action.
  signal(sig, SIG_DFL);
  raise(sig);
}

// A stop signal nobody handles would end the process with bytes still held.
// Called with the stop signals blocked: a handler found in place is put back
// before any of them can arrive.
void InstallHandlers() {
  for (int sig : kStopSignals) {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    struct sigaction old {};
    if (sigaction(sig, &sa, &old) != 0) continue;
    if (old.sa_handler != SIG_DFL) sigaction(sig, &old, nullptr);
  }
}

// Blocks the stop signals for its lifetime.
class StopSignalsBlocked {
 public:
  StopSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kStopSignals) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  // Restores the earlier mask instead of unblocking, so signals the caller had blocked stay
  // blocked. A stop signal that arrived meanwhile is delivered now.
  ~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

HeldOutput::HeldOutput() : buffer_(new char[kCapacity]) {
  StopSignalsBlocked blocked;
  for (auto& slot : g_held) {
    if (slot == nullptr) {
      slot = this;
      break;
    }
  }
  InstallHandlers();
}

HeldOutput::~HeldOutput() {
  {
    // The slot is cleared before the buffer is freed, or a handler could read freed memory. Bytes
    // still held are dropped, so the owner flushes first.
    StopSignalsBlocked blocked;
    for (auto& slot : g_held) {
      if (slot == this) slot = nullptr;
    }
  }
  delete[] buffer_;
}

// No descriptor, or bytes that do not fit in what is left of the buffer.
bool HeldOutput::AppendSlowly(std::string_view bytes) {
  if (fd_ < 0) {
    errno = error_ != 0 ? error_ : EBADF;
    return false;
  }
  if (!Flush()) return false;
  if (bytes.size() > kCapacity) return WriteOut(bytes.data(), bytes.size());
  return Append(bytes);
}

bool HeldOutput::Flush() {
  if (used_ == 0) return true;
  StopSignalsBlocked blocked;
  const bool ok = fd_ >= 0 && WriteAll(fd_, buffer_, used_);
  used_ = 0;
  if (!ok) LetGo();
  return ok;
}

bool HeldOutput::WriteOut(const char* data, size_t size) {
  StopSignalsBlocked blocked;
  const bool ok = WriteAll(fd_, data, size);
  if (!ok) LetGo();
  return ok;
}

void HeldOutput::LetGo() {
  if (fd_ >= 0) error_ = errno;
  fd_ = -1;
}

void FlushAllHeldOutput() {
  for (HeldOutput* held : g_held) {
    if (held == nullptr || held->Flush()) continue;
    Raise(kDeviceIo, held->place_, held->label_ + ": " + std::strerror(errno));
  }
}

void WriteAllHeldOutput() {
  for (HeldOutput* held : g_held) {
    if (held == nullptr || held->fd_ < 0 || held->used_ == 0) continue;
    WriteAll(held->fd_, held->buffer_, held->used_);
    held->used_ = 0;
  }
}

}  // namespace vko
