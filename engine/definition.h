// The definition file (".DEF"): 72-byte records, read as one flat block.
// Offsets below count from 0 within the flat image; every entry divides 72
// evenly, so an entry never straddles two records.
//
//   file offset 0      record 1: the header
//   file offset 72     records 2-3: eight detail file entries of 18 bytes
//                      (entry k at DetailEntryAt(k), four per record)
//   file offset 216    records 4-33: ninety field entries of 24 bytes
//                      (field f at FieldEntryAt(f), three per record)
//   file offset 2376   record 34: six 8-byte reserved numbers, carried
//                      unchanged; bytes 48-71 of the record unused
//
// The header (record 1):
//    0  8  text         defName
//    8 30  text         databaseTitle
//   38  3  stored date  createdDate
//   41  3  stored date  changedDate (today at MarkModified and at the close)
//   44  2  integer      headerWord, carried unchanged
//   46  2  integer      masterCount
//   48  1  byte count   fieldCount (1..90)
//   49  1  byte count   detailFileCount (0..8)
//   50  2  integer      changeCounter
//   52  1  letter       modifiedFlag: "1" from the first change until the
//                       close update, else "0"
//   53  2  integer      the master record a delete in progress deletes, and
//   55  2  integer      the record moving into its place (0 and 0: none);
//                       bytes the older programs left unused and never read
//   57  2  integer      masterRecordLength
//   59  1  byte count   masterFieldCount
//   60  8  text         password
//   68  4  unused
//
// A detail file entry:
//    0  1  byte count   firstField
//    1  1  byte count   detailFieldCount
//    2  2  integer      detailRecordLength
//    4  1  letter       chainOrder ("A", "D" or "E")
//    5  2  integer      reserved, carried unchanged
//    7  2  integer      detailCount
//    9  2  integer      highestRecord
//   11  2  integer      freeHead (below 1: the free list is empty)
//   13  5  unused
//
// A field entry:
//    0  1  byte count   fileNumber (0 the master record, k detail file k)
//    1  1  byte count   width
//    2  1  letter       type ("C", "D", or a digit "0".."4")
//    3 16  text         name, padded with "."
//   19  5  unused
//
// WriteDefinition writes records 1-33 only; record 34 is written by the
// close update alone, so a file may have 33 records (the numbers then read as
// zero). A database whose file says "1" is refused on reading.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "platform/result.h"
#include "values/database_definition.h"
#include "values/database_ref.h"

