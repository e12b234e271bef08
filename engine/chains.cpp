/*
 * Converts the link fields of master and detail records to and from their bytes, and reads one
 * detail file by those links. Each read by number passes through CheckLink first, and then the
 * status byte decides whether the record belongs where the link led. Walks along a chain are
 * bounded separately: StartWalk resets a counter and the caller calls Step for each link it
 * follows. Any damage found ends in Damaged, which does not return.
 */
#include "engine/chains.h"

#include <cstdlib>
#include <utility>

#include "engine/definition.h"
#include "platform/run_time_error.h"
#include "values/value_codec.h"

namespace vko {

ChainEnds GetChainEnds(std::string_view master, int k) {
  // Slots follow the status byte without gaps: for k = 2 the slot starts at 7, with the head at 7,
  // the tail at 9 and the count at 11.
  const size_t at = static_cast<size_t>(ChainSlotAt(k));
  return {GetInt16(master, at + kChainHead), GetInt16(master, at + kChainTail),
          GetInt16(master, at + kChainCount)};
}

void PutChainEnds(std::string& master, int k, const ChainEnds& ends) {
  const size_t at = static_cast<size_t>(ChainSlotAt(k));
  PutInt16(master, at + kChainHead, ends.head);
  PutInt16(master, at + kChainTail, ends.tail);
  PutInt16(master, at + kChainCount, ends.count);
}

DetailLinks GetDetailLinks(std::string_view record) {
  return {GetInt16(record, kPreviousAt), GetInt16(record, kNextAt)};
}

void PutDetailLinks(std::string& record, const DetailLinks& links) {
  PutInt16(record, kPreviousAt, links.previous);
  PutInt16(record, kNextAt, links.next);
}

int16_t GetDetailOwner(std::string_view record) { return GetInt16(record, kOwnerAt); }

ChainReader::ChainReader(int k, const DetailFileDef& entry, std::unique_ptr<RecordFile> file,
                         std::string name, const ChainPlaces& places, bool* failed)
    : k_(k),
      entry_(&entry),
      file_(std::move(file)),
      name_(std::move(name)),
      places_(places),
      failed_(failed) {
  // Integer division counts whole records only: 300 bytes at length 27 are 11 records.
  if (file_) fileRecords_ = file_->Size() / file_->recordLength();
}

void ChainReader::Close() {
  if (file_) file_->Flush();
  file_.reset();
  k_ = 0;
  // CheckLink and Step use entry_ without testing it, so neither may be called after Close.
  entry_ = nullptr;
  fileRecords_ = 0;
  walk_ = 0;
}

void ChainReader::Damaged(int place, const std::string& text) const {
  // Set first, because the raise leaves this method for good.
  if (failed_ != nullptr) *failed_ = true;
  RaiseDamaged(place, name_, "detail file " + std::to_string(k_) + " damaged: " + text);
}

void ChainReader::CheckLink(int16_t n, const char* what) {
  // Only upper bounds are tested here; a link below 1 means the end of a chain and must be caught
  // by the caller.
  if (n > entry_->highestRecord) {
    Damaged(places_.linkRange, std::string(what) + " " + std::to_string(n) + " outside 1.." +
                                   std::to_string(entry_->highestRecord));
  }
  if (n > fileRecords_) {
    // Records may have been added to the file since it was last looked at.
    if (file_) fileRecords_ = file_->Size() / file_->recordLength();
    if (n > fileRecords_) {
      Damaged(places_.beyondEnd,
              std::string(what) + " " + std::to_string(n) + " beyond the end of the file");
    }
  }
}

void ChainReader::ReadLive(int16_t n, std::string& buffer) {
  CheckLink(n, "chain link");
  file_->Read(n, buffer);
  if (buffer[kStatusAt] == kFreeRecord) {
    Damaged(places_.wrongKind, "chain runs into freed record " + std::to_string(n));
  }
}

void ChainReader::ReadFree(int16_t n, std::string& buffer) {
  CheckLink(n, "free list link");
  file_->Read(n, buffer);
  if (buffer[kStatusAt] != kFreeRecord) {
    Damaged(places_.wrongKind, "free list holds live record " + std::to_string(n));
  }
}

void ChainReader::ReadAny(int16_t n, std::string& buffer) {
  CheckLink(n, "record");
  file_->Read(n, buffer);
}

void ChainReader::Write(int16_t n, std::string_view buffer) {
  file_->Write(n, buffer);
  // Keeps the known size current, so a link to the record just added passes without measuring the
  // file again.
  if (n > fileRecords_) fileRecords_ = n;
}

void ChainReader::Step(int direction) {
  walk_ += direction;
  // The counter is signed, so steps back cancel steps forward. With highestRecord 3, three steps
  // one way pass and the fourth is damage.
  if (std::abs(walk_) > entry_->highestRecord) {
    Damaged(places_.loop, "a chain longer than the file (a loop of links)");
  }
}

}  // namespace vko
