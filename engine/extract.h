// The extract file (".EXT"): a sorted selection of master records, or of the
// detail records of one detail file together with their master records.
// It is a file of 4-byte units (unit 1 = bytes 0..3); integers are 16-bit
// little-endian signed. Offsets count from 0:
//
//    0  8  text     database name, blank-padded
//    8  3  stamp    low 24 bits of the database stamp (below)
//   11  1  byte     sort options: bit 0 set = descending; bit 1 set = the
//                   character keys were made with comparison form mode 2,
//                   clear = mode 3; the other bits are not used
//   12  2  integer  the last unit of the file; entries are units 7 .. this,
//                   so the number of entries n is this minus 6
//   14  2  stamp    high 16 bits of the database stamp
//   16  2  integer  detail file the extract lists (0 = master records)
//   18  2  integer  sort field number; minus its old number when a change
//                   of the database's structure deleted it (the extract is
//                   refused then)
//   20  2  integer  key start: the first character of the sort field that
//                   belongs to the key (0 reads as 1)
//   22  2  integer  key length in bytes
//   24     entries, entry e (1..n) at 24 + 4 (e - 1):
//           0  2  integer  master record number
//           2  2  integer  detail record number, -1 for none
//
// The database stamp (40 bits, engine/extract_currency.h) says what the
// database held when the extract was made; 0, as another program leaves
// those bytes, means that nobody knows.
//
// The browse index of the same extract (".BRW") is engine/browse_index.h.
//
// ReadExtract validates the whole file against the database it belongs to
// and refuses a damaged one with a message naming the file and the problem,
// so that no caller ever reads through a record number the database does
// not have. WriteExtract builds the file under a work name and puts it in
// place in one step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/result.h"
#include "values/database_definition.h"
#include "values/database_ref.h"

namespace vko {

inline constexpr std::string_view kExtractExtension = "EXT";
inline constexpr std::string_view kExtractWorkExtension = "EX$";

inline constexpr int kExtractUnit = 4;
inline constexpr int kExtractHeaderUnits = 6;
inline constexpr int kExtractHeaderBytes = kExtractUnit * kExtractHeaderUnits;
// The unit count is a 16-bit integer, which bounds the number of entries.
inline constexpr int kMaxExtractEntries = 32767 - kExtractHeaderUnits;

inline constexpr int kExtractDatabaseName = 0;
inline constexpr int kExtractDatabaseNameLength = 8;
inline constexpr int kExtractStampLow = 8;  // 3 bytes
inline constexpr int kExtractOptions = 11;
inline constexpr int kExtractLastUnit = 12;
inline constexpr int kExtractStampHigh = 14;  // 2 bytes
inline constexpr int kExtractDetailFile = 16;
inline constexpr int kExtractSortField = 18;
inline constexpr int kExtractKeyStart = 20;
inline constexpr int kExtractKeyLength = 22;
inline constexpr int kExtractEntries = 24;
inline constexpr int kEntryMaster = 0;
inline constexpr int kEntryDetail = 2;

inline constexpr int kExtractDescending = 0x01;
inline constexpr int kExtractCompareMode2 = 0x02;

struct ExtractHeader {
  std::string databaseName;  // 8 characters as stored
  int options = 0;           // the sort options byte
  int16_t lastUnit = kExtractHeaderUnits;
  int16_t detailFile = 0;
  int16_t sortField = 0;
  int16_t keyStart = 1;  // as stored; 0 means 1
  int16_t keyLength = 0;
  uint64_t stamp = 0;  // the database stamp, 0 for none

  int entryCount() const { return lastUnit - kExtractHeaderUnits; }
  bool descending() const { return (options & kExtractDescending) != 0; }
  // The comparison form mode the character keys were made with: 2 or 3.
  int compareMode() const { return (options & kExtractCompareMode2) != 0 ? 2 : 3; }
  int firstKeyCharacter() const { return keyStart < 1 ? 1 : keyStart; }
  // Whether the extract was made for the database `name` (up to 8 characters).
  bool BelongsTo(std::string_view name) const;
};

struct ExtractEntry {
  int16_t master = 0;
  int16_t detail = -1;
  bool operator==(const ExtractEntry&) const = default;
};

struct Extract {
  ExtractHeader header;
  std::vector<ExtractEntry> entries;  // entry e is entries[e - 1]

  int size() const { return static_cast<int>(entries.size()); }
  const ExtractEntry& entry(int e) const { return entries[static_cast<size_t>(e - 1)]; }
};

// The header of the extract file `name` ("B:BYNAME.EXT") as it stands, for
// a caller that first wants to know which database it belongs to. Refuses a
// file shorter than the header. Raises 53 when the file does not exist.
Result<ExtractHeader> ReadExtractHeader(Dos& dos, std::string_view name);

// The extract file `name`, checked against the database `db`: made for it,
// its unit count equal to the file's size, a sort field the database has
// with a key that lies within the field (the whole number for a number
// field), the detail file of the sort field. Its entries are as they stand.
// Raises 53 when the file does not exist.
Result<Extract> ReadExtractFile(Dos& dos, std::string_view name, const DatabaseRef& db);

// What is wrong with the entries of `extract` (read from `name`) for the
// database `db`, if anything: an entry naming a master record outside the
// master count, or a detail record outside the detail file's records or in
// a master extract.
Status CheckEntryRanges(std::string_view name, const Extract& extract, const DatabaseRef& db);

// ReadExtractFile, then CheckEntryRanges: an extract whose every entry
// names a record the database has. Whether the records are still the ones
// it selected is engine/extract_currency.h.
Result<Extract> ReadExtract(Dos& dos, std::string_view name, const DatabaseRef& db);

// The bytes of an extract file (the unit count is taken from the entries).
std::string EncodeExtract(const Extract& extract);

// Writes `extract` as the file `name`, replacing any file of that name in
// one step (a stop leaves the old file or the whole new one).
void WriteExtract(Dos& dos, std::string_view name, const Extract& extract);

// The key characters of a stored sort field value: key length characters
// from the key start (blank-padded when the value is shorter).
std::string KeyCharacters(std::string_view stored, const ExtractHeader& header);

// The sort key form of key characters of a field of `type`: numbers
// (8 bytes) made comparable, character keys in the extract's comparison
// form, dates unchanged; then, in a descending extract, every byte
// inverted. Keys in this form compare as byte strings in the extract's order.
std::string SortKeyForm(char type, std::string_view keyCharacters, const ExtractHeader& header);

}  // namespace vko