namespace vko {

inline constexpr int kDefinitionRecordLength = 72;
inline constexpr int kDefinitionRecords = 34;
inline constexpr int kDefinitionBytes = kDefinitionRecordLength * kDefinitionRecords;

// The header (record 1).
inline constexpr int kDefName = 0;
inline constexpr int kDefNameLength = 8;
inline constexpr int kDefTitle = 8;
inline constexpr int kDefTitleLength = 30;
inline constexpr int kDefCreatedDate = 38;
inline constexpr int kDefChangedDate = 41;
inline constexpr int kDefHeaderWord = 44;
inline constexpr int kDefMasterCount = 46;
inline constexpr int kDefFieldCount = 48;
inline constexpr int kDefDetailFileCount = 49;
inline constexpr int kDefChangeCounter = 50;
inline constexpr int kDefModifiedFlag = 52;
// Bytes 53-56, which the format leaves unused, hold the master delete in
// progress while the flag is "1": the record being deleted (53-54) and the
// record that moves into its place (55-56, the last one; equal to 53-54 when
// the last record itself is deleted). Both are 0 when no delete is under
// way. Recovery completes a delete it finds there.
inline constexpr int kDefDeleteRecord = 53;
inline constexpr int kDefMovingRecord = 55;
inline constexpr int kDefMasterRecordLength = 57;
inline constexpr int kDefMasterFieldCount = 59;
inline constexpr int kDefPassword = 60;
inline constexpr int kDefPasswordLength = 8;

// The detail file table and its entries.
inline constexpr int kDefDetailTable = 72;
inline constexpr int kDefDetailEntry = 18;
inline constexpr int kDetailFirstField = 0;
inline constexpr int kDetailFieldCount = 1;
inline constexpr int kDetailRecordLength = 2;
inline constexpr int kDetailChainOrder = 4;
inline constexpr int kDetailReserved = 5;
inline constexpr int kDetailCount = 7;
inline constexpr int kDetailHighestRecord = 9;
inline constexpr int kDetailFreeHead = 11;

// The field table and its entries.
inline constexpr int kDefFieldTable = 216;
inline constexpr int kDefFieldEntry = 24;
inline constexpr int kFieldFileNumber = 0;
inline constexpr int kFieldWidth = 1;
inline constexpr int kFieldType = 2;
inline constexpr int kFieldName = 3;
inline constexpr int kFieldNameLength = 16;

// Record 34, the six reserved numbers.
inline constexpr int kDefReals = 2376;
inline constexpr int kDefRealCount = 6;
inline constexpr int kDefRealSize = 8;

// Where detail file entry k (1..8) and field entry f (1..90) begin.
inline constexpr int DetailEntryAt(int k) { return kDefDetailTable + kDefDetailEntry * (k - 1); }
inline constexpr int FieldEntryAt(int f) { return kDefFieldTable + kDefFieldEntry * (f - 1); }

// Run-time error raised for a damaged database file (a structure that
// contradicts itself): the classic disk-media error, with its own place.
inline constexpr int kDamagedFile = 72;
// Raises it for the database file `file` (its DOS name, "B:SHOP.INX"): the
// error names the file and the drive it is on, which the error handler
// reports instead of the program's drive.
[[noreturn]] void RaiseDamaged(int place, const std::string& file, std::string detail);
// A master record number outside the file (the classic "bad record number").
inline constexpr int kBadRecordNumber = 63;

enum class DefinitionStatus {
  Ok,
  Modified,  // the file says "1": changed and never closed (message 18)
  InUse,     // another program holds the database
};

// The flat image of records 1-34 and back. Decode reads every table entry as
// it stands, whatever the counts say; a short image reads as zero bytes.
std::string EncodeDefinition(const DatabaseDefinition& def);
DatabaseDefinition DecodeDefinition(std::string_view image);

// The one reader of a definition file: records 1-34 of `name`
// ("B:CUSTOMER.DEF") decoded as they stand (a file of 33 records reads the
// reserved numbers as zero). Raises 53 when the file does not exist.
DatabaseDefinition LoadDefinition(Dos& dos, std::string_view name);

// The fields a counter rewrite takes from the definition in memory.
struct CounterFields {
  bool changedDate = false;
  bool masterCount = false;
  bool changeCounter = false;
  bool modifiedFlag = false;
  bool detailCounters = false;   // detailCount, highestRecord, freeHead of files 1..detailFileCount
  bool reservedNumbers = false;  // record 34
};

// The one counter rewrite of the definition file `name`, shared by the flag
// and the close update, recovery and the index rebuild: the chosen fields are
// written from `def` into the records that hold them, every other byte of
// those records staying as the file has it. The records are written in
// ascending order with record 1, which holds the modified flag, last, so that
// a failure before it leaves the flag as it was; each reaches the disk before
// record 1 is written, and record 1 before returning.
void RewriteCounters(Dos& dos, std::string_view name, const DatabaseDefinition& def,
                     const CounterFields& fields);

// Reads the definition file of db.databaseName into db.definition.
// On Modified or InUse db.definition is left as it was and the caller
// shows message 18 (or the in-use message) and returns to the menu. The
// database lock is taken first: InUse when another program holds it. When
// `lockForChange` is given the lock is handed to the caller on Ok, to be held
// until the change is done (or adopted by an Engine); otherwise, and on any
// other outcome, it is released before returning.
DefinitionStatus ReadDefinition(Dos& dos, DatabaseRef db,
                                std::unique_ptr<FileLock>* lockForChange = nullptr);

// True when byte 52 of the definition file's record 1 is "1".
bool DefinitionFileSaysModified(Dos& dos, const DatabaseRef& db);

// Writes records 1-33 from db.definition. A definition whose password is
// kPasswordWithheld (handed down, without the password) leaves the
// password in the file as it is.
void WriteDefinition(Dos& dos, const DatabaseRef& db);

// Sets the modified flag: in memory, and in the file (changedDate = today,
// modifiedFlag = "1") unless it already was "1". Reaches the disk before
// returning.
void MarkModified(Dos& dos, DatabaseRef db);

// The master delete in progress (bytes 53-56 of record 1). BeginDelete marks
// the database modified as MarkModified does and records the delete in the
// same write; EndDelete clears it. Both reach the disk before returning.
struct DeleteInProgress {
  int16_t deleted = 0;  // the record being deleted
  int16_t moving = 0;   // the record that moves into its place
  bool any() const { return deleted != 0 || moving != 0; }
};
void BeginDelete(Dos& dos, DatabaseRef db, DeleteInProgress del);
void EndDelete(Dos& dos, DatabaseRef db);
// What bytes 53-56 of a definition image say.
DeleteInProgress ReadDeleteInProgress(std::string_view image);
// The record of a delete in the definition file `name` ("B:CUSTOMER.DEF"),
// and clearing it there (recovery, once it has finished the delete).
DeleteInProgress LoadDeleteInProgress(Dos& dos, std::string_view name);
void ClearDeleteInProgress(Dos& dos, std::string_view name);

// The close update: when the flag is "1", clears it and rewrites only the
// changed date, the counters, the detail counters of files 1..detailFileCount
// and record 34. Does nothing when the flag is "0".
void CloseUpdate(Dos& dos, DatabaseRef db);

// Checks that the counts and record lengths agree with the field table:
// done when they do, else a problem saying what contradicts what.
Status CheckDefinition(const DatabaseDefinition& def);

// changeCounter = (changeCounter mod 32767) + 1.
void BumpChangeCounter(DatabaseDefinition& def);

}  // namespace vko
