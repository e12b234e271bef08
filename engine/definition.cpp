/*
 * Turns a database definition into its flat 72-byte-record image and back, and keeps the counters,
 * the modified flag and the record of a running master delete current on disk. ReadDefinition
 * takes the lock, decodes the file and refuses one still marked "1". MarkModified or BeginDelete
 * then puts the flag on disk ahead of data changes, and CloseUpdate clears it again. The flag in
 * the definition in memory decides whether MarkModified and CloseUpdate touch the file at all, so
 * it has to follow the file. CheckDefinition is separate: loading does not call it, and a decoded
 * definition may still contradict itself.
 */
#include "engine/definition.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/chains.h"
#include "platform/run_time_error.h"
#include "values/value_codec.h"

namespace vko {
namespace {

// `text` left-justified in `width` bytes, padded with `pad` or cut.
std::string Fill(std::string_view text, size_t width, char pad) {
  std::string out(text.substr(0, width));
  out.resize(width, pad);
  return out;
}

// The cast through uint8_t keeps bytes above 127 positive: 0xC8 reads as 200, not -56.
int Byte(std::string_view b, size_t at) { return static_cast<uint8_t>(b[at]); }
// Only the low 8 bits are kept, so a value of 256 would be stored as 0.
void PutByte(std::string& b, size_t at, int v) { b[at] = static_cast<char>(v & 0xFF); }

std::unique_ptr<RecordFile> OpenDefinitionFile(Dos& dos, const DatabaseRef& db) {
  return dos.OpenExistingRecords(db.File(kDefinitionExtension), kDefinitionRecordLength);
}

// The reserved numbers travel as raw 8-byte strings and are never converted; a shorter string is
// filled up with zero bytes.
void PutReals(std::string& image, const DatabaseDefinition& def) {
  for (int i = 0; i < kDefRealCount; ++i) {
    image.replace(kDefReals + kDefRealSize * i, kDefRealSize,
                  Fill(def.defReals[i], kDefRealSize, '\0'));
  }
}

// A run of bytes of the flat image.
struct Span {
  // Offset in the whole image, not within a record; RecordOf turns it into a record number, 71
  // giving record 1 and 72 giving record 2.
  int at;
  int length;
};

// Record number of the flat image offset `at`.
int RecordOf(int at) { return at / kDefinitionRecordLength + 1; }

}  // namespace

// The drive is taken from the file name: "b:SHOP.INX" gives 1. A name without a drive letter
// passes -1.
void RaiseDamaged(int place, const std::string& file, std::string detail) {
  int drive = -1;
  if (file.size() >= 2 && file[1] == ':') {
    // Clearing bit 0x20 turns a lower-case letter into its capital; the range test after it drops
    // whatever is not a letter.
    const char letter = static_cast<char>(file[0] & ~0x20);
    if (letter >= 'A' && letter <= 'Z') drive = letter - 'A';
  }
  RaiseOnFile(kDamagedFile, place, file, std::move(detail), drive);
}

// Starts from zero bytes, so bytes that no field covers come out as zero. That includes bytes
// 53-56, the delete in progress, which is not part of the definition in memory; code that must
// keep those bytes has to patch the record from the file, as RewriteCounters does.
std::string EncodeDefinition(const DatabaseDefinition& def) {
  std::string b(kDefinitionBytes, '\0');
  b.replace(kDefName, kDefNameLength, PadText(def.defName, kDefNameLength));
  b.replace(kDefTitle, kDefTitleLength, PadText(def.databaseTitle, kDefTitleLength));
  b.replace(kDefCreatedDate, kStoredDateSize, Fill(def.createdDate, kStoredDateSize, '\0'));
  b.replace(kDefChangedDate, kStoredDateSize, Fill(def.changedDate, kStoredDateSize, '\0'));
  PutInt16(b, kDefHeaderWord, def.headerWord);
  PutInt16(b, kDefMasterCount, def.masterCount);
  PutByte(b, kDefFieldCount, def.fieldCount);
  PutByte(b, kDefDetailFileCount, def.detailFileCount);
  PutInt16(b, kDefChangeCounter, def.changeCounter);
  // An empty flag string is written as "0", because taking its first character would otherwise
  // store a zero byte.
  b[kDefModifiedFlag] = def.modifiedFlag.empty() ? '0' : def.modifiedFlag[0];
  PutInt16(b, kDefMasterRecordLength, def.masterRecordLength);
  PutByte(b, kDefMasterFieldCount, def.masterFieldCount);
  b.replace(kDefPassword, kDefPasswordLength, PadText(def.password, kDefPasswordLength));
  // All eight entries are written, whatever detailFileCount says, so entries past the count
  // survive a decode and encode. The tables in memory count from 1, like the file and field
  // numbers.
  for (int k = 1; k <= kMaxDetailFiles; ++k) {
    const DetailFileDef& d = def.detail[k];
    const size_t at = DetailEntryAt(k);
    PutByte(b, at + kDetailFirstField, d.firstField);
    PutByte(b, at + kDetailFieldCount, d.detailFieldCount);
    PutInt16(b, at + kDetailRecordLength, d.detailRecordLength);
    b[at + kDetailChainOrder] = d.chainOrder;
    PutInt16(b, at + kDetailReserved, d.reserved);
    PutInt16(b, at + kDetailCount, d.detailCount);
    PutInt16(b, at + kDetailHighestRecord, d.highestRecord);
    PutInt16(b, at + kDetailFreeHead, d.freeHead);
  }
  for (int f = 1; f <= kMaxFields; ++f) {
    const FieldDef& fd = def.fields[f];
    const size_t at = FieldEntryAt(f);
    PutByte(b, at + kFieldFileNumber, fd.fileNumber);
    PutByte(b, at + kFieldWidth, fd.width);
    b[at + kFieldType] = fd.type;
    b.replace(at + kFieldName, kFieldNameLength, Fill(fd.name, kFieldNameLength, '.'));
  }
  PutReals(b, def);
  return b;
}

// Nothing is checked here: a count byte of 200 is returned as 200. Callers that use a count as a
// table limit must check or clamp it first.
DatabaseDefinition DecodeDefinition(std::string_view image) {
  std::string b(image.substr(0, kDefinitionBytes));
  // Padding to the full size keeps every offset below inside the string, even for an empty image.
  b.resize(kDefinitionBytes, '\0');
  DatabaseDefinition def;
  // Text fields keep their full stored width, padding included; a comparison with unpadded text
  // has to allow for that.
  def.defName = b.substr(kDefName, kDefNameLength);
  def.databaseTitle = b.substr(kDefTitle, kDefTitleLength);
  def.createdDate = b.substr(kDefCreatedDate, kStoredDateSize);
  def.changedDate = b.substr(kDefChangedDate, kStoredDateSize);
  def.headerWord = GetInt16(b, kDefHeaderWord);
  def.masterCount = GetInt16(b, kDefMasterCount);
  def.fieldCount = Byte(b, kDefFieldCount);
  def.detailFileCount = Byte(b, kDefDetailFileCount);
  def.changeCounter = GetInt16(b, kDefChangeCounter);
  def.modifiedFlag = b.substr(kDefModifiedFlag, 1);
  def.masterRecordLength = GetInt16(b, kDefMasterRecordLength);
  def.masterFieldCount = Byte(b, kDefMasterFieldCount);
  def.password = b.substr(kDefPassword, kDefPasswordLength);
  for (int k = 1; k <= kMaxDetailFiles; ++k) {
    DetailFileDef& d = def.detail[k];
    const size_t at = DetailEntryAt(k);
    d.firstField = Byte(b, at + kDetailFirstField);
    d.detailFieldCount = Byte(b, at + kDetailFieldCount);
    d.detailRecordLength = GetInt16(b, at + kDetailRecordLength);
    d.chainOrder = b[at + kDetailChainOrder];
    d.reserved = GetInt16(b, at + kDetailReserved);
    d.detailCount = GetInt16(b, at + kDetailCount);
    d.highestRecord = GetInt16(b, at + kDetailHighestRecord);
    d.freeHead = GetInt16(b, at + kDetailFreeHead);
  }
  for (int f = 1; f <= kMaxFields; ++f) {
    FieldDef& fd = def.fields[f];
    const size_t at = FieldEntryAt(f);
    fd.fileNumber = Byte(b, at + kFieldFileNumber);
    fd.width = Byte(b, at + kFieldWidth);
    fd.type = b[at + kFieldType];
    fd.name = b.substr(at + kFieldName, kFieldNameLength);
  }
  for (int i = 0; i < kDefRealCount; ++i) {
    def.defReals[i] = b.substr(kDefReals + kDefRealSize * i, kDefRealSize);
  }
  return def;
}

DatabaseDefinition LoadDefinition(Dos& dos, std::string_view name) {
  auto file = dos.OpenExistingRecords(name, kDefinitionRecordLength);
  std::string image;
  file->ReadRun(1, kDefinitionRecords, image);  // one file access for the whole file
  return DecodeDefinition(image);
}

// Works in three steps: collect the byte spans of the chosen fields, read the records that hold
// them, then overlay the spans and write the records back. Bytes outside the spans come from the
// file, so the password and a delete in progress are not disturbed.
void RewriteCounters(Dos& dos, std::string_view name, const DatabaseDefinition& def,
                     const CounterFields& fields) {
  std::vector<Span> spans;
  if (fields.changedDate) spans.push_back({kDefChangedDate, kStoredDateSize});
  if (fields.masterCount) spans.push_back({kDefMasterCount, 2});
  if (fields.changeCounter) spans.push_back({kDefChangeCounter, 2});
  if (fields.modifiedFlag) spans.push_back({kDefModifiedFlag, 1});
  if (fields.detailCounters) {
    // The count may come from a damaged file, where the byte can be as high as 255; the clamp
    // keeps k inside the eight table entries.
    const int files = std::clamp(def.detailFileCount, 0, kMaxDetailFiles);
    for (int k = 1; k <= files; ++k) {
      // detailCount, highestRecord and freeHead lie side by side.
      spans.push_back({DetailEntryAt(k) + kDetailCount, kDetailFreeHead + 2 - kDetailCount});
    }
  }
  if (fields.reservedNumbers) spans.push_back({kDefReals, kDefRealCount * kDefRealSize});
  if (spans.empty()) return;

  // The whole definition is encoded only so that each span can be copied from the same offset; the
  // rest of this image is not used.
  const std::string wanted = EncodeDefinition(def);
  // A set, since several spans share a record. With six detail files and all fields chosen it
  // holds 1, 2, 3 and 34, and the write order below is 2, 3, 34, 1.
  std::set<int> records;  // the records that hold the spans, ascending
  for (const Span& span : spans) {
    for (int n = RecordOf(span.at); n <= RecordOf(span.at + span.length - 1); ++n) {
      records.insert(n);
    }
  }
  auto file = dos.OpenExistingRecords(name, kDefinitionRecordLength);
  std::string image(kDefinitionBytes, '\0');
  std::string record;
  // All records are read before the first one is written, so a read error leaves the file as it
  // was.
  for (const int n : records) {
    file->Read(n, record);
    image.replace(static_cast<size_t>(n - 1) * kDefinitionRecordLength, kDefinitionRecordLength,
                  record);
  }
  // Source and target have the same length, so the image keeps its size and later offsets stay
  // right.
  for (const Span& span : spans) image.replace(span.at, span.length, wanted, span.at, span.length);
  const auto write = [&](int n) {
    file->Write(n,
                std::string_view(image).substr(static_cast<size_t>(n - 1) * kDefinitionRecordLength,
                                               kDefinitionRecordLength));
  };
  // When only record 1 changes, as for MarkModified, the first flush is skipped and the rewrite
  // costs one write and one flush.
  bool wroteOthers = false;
  for (const int n : records) {
    if (n == 1) continue;
    write(n);
    wroteOthers = true;
  }
  if (wroteOthers) file->Flush();
  if (records.count(1) != 0) {
    write(1);
    file->Flush();
  }
}

DefinitionStatus ReadDefinition(Dos& dos, DatabaseRef db,
                                std::unique_ptr<FileLock>* lockForChange) {
  // A reader that changes nothing still asks for the lock (and lets go of it
  // at once): a database another program has open mid-change says "1", and
  // that is "in use", not "changed and never closed".
  std::unique_ptr<FileLock> lock = dos.LockDatabase(db.Base());
  if (!lock) return DefinitionStatus::InUse;
  // Getting the lock was the whole test for a reader, so it is released before the file is even
  // opened. From here on another program may change the database.
  if (lockForChange == nullptr) lock.reset();
  DatabaseDefinition def = LoadDefinition(dos, db.File(kDefinitionExtension));
  if (def.modifiedFlag == "1") return DefinitionStatus::Modified;
  // Assigned only after the flag test, so a refused database leaves the caller's definition alone.
  db.definition = std::move(def);
  if (lockForChange != nullptr) *lockForChange = std::move(lock);
  return DefinitionStatus::Ok;
}

// Looks at the disk, not at db.definition, and takes no lock.
bool DefinitionFileSaysModified(Dos& dos, const DatabaseRef& db) {
  std::string record;
  OpenDefinitionFile(dos, db)->Read(1, record);
  return record[kDefModifiedFlag] == '1';
}

void WriteDefinition(Dos& dos, const DatabaseRef& db) {
  std::string image = EncodeDefinition(db.definition);
  auto file = dos.OpenRecords(db.File(kDefinitionExtension), kDefinitionRecordLength);
  // The real password is fetched from record 1 before that record is overwritten, so the
  // placeholder never reaches the disk. This path needs a definition file that already holds the
  // password.
  if (db.definition.password == kPasswordWithheld) {
    std::string record;
    file->Read(1, record);
    image.replace(kDefPassword, kDefPasswordLength, record, kDefPassword, kDefPasswordLength);
  }
  for (int n = 1; n < kDefinitionRecords; ++n) {
    file->Write(n,
                std::string_view(image).substr(static_cast<size_t>(n - 1) * kDefinitionRecordLength,
                                               kDefinitionRecordLength));
  }
  file->Flush();
}

void MarkModified(Dos& dos, DatabaseRef db) {
  DatabaseDefinition& def = db.definition;
  // Later changes in the same session end here without any file access, so this can be called
  // before each change.
  if (def.modifiedFlag == "1") return;
  def.modifiedFlag = "1";
  def.changedDate = db.todayDate;
  // The flag is on the disk before the first data change.
  RewriteCounters(dos, db.File(kDefinitionExtension), def,
                  {.changedDate = true, .modifiedFlag = true});
}

namespace {

// Patches record 1 as the file has it and writes it once. Flag, date and both record numbers
// therefore go out together, and a delete is not recorded in one write with the flag following in
// another.
void WriteDeleteInProgress(Dos& dos, DatabaseRef db, DeleteInProgress del) {
  auto file = OpenDefinitionFile(dos, db);
  std::string record;
  file->Read(1, record);
  if (db.definition.modifiedFlag != "1") {
    db.definition.modifiedFlag = "1";
    db.definition.changedDate = db.todayDate;
    record.replace(kDefChangedDate, 3, Fill(db.todayDate, 3, '\0'));
    record[kDefModifiedFlag] = '1';
  }
  PutInt16(record, kDefDeleteRecord, del.deleted);
  PutInt16(record, kDefMovingRecord, del.moving);
  file->Write(1, record);
  file->Flush();
}

}  // namespace

void BeginDelete(Dos& dos, DatabaseRef db, DeleteInProgress del) {
  WriteDeleteInProgress(dos, db, del);
}

// Writes 0 and 0 as the record numbers. The modified flag stays "1"; only CloseUpdate takes it
// back.
void EndDelete(Dos& dos, DatabaseRef db) { WriteDeleteInProgress(dos, db, DeleteInProgress{}); }

DeleteInProgress LoadDeleteInProgress(Dos& dos, std::string_view name) {
  std::string record;
  dos.OpenExistingRecords(name, kDefinitionRecordLength)->Read(1, record);
  return ReadDeleteInProgress(record);
}

// Works by file name alone and leaves the flag and the date as they are, unlike EndDelete, which
// needs a definition in memory.
void ClearDeleteInProgress(Dos& dos, std::string_view name) {
  auto file = dos.OpenExistingRecords(name, kDefinitionRecordLength);
  std::string record;
  file->Read(1, record);
  PutInt16(record, kDefDeleteRecord, 0);
  PutInt16(record, kDefMovingRecord, 0);
  file->Write(1, record);
  file->Flush();
}

DeleteInProgress ReadDeleteInProgress(std::string_view image) {
  std::string b(image.substr(0, kDefinitionRecordLength));
  // Padded to a full record, so a short image reads as no delete under way rather than past its
  // end.
  b.resize(kDefinitionRecordLength, '\0');
  return DeleteInProgress{GetInt16(b, kDefDeleteRecord), GetInt16(b, kDefMovingRecord)};
}

void CloseUpdate(Dos& dos, DatabaseRef db) {
  DatabaseDefinition& def = db.definition;
  // Without a change since the last close there is nothing to write, and changedDate keeps its old
  // value.
  if (def.modifiedFlag != "1") return;
  def.modifiedFlag = "0";
  def.changedDate = db.todayDate;
  // Nothing else of the file is rewritten; the records of detail entries
  // only when one of the files 1..detailFileCount lies in them. Record 1,
  // which clears the flag, goes last: a failure before it leaves the
  // database marked "1".
  RewriteCounters(dos, db.File(kDefinitionExtension), def,
                  {.changedDate = true,
                   .masterCount = true,
                   .changeCounter = true,
                   .modifiedFlag = true,
                   .detailCounters = true,
                   .reservedNumbers = true});
}

// Stops at the first contradiction. The order matters: the counts are checked first because the
// loops below use them as limits for the field and detail tables.
Status CheckDefinition(const DatabaseDefinition& def) {
  if (def.fieldCount < 1 || def.fieldCount > kMaxFields) {
    return Problem{"field count " + std::to_string(def.fieldCount) + " outside 1..90"};
  }
  if (def.detailFileCount < 0 || def.detailFileCount > kMaxDetailFiles) {
    return Problem{"detail file count " + std::to_string(def.detailFileCount) + " outside 0..8"};
  }
  if (def.masterFieldCount < 1 || def.masterFieldCount > def.fieldCount) {
    return Problem{"master field count " + std::to_string(def.masterFieldCount) +
                   " outside 1..field count"};
  }
  if (def.masterCount < 0) return Problem{"negative master count"};
  for (int f = 1; f <= def.fieldCount; ++f) {
    const FieldDef& fd = def.fields[f];
    const bool digit = fd.type >= '0' && fd.type <= '4';
    if (fd.type != 'C' && fd.type != 'D' && !digit) {
      return Problem{"field " + std::to_string(f) + " has an unknown type"};
    }
    if (fd.width < 1) return Problem{"field " + std::to_string(f) + " has width 0"};
    if (fd.fileNumber > def.detailFileCount) {
      return Problem{"field " + std::to_string(f) + " belongs to a detail file beyond the count"};
    }
  }
  if (def.fields[1].type != 'C') return Problem{"the key field is not a character field"};
  // The fields of a master record begin at an offset that depends on the number of detail files,
  // so the expected length starts there and grows by the storage width of each master field.
  int masterLength = MasterFieldsAt(def.detailFileCount);
  for (int f = 1; f <= def.masterFieldCount; ++f) {
    if (def.fields[f].fileNumber != 0) {
      return Problem{"field " + std::to_string(f) +
                     " lies in the master range but not in the master"};
    }
    masterLength += StorageWidth(def.fields[f]);
  }
  if (masterLength != def.masterRecordLength) {
    return Problem{"master record length " + std::to_string(def.masterRecordLength) +
                   " differs from the fields' " + std::to_string(masterLength)};
  }
  int covered = def.masterFieldCount;
  for (int k = 1; k <= def.detailFileCount; ++k) {
    const DetailFileDef& d = def.detail[k];
    const std::string name = "detail file " + std::to_string(k);
    // With 4 master fields out of 10, a detail file starting at field 8 may have 3 fields, since 8
    // + 3 - 1 = 10; a fourth would end at 11 and is refused. This also keeps the loop below inside
    // the field table.
    if (d.detailFieldCount < 1 || d.firstField <= def.masterFieldCount ||
        d.firstField + d.detailFieldCount - 1 > def.fieldCount) {
      return Problem{name + " has fields outside the field table"};
    }
    int length = kDetailFieldsAt;
    for (int f = d.firstField; f < d.firstField + d.detailFieldCount; ++f) {
      if (def.fields[f].fileNumber != k) {
        return Problem{"field " + std::to_string(f) + " is not in " + name};
      }
      length += StorageWidth(def.fields[f]);
    }
    if (length != d.detailRecordLength) {
      return Problem{name + " record length " + std::to_string(d.detailRecordLength) +
                     " differs from the fields' " + std::to_string(length)};
    }
    if (d.chainOrder != 'A' && d.chainOrder != 'D' && d.chainOrder != 'E') {
      return Problem{name + " has an unknown chain order"};
    }
    // A free list head below 1 means an empty list, so only its upper limit is tested. A count of
    // 5 with highest record 7 is valid; 7 with 5 is not.
    if (d.detailCount < 0 || d.highestRecord < 0 || d.detailCount > d.highestRecord ||
        d.freeHead > d.highestRecord) {
      return Problem{name + " has counters that contradict each other"};
    }
    covered += d.detailFieldCount;
  }
  // Each field names one file and was matched against it above, so the ranges cannot overlap;
  // equal totals then mean that no field is left out. Master 4 and one detail file of 3 against a
  // header count of 8 would leave one field without a file.
  if (covered != def.fieldCount) {
    return Problem{"the master and detail files hold " + std::to_string(covered) +
                   " fields, the header says " + std::to_string(def.fieldCount)};
  }
  return Status::Done();
}

void BumpChangeCounter(DatabaseDefinition& def) {
  // Steps 5 to 6 and wraps 32767 to 1, so a counter that is not negative stays within 1..32767 and
  // never overflows 16 bits.
  def.changeCounter = static_cast<int16_t>(def.changeCounter % 32767 + 1);
}

}  // namespace vko
