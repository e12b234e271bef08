// Chains of detail records under their master records: where the links lie
// in both kinds of record, and the one reader that follows them.
//
// Master record (".DA0", record length masterRecordLength):
//   0                  status: " " live, "D" vacated
//   ChainSlotAt(k)     for each detail file k, six bytes at 1 + 6 (k - 1):
//                      head, tail and the number of records of the chain
//                      (16-bit integers; a head or tail below 1: none)
//   MasterFieldsAt(n)  the master fields in field-number order, after the
//                      n chain slots of a database with n detail files
// Detail record (".DA1".."DA8", record length detailRecordLength):
//   0 status (" " live, "D" free), 1 previous, 3 next (in a free record: the
//   next free record), 5 owner (a master record number), 7 the file's fields
//   in field-number order. A link below 1 means "no record".
//
// ChainReader reads the records of one open detail file by their links,
// looking at each link before it is followed: a link beyond highestRecord or
// beyond the end of the file, a chain running into a freed record (or a free
// list into a live one) and a walk longer than the file (a loop of links) are
// damage, raised as run-time error 72 at the caller's places before anything
// is done with the record. The engine and its read-only variant walk chains
// with it; recovery, which must name damage rather than stop at it, reads
// the links of every record by the same layout to rebuild the chains.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "values/database_definition.h"

namespace vko {

// Byte 0 of either kind of record: its status.
inline constexpr int kStatusAt = 0;
inline constexpr char kLiveRecord = ' ';
inline constexpr char kFreeRecord = 'D';  // a freed detail record, a vacated master slot

// The master record: chain slot k, and within a slot the head, tail and count.
inline constexpr int kChainSlotLength = 6;
inline constexpr int kChainHead = 0;
inline constexpr int kChainTail = 2;
inline constexpr int kChainCount = 4;
inline constexpr int ChainSlotAt(int k) { return 1 + kChainSlotLength * (k - 1); }
inline constexpr int MasterFieldsAt(int detailFiles) { return 1 + kChainSlotLength * detailFiles; }

// The detail record.
inline constexpr int kPreviousAt = 1;
inline constexpr int kNextAt = 3;
inline constexpr int kOwnerAt = 5;
inline constexpr int kDetailFieldsAt = 7;

// Chain k of a master record.
struct ChainEnds {
  int16_t head = -1;
  int16_t tail = -1;
  int16_t count = 0;
};
ChainEnds GetChainEnds(std::string_view master, int k);
void PutChainEnds(std::string& master, int k, const ChainEnds& ends);

// The links of a detail record.
struct DetailLinks {
  int16_t previous = -1;
  int16_t next = -1;
};
DetailLinks GetDetailLinks(std::string_view record);
void PutDetailLinks(std::string& record, const DetailLinks& links);
int16_t GetDetailOwner(std::string_view record);

// The places a reader raises its damage at, one per kind.
struct ChainPlaces {
  int linkRange;  // a link beyond highestRecord
  int beyondEnd;  // a link beyond the end of the file
  int wrongKind;  // a chain into a freed record, a free list into a live one
  int loop;       // a walk longer than the file
};

class ChainReader {
 public:
  ChainReader() = default;
  // `file` is detail file k, open with its record length, `name` its DOS
  // name (damage is raised naming it); `entry` is its definition, whose
  // highestRecord is looked at for every link (it grows as records are
  // added). `failed`, when given, is set before damage is raised.
  ChainReader(int k, const DetailFileDef& entry, std::unique_ptr<RecordFile> file, std::string name,
              const ChainPlaces& places, bool* failed = nullptr);

  bool isOpen() const { return file_ != nullptr; }
  bool writable() const { return file_ != nullptr && file_->writable(); }
  int fileNumber() const { return k_; }
  // Records known to lie within the file.
  int64_t fileRecords() const { return fileRecords_; }
  // Flushes and closes the file.
  void Close();

  // Damage unless record n (n >= 1) lies within 1..highestRecord and within
  // the file; `what` names the link in the damage text.
  void CheckLink(int16_t n, const char* what);
  // Reads record n after CheckLink: a live record of a chain, or a free one
  // of the free list.
  void ReadLive(int16_t n, std::string& buffer);
  void ReadFree(int16_t n, std::string& buffer);
  // Reads record n after CheckLink, live or free (a dump of the file).
  void ReadAny(int16_t n, std::string& buffer);
  // Writes record n; a record beyond the known end extends what is known.
  void Write(int16_t n, std::string_view buffer);

  // A walk along a chain: Step counts one link in `direction` (+1 or -1)
  // from where StartWalk left it and is damage once the walk has gone
  // further than highestRecord records.
  void StartWalk() { walk_ = 0; }
  void Step(int direction);

 private:
  [[noreturn]] void Damaged(int place, const std::string& text) const;

  int k_ = 0;
  const DetailFileDef* entry_ = nullptr;
  std::unique_ptr<RecordFile> file_;
  std::string name_;
  ChainPlaces places_{};
  bool* failed_ = nullptr;
  int64_t fileRecords_ = 0;
  int walk_ = 0;
};

}  // namespace vko
