// The sample database SHOP that the fuzz targets and their seeds start from.
//
// SHOP lies on drive B and is written through the engine, so its files are
// what the programs write: KEY (C 6), NAME (C 12), BALANCE (2 decimals) and
// SINCE (date) in the master record; detail file 1 ORDERS in ascending order
// of ODATE (date) with ITEM (C 8) and QTY (0 decimals); 2 NOTES in entry
// order of NOTE (C 10); 3 PAYMENTS in descending order of AMOUNT (2
// decimals). Entries are added in a scrambled key order (so that the key
// index splits its first node), some detail records are deleted (free lists)
// and one master record is deleted (the last one moves into its place).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/memory_dos.h"
#include "values/database_ref.h"

namespace vko::fuzz {

inline constexpr const char* kSampleName = "SHOP";
inline constexpr int kSampleDetailFiles = 3;
inline constexpr int kSampleEntries = 20;

// "B:SHOP." + extension.
std::string SampleFile(std::string_view extension);

// The definition of a new, empty SHOP (counters zero).
DatabaseValues EmptySampleDatabase();

// Writes SHOP with `entries` master records (0..kSampleEntries; deletions
// need at least 3) into `dos`. The database is closed and checks clean.
DatabaseValues WriteSampleDatabase(MemoryDos& dos, int entries);

// The files of SHOP with kSampleEntries entries by extension ("DEF", "DA0",
// "INX", "DA1".."DA3"), made once.
const std::map<std::string, std::string>& SampleFiles();

// The counters of a definition that the records targets take from their
// input: masterCount, then detailCount, highestRecord and freeHead of
// detail files 1..3, as 16-bit integers, low byte first (20 bytes).
inline constexpr size_t kCounterBytes = 20;
std::string EncodeCounters(const DatabaseDefinition& def);
// Sets the counters from `bytes`; those it is too short for stay as they are.
void DecodeCounters(std::string_view bytes, DatabaseDefinition& def);

// The records targets' input: the counters, then the master file and the
// detail files 1..3 (fuzz_files.h). SHOP's definition with these counters
// and SHOP's key index go beside them. Returns SHOP's values, the
// definition with the counters, ready for an engine.
DatabaseValues PlaceRecordsInput(MemoryDos& dos, std::string_view input);

}  // namespace vko::fuzz
