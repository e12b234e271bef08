// The definition file (".DEF"): 72-byte records, read as one flat block.
//
//   file offset 0      record 1: header (names, dates, counters, modified flag)
//   file offset 72     records 2-3: eight detail file entries of 18 bytes
//   file offset 216    records 4-33: ninety field entries of 24 bytes
//   file offset 2376   record 34: six 8-byte reserved numbers
//
// WriteDefinition writes records 1-33 only; record 34 is written by the
// close update alone, so a file may have 33 records (the numbers then read as
// zero). The modified flag (byte 52) is "1" from the first change until the
// close update; a database whose file says "1" is refused on reading.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "values/database_definition.h"
#include "values/database_ref.h"
#include "platform/dos.h"

namespace vko {

inline constexpr int kDefinitionRecordLength = 72;
inline constexpr int kDefinitionRecords = 34;
inline constexpr int kDefinitionBytes = kDefinitionRecordLength * kDefinitionRecords;

// Header offsets (record 1).
inline constexpr int kDefChangedDate = 41;
inline constexpr int kDefMasterCount = 46;
inline constexpr int kDefChangeCounter = 50;
inline constexpr int kDefModifiedFlag = 52;
// Start of the detail file table, the field table and the reserved numbers.
inline constexpr int kDefDetailTable = 72;
inline constexpr int kDefDetailEntry = 18;
inline constexpr int kDefFieldTable = 216;
inline constexpr int kDefFieldEntry = 24;
inline constexpr int kDefReals = 2376;

// Run-time error raised for a damaged database file (a structure that
// contradicts itself): the classic disk-media error, with its own place.
inline constexpr int kDamagedFile = 72;
// A master record number outside the file (the classic "bad record number").
inline constexpr int kBadRecordNumber = 63;

enum class DefinitionStatus {
  Ok,
  Modified,  // the file says "1": changed and never closed (message 18)
  InUse,     // another program holds the database
};

// dataDrive + databaseName + "." + extension, e.g. "B:CUSTOMER.DA0".
std::string DatabaseFileName(const DatabaseRef& db, std::string_view extension);
// dataDrive + databaseName, the name the advisory lock is taken on.
std::string DatabaseBase(const DatabaseRef& db);

// The flat image of records 1-34 and back. Decode reads every table entry as
// it stands, whatever the counts say; a short image reads as zero bytes.
std::string EncodeDefinition(const DatabaseDefinition& def);
DatabaseDefinition DecodeDefinition(std::string_view image);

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

// Writes records 1-33 from db.definition.
void WriteDefinition(Dos& dos, const DatabaseRef& db);

// Sets the modified flag: in memory, and in the file (bytes 41-43 = today,
// byte 52 = "1") unless it already was "1". Reaches the disk before returning.
void MarkModified(Dos& dos, DatabaseRef db);

// The close update: when the flag is "1", clears it and rewrites only the
// changed date, the counters, the detail counters of files 1..detailFileCount
// and record 34. Does nothing when the flag is "0".
void CloseUpdate(Dos& dos, DatabaseRef db);

// Checks that the counts and record lengths agree with the field table.
// Returns an empty string when they do, else what contradicts what.
std::string CheckDefinition(const DatabaseDefinition& def);

// changeCounter = (changeCounter mod 32767) + 1.
void BumpChangeCounter(DatabaseDefinition& def);

}  // namespace vko
