#include "platform/message_file.h"

#include <algorithm>

#include "platform/error_places.h"
#include "platform/record_cache.h"
#include "platform/run_time_error.h"

namespace vko {
namespace {

constexpr char kEndOfText = '\x0D';
constexpr char kSeparator = static_cast<char>(0xC0);
constexpr int kTextRecord = 128;
constexpr size_t kTextCacheBytes = 64 * 1024;

// The signed 16-bit entry at `offset`, low byte first.
int16_t GetInt16(const std::string& bytes, size_t offset) {
  const auto byte = [&](size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[offset + i]));
  };
  return static_cast<int16_t>(byte(0) | (byte(1) << 8));
}

int16_t EntryFromBytes(const std::string& two) { return GetInt16(two, 0); }

// Refuses a file that is shorter than its index or whose index points a text
// past the end of the file; returns the index (2 bytes a message), read
// from the file of the texts (whose first page holds it).
std::string CheckIndex(RecordFile& texts) {
  constexpr size_t kIndexBytes = 2 * kMessageCount;
  const int64_t size = texts.Size();
  if (size < static_cast<int64_t>(kIndexBytes)) {
    Raise(kDeviceError, place::kMessageFile,
          "message file damaged: " + std::to_string(size) + " bytes, shorter than its index");
  }
  std::string index;
  std::string record;
  for (int32_t r = 1; index.size() < kIndexBytes; ++r) {
    texts.Read(r, record);
    index += record;
  }
  index.resize(kIndexBytes);
  for (int n = 1; n <= kMessageCount; ++n) {
    const int entry = GetInt16(index, static_cast<size_t>(2 * (n - 1)));
    if (entry > 1 && entry - 1 > size) {
      Raise(kDeviceError, place::kMessageFile,
            "message file damaged: message " + std::to_string(n) + " lies past its end");
    }
  }
  return index;
}

// The texts, read through a record cache: the file does not change while a
// program runs, and every message shown reads it.
std::unique_ptr<RecordFile> OpenTexts(Dos& dos) {
  return CacheRecords(dos.OpenExistingRecords(kMessageFileName, kTextRecord), WriteBack::AtOnce,
                      kTextCacheBytes);
}

}  // namespace

void MessageFile::Load(Dos& dos, int pageBase, bool wantHigh) {
  Close();
  direct_ = false;
  pageBase_ = pageBase;
  slots_.fill(0);
  std::unique_ptr<RecordFile> texts = OpenTexts(dos);
  const std::string index = CheckIndex(*texts);
  {
    // Slots first..first+63 from the index entries from `number` on.
    auto fill = [&](int first, int number) {
      for (int slot = first; slot < first + 64; ++slot, ++number) {
        if (number < 1 || number > kMessageCount) continue;
        slots_[static_cast<size_t>(slot)] = GetInt16(index, static_cast<size_t>(2 * (number - 1)));
      }
    };
    fill(1, 1);
    if (pageBase >= 1) fill(65, pageBase);  // a program without a page leaves 65-128 empty
    if (wantHigh) {
      fill(129, 1001);
      fill(193, 1065);
    }
  }
  file_ = std::move(texts);
  size_ = file_->Size();
}

void MessageFile::OpenDirect(Dos& dos) {
  Close();
  direct_ = true;
  slots_.fill(0);
  std::unique_ptr<RecordFile> texts = OpenTexts(dos);
  CheckIndex(*texts);
  file_ = std::move(texts);
  size_ = file_->Size();
}

int MessageFile::SlotOf(int number) const {
  if (number < 1 || number > kMessageCount) return 0;
  int slot;
  if (number <= 64) {
    slot = number;
  } else if (number <= 1000) {
    if (pageBase_ < 1) return 0;
    slot = number - pageBase_ + 65;
  } else {
    slot = number - 872;
  }
  return slot >= 1 && slot <= 256 ? slot : 0;
}

const MessageParts& MessageFile::Get(int number) {
  static const MessageParts kNone;
  if (file_ == nullptr || number < 1 || number > kMessageCount) return kNone;
  int entry;
  if (direct_) {
    // Bytes 2n-1 and 2n of the file, read from the 128-byte record holding them.
    const int first = 2 * number - 1;
    std::string record;
    file_->Read((first - 1) / kTextRecord + 1, record);
    const int offset = (first - 1) % kTextRecord;
    std::string two(2, '\0');
    two[0] = record[offset];
    if (offset + 1 < kTextRecord) {
      two[1] = record[offset + 1];
    } else {
      std::string next;
      file_->Read((first - 1) / kTextRecord + 2, next);
      two[1] = next[0];
    }
    entry = EntryFromBytes(two);
  } else {
    const int slot = SlotOf(number);
    if (slot == 0) return kNone;
    const MessageParts*& known = bySlot_[static_cast<size_t>(slot)];
    if (known == nullptr) known = &TextAt(slots_[static_cast<size_t>(slot)]);
    return *known;
  }
  return TextAt(entry);
}

const MessageParts& MessageFile::TextAt(int entry) {
  static const MessageParts kNone;
  if (entry <= 1) return kNone;
  const auto known = texts_.find(entry);
  if (known != texts_.end()) return known->second;
  return texts_.emplace(entry, ReadText(entry)).first->second;
}

MessageParts MessageFile::ReadText(int entry) {
  const int64_t start = entry - 1;  // first text byte, counted from 1
  const int64_t size = size_;
  std::string text;
  int64_t recordNo = (start - 1) / kTextRecord + 1;
  int offset = static_cast<int>((start - 1) % kTextRecord);
  std::string record;
  bool ended = false;
  while (!ended) {
    if ((recordNo - 1) * kTextRecord >= size) break;  // no 0Dh before the end of the file
    file_->Read(static_cast<int32_t>(recordNo), record);
    const int64_t valid = std::min<int64_t>(kTextRecord, size - (recordNo - 1) * kTextRecord);
    const std::string_view piece = offset < valid
                                       ? std::string_view(record).substr(offset, valid - offset)
                                       : std::string_view();
    const size_t end = piece.find(kEndOfText);
    ended = end != std::string_view::npos;
    text.append(piece.substr(0, end));
    ++recordNo;
    offset = 0;
  }
  MessageParts parts;
  const size_t separator = text.find(kSeparator);
  if (separator == std::string::npos) {
    parts.first = text;
  } else {
    parts.first = text.substr(0, separator);
    parts.second = text.substr(separator + 1);
  }
  parts.first.push_back(' ');
  return parts;
}

}  // namespace vko
