/*
 * Reads, checks, encodes and writes extract files, and builds the keys they are sorted by. A file
 * is a row of 4-byte units: a header of kExtractHeaderUnits units, then one unit per entry holding
 * a master and a detail record number. Reading decodes the header, compares it with the database's
 * definition and then loads the entries; ReadExtract also checks these against the record
 * counters. Bad content comes back as a Problem naming the file. DecodeHeader and EncodeExtract
 * mirror each other and must change together.
 */
#include "engine/extract.h"

#include "values/left_behind.h"

#include "engine/whole_file.h"
#include "platform/compare_form.h"
#include "values/sort_keys.h"
#include "values/value_codec.h"

namespace vko {
namespace {

std::string Num(int64_t v) { return std::to_string(v); }

Problem Damaged(std::string_view name, const std::string& what) {
  return Problem{std::string(name) + ": extract damaged: " + what};
}

// Needs all kExtractHeaderBytes bytes in b; both callers check the file size first. The stamp has
// 40 bits: three bytes, lowest first, then a 16-bit word above them. Low bytes 01 02 03 and a high
// word of 4 give 0x04030201.
ExtractHeader DecodeHeader(std::string_view b) {
  ExtractHeader h;
  h.databaseName = GetText(b, kExtractDatabaseName, kExtractDatabaseNameLength);
  h.options = GetByteCount(b, kExtractOptions);
  h.lastUnit = GetInt16(b, kExtractLastUnit);
  h.detailFile = GetInt16(b, kExtractDetailFile);
  h.sortField = GetInt16(b, kExtractSortField);
  h.keyStart = GetInt16(b, kExtractKeyStart);
  h.keyLength = GetInt16(b, kExtractKeyLength);
  for (int i = 2; i >= 0; --i) {
    h.stamp =
        (h.stamp << 8) | static_cast<unsigned char>(b[static_cast<size_t>(kExtractStampLow + i)]);
  }
  // The cast to uint16_t stops sign extension: a word of 0xFFFF is read as -1 and would otherwise
  // set all the bits above the stamp as well.
  const uint64_t high = static_cast<uint16_t>(GetInt16(b, kExtractStampHigh));
  h.stamp |= high << 24;
  return h;
}

// The sort field and its key against the database's definition.
Status CheckSortKey(std::string_view name, const ExtractHeader& h, const DatabaseDefinition& def) {
  // Checked first because the later messages and the comparison with the field's file rely on this
  // number.
  if (h.detailFile < 0 || h.detailFile > def.detailFileCount) {
    return Damaged(name, "made for detail file " + Num(h.detailFile) + ", but the database has " +
                             (def.detailFileCount == 0 ? std::string("none")
                                                       : "1.." + Num(def.detailFileCount)));
  }
  // Must come before the range check below, which would report a negative number as damage. A sort
  // field of 0 does fall through to it.
  if (h.sortField < 0) {
    // Left so by a change of the database's structure that could not bring
    // the extract along: its sort field, by its old number, is gone.
    return Problem{std::string(name) + " was " + std::string(kOtherLayoutWords) +
                   ": it was "
                   "sorted on field " +
                   Num(-h.sortField) +
                   ", which a change of the structure "
                   "deleted or cut short; make the extract again"};
  }
  if (h.sortField < 1 || h.sortField > def.fieldCount) {
    return Damaged(name, "sort field " + Num(h.sortField) + " outside the database's fields 1.." +
                             Num(def.fieldCount));
  }
  const FieldDef& field = def.fields[static_cast<size_t>(h.sortField)];
  if (field.fileNumber != h.detailFile) {
    return Damaged(name, "sort field " + Num(h.sortField) + " belongs to " +
                             (field.fileNumber == 0 ? std::string("the master record")
                                                    : "detail file " + Num(field.fileNumber)) +
                             ", not to " +
                             (h.detailFile == 0 ? std::string("the master record")
                                                : "detail file " + Num(h.detailFile)));
  }
  const int width = StorageWidth(field);
  const int start = h.firstKeyCharacter();
  const bool number = field.type != 'C' && field.type != 'D';
  // The key must end within the field: 5 bytes from byte 3 end at byte 7 and fit a width of 7,
  // while 6 bytes do not. A number is taken whole, from byte 1 over its full width, since
  // SortKeyForm converts it as one value.
  const bool fits = h.keyLength >= 1 && start + h.keyLength - 1 <= width &&
                    (!number || (start == 1 && h.keyLength == width));
  if (!fits) {
    return Damaged(name,
                   "a key of " + Num(h.keyLength) + " bytes from byte " + Num(start) +
                       " does not fit sort field " + Num(h.sortField) + " (" +
                       (number ? "a number of 8 bytes"
                               : std::string(field.type == 'D' ? "a date of " : "a text of ") +
                                     Num(width) + (width == 1 ? " byte" : " bytes")) +
                       ")");
  }
  return Status::Done();
}

}  // namespace

bool ExtractHeader::BelongsTo(std::string_view name) const {
  // The header stores the name padded to a fixed length, so the plain name is padded the same way
  // before comparing.
  return databaseName == PadText(name, kExtractDatabaseNameLength);
}

// Reads the header alone, as one record of its full length. Neither the database name nor the
// entry count is checked here, so a caller must ask BelongsTo itself.
Result<ExtractHeader> ReadExtractHeader(Dos& dos, std::string_view name) {
  const std::unique_ptr<RecordFile> file = dos.OpenExistingRecords(name, kExtractHeaderBytes);
  if (file->Size() < kExtractHeaderBytes) {
    return Damaged(name, "shorter than its " + Num(kExtractHeaderBytes) + "-byte header (" +
                             Num(file->Size()) + " bytes)");
  }
  std::string b;
  file->Read(1, b);
  return DecodeHeader(b);
}

// Loads header and entries but does not compare the entries with the database's record counters;
// ReadExtract adds that step.
Result<Extract> ReadExtractFile(Dos& dos, std::string_view name, const DatabaseRef& db) {
  const std::unique_ptr<RecordFile> file = dos.OpenExistingRecords(name, kExtractUnit);
  const int64_t size = file->Size();
  if (size < kExtractHeaderBytes) {
    return Damaged(name, "shorter than its " + Num(kExtractHeaderBytes) + "-byte header (" +
                             Num(size) + " bytes)");
  }
  std::string unit;
  std::string head;
  for (int u = 1; u <= kExtractHeaderUnits; ++u) {
    file->Read(u, unit);
    head += unit;
  }
  Extract x;
  x.header = DecodeHeader(head);
  const ExtractHeader& h = x.header;
  // Asked before the other checks, so that an extract of another database is reported as such and
  // not as damaged.
  if (!h.BelongsTo(db.databaseName)) {
    return Problem{std::string(name) + ": made for the database \"" +
                   std::string(TrimRight(h.databaseName)) + "\", not for \"" + db.databaseName +
                   "\""};
  }
  // The lower bound keeps the entry count from being negative before it sizes the reserve below.
  // The file must then end exactly with its last unit: with 3 entries, lastUnit is
  // kExtractHeaderUnits + 3 and the size four times that.
  if (h.lastUnit < kExtractHeaderUnits || size != int64_t{h.lastUnit} * kExtractUnit) {
    return Damaged(name, "the header counts " + Num(h.lastUnit) + " units of 4 bytes (" +
                             Num(h.entryCount()) + " entries), but the file holds " + Num(size) +
                             " bytes");
  }
  const DatabaseDefinition& def = db.definition;
  if (const Status key = CheckSortKey(name, h, def); !key) return Problem{key.problem()};

  x.entries.reserve(static_cast<size_t>(h.entryCount()));
  for (int e = 1; e <= h.entryCount(); ++e) {
    file->Read(kExtractHeaderUnits + e, unit);
    x.entries.push_back(ExtractEntry{GetInt16(unit, kEntryMaster), GetInt16(unit, kEntryDetail)});
  }
  return x;
}

// Expects a header that passed CheckSortKey, as detailFile indexes the definition here. Only
// ranges are compared: a freed detail record within 1..highestRecord is not noticed. Stops at the
// first bad entry.
Status CheckEntryRanges(std::string_view name, const Extract& x, const DatabaseRef& db) {
  const ExtractHeader& h = x.header;
  const DatabaseDefinition& def = db.definition;
  const int16_t highest =
      h.detailFile == 0 ? 0 : def.detail[static_cast<size_t>(h.detailFile)].highestRecord;
  for (int e = 1; e <= x.size(); ++e) {
    const ExtractEntry& entry = x.entry(e);
    if (entry.master < 1 || entry.master > def.masterCount) {
      return Damaged(name, "entry " + Num(e) + " names master record " + Num(entry.master) +
                               ", outside the master file's records 1.." + Num(def.masterCount));
    }
    // -1 means that the entry names no detail record, which is accepted in an extract of a detail
    // file too; 0 is refused.
    if (entry.detail != -1) {
      if (h.detailFile == 0) {
        return Damaged(name, "entry " + Num(e) + " of a master extract names detail record " +
                                 Num(entry.detail));
      }
      if (entry.detail < 1 || entry.detail > highest) {
        return Damaged(name, "entry " + Num(e) + " names detail record " + Num(entry.detail) +
                                 ", outside detail file " + Num(h.detailFile) + "'s records 1.." +
                                 Num(highest));
      }
    }
  }
  return Status::Done();
}

Result<Extract> ReadExtract(Dos& dos, std::string_view name, const DatabaseRef& db) {
  Result<Extract> x = ReadExtractFile(dos, name, db);
  if (!x) return x;
  if (const Status ranges = CheckEntryRanges(name, x.value(), db); !ranges) {
    return Problem{ranges.problem()};
  }
  return x;
}

// Takes the number of units from the entries, not from the header's lastUnit, so a caller need not
// keep that field up to date. Bytes that no field covers stay zero.
std::string EncodeExtract(const Extract& x) {
  std::string b(static_cast<size_t>(kExtractHeaderBytes + kExtractUnit * x.size()), '\0');
  const ExtractHeader& h = x.header;
  // The name is padded to the field's length because a shorter replacement would pull all later
  // bytes forward.
  b.replace(kExtractDatabaseName, kExtractDatabaseNameLength,
            PadText(h.databaseName, kExtractDatabaseNameLength));
  b[kExtractOptions] = static_cast<char>(h.options & 0xFF);
  PutInt16(b, kExtractLastUnit, static_cast<int16_t>(kExtractHeaderUnits + x.size()));
  PutInt16(b, kExtractDetailFile, h.detailFile);
  PutInt16(b, kExtractSortField, h.sortField);
  PutInt16(b, kExtractKeyStart, h.keyStart);
  PutInt16(b, kExtractKeyLength, h.keyLength);
  for (int i = 0; i < 3; ++i) {
    b[static_cast<size_t>(kExtractStampLow + i)] = static_cast<char>((h.stamp >> (8 * i)) & 0xFF);
  }
  // Bits 24 to 39 of the stamp; anything higher is dropped. A stamp of 0x0504030201 is stored as
  // the bytes 01 02 03 and the word 0x0504.
  PutInt16(b, kExtractStampHigh,
           static_cast<int16_t>(static_cast<uint16_t>((h.stamp >> 24) & 0xFFFF)));
  size_t at = kExtractEntries;
  for (const ExtractEntry& e : x.entries) {
    PutInt16(b, at + kEntryMaster, e.master);
    PutInt16(b, at + kEntryDetail, e.detail);
    at += kExtractUnit;
  }
  return b;
}

void WriteExtract(Dos& dos, std::string_view name, const Extract& extract) {
  WriteWholeFile(dos, name, kExtractWorkExtension, EncodeExtract(extract));
}

// Cuts the key out of a stored field and fills it with blanks, so that all keys of one extract
// have the same length. From "ABCDEF" with first character 3 and length 5 comes "CDEF" and one
// blank. A negative length gives an empty key.
std::string KeyCharacters(std::string_view stored, const ExtractHeader& header) {
  const auto start = static_cast<size_t>(header.firstKeyCharacter() - 1);
  const auto length = static_cast<size_t>(header.keyLength < 0 ? 0 : header.keyLength);
  // substr throws when it starts beyond the end, so a field too short to reach the key gives an
  // empty text, which then becomes all blanks.
  std::string key(start < stored.size() ? stored.substr(start, length) : std::string_view());
  key.resize(length, ' ');
  return key;
}

// Turns key characters into bytes meant to be compared in order: text goes through the compare
// mode of the header, dates stay as stored, and other types are converted as numbers.
std::string SortKeyForm(char type, std::string_view keyCharacters, const ExtractHeader& header) {
  std::string key(keyCharacters);
  if (type == 'C') {
    ApplyCompareForm(key, header.compareMode());
  } else if (type != 'D') {
    NumericSortKey(key);
  }
  // Comes last, because the conversions above expect the bytes as stored. With the finished key
  // inverted, the same ascending comparison serves a descending extract.
  if (header.descending()) InvertBytes(key);
  return key;
}

}  // namespace vko
