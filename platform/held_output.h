// Output this process holds in memory on its way to a file, and the one
// place that gets it there on a way out that runs no destructors.
//
// A HeldOutput collects bytes for one file descriptor in a buffer of fixed
// size and writes them with write(2) when the buffer is full and when its
// owner flushes. Every HeldOutput alive is listed; WriteAllHeldOutput()
// writes what each holds, touching nothing but the buffers and write(2), so
// that signal handlers may call it: the stop signals (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT) are given a handler that calls it and then ends the
// process as the signal would, where no other handler is installed; the
// terminal's own handlers call it as well. Up to eight are listed at a time.
//
// Invariant: bytes [0, used) of the buffer are written to no file yet. A
// flush runs with the stop signals blocked, so that a handler never writes
// bytes a flush has already written.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace vko {

class HeldOutput {
 public:
  static constexpr size_t kCapacity = 64 * 1024;

  HeldOutput();
  ~HeldOutput();
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;

  // The descriptor written to; -1 holds nothing back (Append fails).
  // `label` ("printer file NAME") and `place` name it when a write fails in
  // FlushAllHeldOutput.
  void Attach(int fd, std::string label, int place) {
    fd_ = fd;
    error_ = 0;
    label_ = std::move(label);
    place_ = place;
  }
  int fd() const { return fd_; }

  // Adds bytes, writing the buffer first when they do not fit. False when a
  // write failed (errno says why): the descriptor is then let go, and every
  // later Append fails the same way until the next Attach, so that nothing
  // is written behind the bytes that were lost.
  // Inline for the common case, a short piece that fits: printing a line
  // costs a copy, not a call.
  bool Append(std::string_view bytes) {
    char* const room = Room(bytes.size());
    if (room == nullptr) return AppendSlowly(bytes);
    std::memcpy(room, bytes.data(), bytes.size());
    Commit(bytes.size());
    return true;
  }
  // The free part of the buffer when `size` bytes fit in it, else null (and
  // null with no descriptor). What is put there is held once Commit counts
  // it: for a writer that makes its bytes in place.
  char* Room(size_t size) {
    return fd_ >= 0 && size <= kCapacity - used_ ? buffer_ + used_ : nullptr;
  }
  void Commit(size_t size) {
    // The bytes are in place before the count that lets a handler see them.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    used_ = used_ + size;
  }
  // Writes what is held. False when a write failed; what is held is
  // dropped and the descriptor let go, as for Append.
  bool Flush();
  size_t held() const { return used_; }

 private:
  bool AppendSlowly(std::string_view bytes);
  bool WriteOut(const char* data, size_t size);
  // After a failed write: keeps its errno and writes nothing more.
  void LetGo();

  int fd_ = -1;
  int error_ = 0;  // errno of the write that failed, until the next Attach
  std::string label_;
  int place_ = 0;
  char* buffer_;
  volatile size_t used_ = 0;

  friend void WriteAllHeldOutput();
  friend void FlushAllHeldOutput();
};

// Writes the bytes every HeldOutput holds, before this process is replaced
// by the next program. Raises run-time error 57 at the place of the first
// one whose write failed.
void FlushAllHeldOutput();

// The same on a way out by a signal: errors are ignored. Async-signal-safe.
void WriteAllHeldOutput();

}  // namespace vko
