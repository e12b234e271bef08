// Reading the message file "VKOMESS.DAM".
//
// Layout, bytes counted from 1: for message n (1..1128) bytes 2n-1 and 2n
// hold its index entry V, a signed 16-bit integer, low byte first. V <= 1
// means the message does not exist; otherwise its text starts at byte V-1
// and runs up to the next carriage return (0Dh), possibly across 128-byte
// record boundaries. The first C0h byte splits a text into a first and a
// second part. A lookup gives the first part with one blank appended and the
// second part; a missing message gives two empty texts, without the blank.
//
// A file shorter than its index, or whose index points a text past its end
// (a file cut short), is refused when it is opened with run-time error 72 (a disk-media error),
// as a missing one is with 53: the program could say nothing with it.
//
// The file is read-only while a program runs: its size is taken once, at
// the open, and each text is read from it once (later lookups of it come
// from memory: a few KB for the texts a module shows). The cached reader keeps 256 index entries: slots 1-64 for the shared
// messages 1-64, 65-128 for the module's page B..B+63, 129-256 for messages
// 1001-1128 when asked for. The direct reader (index rebuild) reads the
// index entry from the file at every lookup.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/dos.h"

namespace vko {

inline constexpr const char* kMessageFileName = "VKOMESS.DAM";
inline constexpr int kMessageCount = 1128;

struct MessageParts {
  std::string first;  // with one trailing blank when the message exists
  std::string second;
};

class MessageFile {
 public:
  // Loads the index for page base `pageBase` (and 1001-1128 when `wantHigh`)
  // and keeps the file open as 128-byte records. Raises run-time errors of
  // the file (53 when it is missing, 72 when it is cut short).
  void Load(Dos& dos, int pageBase, bool wantHigh = false);
  // Direct variant: no cached index (the index is checked all the same).
  void OpenDirect(Dos& dos);
  void Close() {
    file_.reset();
    texts_.clear();
    bySlot_.fill(nullptr);
  }
  bool isOpen() const { return file_ != nullptr; }

  // The parts of message `number`; the reference holds until the next Load,
  // OpenDirect or Close.
  const MessageParts& Get(int number);

  // The cache slot of a message number for this page base, or 0 when the
  // number has none (outside 1..1128, or the slot falls outside 1..256).
  int SlotOf(int number) const;

 private:
  const MessageParts& TextAt(int entry);
  MessageParts ReadText(int entry);

  std::unique_ptr<RecordFile> file_;
  int64_t size_ = 0;  // of the file, taken at the open: nothing writes it while it is open
  std::array<int16_t, 257> slots_{};
  std::unordered_map<int, MessageParts> texts_;    // by index entry, as read
  std::array<const MessageParts*, 257> bySlot_{};  // the texts of slots asked for
  int pageBase_ = 0;
  bool direct_ = false;
};

}  // namespace vko
