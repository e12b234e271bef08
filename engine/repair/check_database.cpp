/*
 * Checks one database by reading its definition, master file, key index and detail files, and
 * collects every disagreement as a sentence in a CheckReport. Checker::Run fixes the order: the
 * definition gives the counts, field widths and record lengths, the master pass keeps each
 * record's chain slots and key in memory, and the index and detail passes compare their files with
 * those. A failed definition or master pass ends the check, while a fault in the index or in one
 * detail file leaves the remaining detail files to be checked. Each structure is walked with marks
 * on the nodes or records already reached, so damaged links cannot loop, and what stays unmarked
 * is reported as lost.
 */
#include "engine/repair/check_database.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/chains.h"
#include "engine/definition.h"
#include "engine/repair/structure_swap.h"
#include "platform/compare_form.h"
#include "platform/run_time_error.h"
#include "values/text.h"

namespace vko {
namespace {

// Records written by every definition writer (record 34 only by the close).
constexpr int kDefRecords = kDefinitionRecords - 1;
// Problem compares against this before adding, so the closing line that Run appends makes at most
// 201 entries.
constexpr int kMaxProblems = 200;  // listed; the rest are counted
// Depth counts from 0 at the root, so a node at depth 20 is on level 21, the deepest level
// accepted; WalkNode refuses to go down from there.
constexpr int kMaxDepth = 20;      // ancestors the index cursor has room for
constexpr int kSlots = 16;

// Reads a signed 16-bit number, low byte first. Bytes past the end give 0, which the link checks
// treat as no record and the count checks as none, so a short record needs no special handling by
// the callers.
int16_t I16(std::string_view b, size_t at) {
  if (at + 2 > b.size()) return 0;
  // The bytes go through uint8_t first because a plain char may be signed and would smear its sign
  // over the high byte. FFh FFh gives -1, and 10h 27h gives 10000.
  return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// Bytes from..from+n of `b` into `flat` at `at`, zero bytes where `b` ends
// first: a kept field keeps its width whatever the record holds.
void PutFlat(std::string& flat, size_t at, std::string_view b, size_t from, size_t n) {
  // With a record of 10 bytes, from = 7 and n = 5, part is the last 3 bytes and the fill below
  // writes 2 zeros. The test on from is needed because substr throws when it starts past the end.
  const std::string_view part = from < b.size() ? b.substr(from, n) : std::string_view();
  // Replaces exactly as many bytes as it inserts, so flat keeps its length and the views taken at
  // r times the width stay aligned.
  flat.replace(at, part.size(), part);
  std::fill_n(flat.begin() + static_cast<std::ptrdiff_t>(at + part.size()), n - part.size(), '\0');
}

uint8_t U8(const std::string& b, size_t at) {
  return at < b.size() ? static_cast<uint8_t>(b[at]) : 0;
}

// Shows a status or type byte in a message: a printable one in quotes, any other as two hex digits
// and an h, so a zero byte reads 00h.
std::string Quote(char c) {
  if (c >= 0x20 && c < 0x7F) return std::string("\"") + c + "\"";
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02Xh", static_cast<uint8_t>(c));
  return buf;
}

// An 8-byte Microsoft Binary Format number, decoded for comparisons by value.
double DecodeMbf(std::string_view b) {
  const auto u = [&](int i) { return static_cast<uint64_t>(static_cast<uint8_t>(b[i])); };
  // Byte 7 is the exponent, and an exponent of 0 means zero whatever the other bytes hold. Two
  // zeros with different leftover bytes therefore compare as equal.
  if (u(7) == 0) return 0.0;
  // The top bit of byte 6 holds the sign, and the mantissa's leading 1 is not stored; it is put
  // back here in the sign's place. For 1.0 byte 7 is 81h and the rest are zero: the mantissa is
  // 2^55, the exponent 129 - 128 - 56 = -55, and the result 1.
  uint64_t mantissa = ((u(6) & 0x7F) | 0x80) << 48;
  for (int i = 5; i >= 0; --i) mantissa |= u(i) << (8 * i);
  const double v = std::ldexp(static_cast<double>(mantissa), static_cast<int>(u(7)) - 128 - 56);
  return (u(6) & 0x80) ? -v : v;
}

// A key or value for a message: trailing blanks dropped, bytes outside
// printable ASCII shown in hex.
std::string Show(std::string_view bytes) {
  bytes = TrimRight(bytes);
  std::string out = "\"";
  for (char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += c;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "<%02X>", static_cast<uint8_t>(c));
      out += buf;
    }
  }
  return out + "\"";
}

// "1 record", "2 records".
std::string Count(int n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string CompareFormOf(std::string_view text) {
  std::string s(text);
  ApplyCompareForm(s, 2);
  return s;
}

// Orders two stored values of one field type: <0, 0 or >0.
int CompareValues(char type, std::string_view a, std::string_view b) {
  if (type >= '0' && type <= '4') {
    const double x = DecodeMbf(a), y = DecodeMbf(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (type == 'C') return CompareFormOf(a).compare(CompareFormOf(b));
  return std::string(a).compare(std::string(b));  // dates: byte by byte
}

// Gives the bytes a field takes in its record, which for dates and numbers does not depend on the
// declared width. A C field of width 20 takes 20 bytes, a D field 3 and a numeric field 8; the
// record lengths in the definition are checked against sums of these.
int StorageWidthOf(char type, int width) {
  if (type == 'C') return width;
  if (type == 'D') return 3;
  return 8;
}

// A record file opened for checking, with the number of records it holds.
struct Records {
  std::unique_ptr<RecordFile> file;
  int32_t count = 0;  // records wholly or partly present
  bool partial = false;

  std::string Read(int32_t n) {
    std::string b;
    file->Read(n, b);
    return b;
  }
};

struct Field {
  int fileNumber = 0;
  int width = 0;
  char type = 'C';
  int offset = 0;  // within its record
};

// One detail file's entry in the definition. The defaults stand for no records and an empty free
// list; a free list head below 1 means the list is empty.
struct Detail {
  int firstField = 0;
  int fieldCount = 0;
  int recordLength = 0;
  char chainOrder = 'E';
  int detailCount = 0;
  int highestRecord = 0;
  int freeHead = -1;
  // Starts false and is set at the end of the entry's checks. CheckDetailFile skips a file without
  // it, so the other detail files are still checked.
  bool usable = false;  // definition consistent enough to read the file
};

// The links of a detail record; its first field is kept apart, flat.
struct DetailLinks {
  // The zero defaults matter for records that highestRecord counts but the file does not hold: a
  // chain reaching one finds a status that is not live and a next link of 0, which ends the walk.
  char status = 0;
  int16_t prev = 0, next = 0, owner = 0;
};

// Serves for one check: Run moves the report out, and the marks and counters of the index walk are
// not all reset, so a second check needs a new object.
class Checker {
 public:
  Checker(Dos& dos, std::string_view drive, std::string_view name, const CheckOptions& options)
      : dos_(dos), options_(options) {
    prefix_ = std::string(drive);
    // Accepts the drive with or without its colon: "B" and "B:" both give B:SHOP for the name
    // SHOP, and an empty drive gives SHOP alone. base_ keeps the bare name for messages.
    if (!prefix_.empty() && prefix_.back() != ':') prefix_ += ':';
    prefix_ += std::string(name);
    base_ = std::string(name);
  }

  // Runs the passes in the order their data depends on and turns a read error into one last
  // problem, so the caller gets a report with what was found up to that point instead of an
  // exception.
  CheckReport Run() {
    try {
      CheckStoppedChange();
      // The later passes index the field table and the flat master strings, so they run only when
      // both of these have filled them. CheckIndex returns nothing, which is why a broken index
      // does not keep the detail files from being checked.
      if (ReadDefinition() && ReadMaster()) {
        CheckIndex();
        report_.detailRecords.assign(detailFileCount_, 0);
        for (int k = 1; k <= detailFileCount_; ++k) CheckDetailFile(k);
      }
    } catch (const RunTimeError& e) {
      Problem("reading the files failed (error " + std::to_string(e.number) +
              "); the check stopped there");
    }
    // Set before the closing line is added. With 205 problems, 200 are listed, unlisted is 5 and
    // the list ends with a line saying that 5 more were found.
    report_.unlisted = suppressed_;
    if (suppressed_ > 0) {
      report_.problems.push_back("... and " + std::to_string(suppressed_) +
                                 " further problems not listed");
    }
    return std::move(report_);
  }

 private:
  void Problem(std::string text) {
    if (static_cast<int>(report_.problems.size()) < kMaxProblems) {
      report_.problems.push_back(std::move(text));
    } else {
      ++suppressed_;
    }
  }

  std::string FileName(std::string_view ext) const { return DatabaseFile(base_, ext); }

  // The marker and work files of a change of structure are there only while
  // one runs: a stopped change, which recovery finishes or undoes.
  void CheckStoppedChange() {
    std::string left;
    int count = 0;
    for (const std::string_view ext :
         {kSwapMarkerExtension, kSwapDataExtension, kSwapDefinitionExtension}) {
      if (!dos_.Exists(DatabaseFile(prefix_, ext))) continue;
      // The postfix count chooses the separator: nothing before the first name, a comma before
      // each later one. The same count then picks "is" or "are" for the sentence.
      left += (count++ == 0 ? "" : ", ") + FileName(ext);
    }
    if (count == 0) return;
    const bool marker = dos_.Exists(DatabaseFile(prefix_, kSwapMarkerExtension));
    Problem(left + (count == 1 ? " is" : " are") + " left by a change of structure that stopped " +
            (marker ? "before it was finished: R (Recover) in the menu, or vkotool recover, "
                      "finishes or undoes it"
                    : "before it began to put its files in place; they hold nothing of the "
                      "database and can be deleted (the next change of structure removes them)"));
  }

  // Opens one file by extension and returns nothing when it is absent or unreadable. An absent
  // file is a problem only if required; an unreadable one is always reported. Callers must stop or
  // go on by the result, since the message has already been written.
  std::optional<Records> Open(std::string_view ext, int recordLength, bool required) {
    const std::string name = DatabaseFile(prefix_, ext);
    try {
      if (!dos_.Exists(name)) {
        if (required) Problem("the file " + FileName(ext) + " is missing");
        return std::nullopt;
      }
      Records r;
      r.file = dos_.OpenExistingRecords(name, recordLength);
      const int64_t size = r.file->Size();
      // Rounds up, so a cut-off last record is still counted and read. A file of 300 bytes with
      // records of 128 has (300 + 127) / 128 = 3 records, and partial is set because 44 bytes are
      // left over. The minimum keeps a huge file within 32 bits.
      r.count = static_cast<int32_t>(
          std::min<int64_t>((size + recordLength - 1) / recordLength, INT32_MAX));
      r.partial = size % recordLength != 0;
      return r;
    } catch (const RunTimeError& e) {
      Problem("the file " + FileName(ext) + " cannot be read (error " + std::to_string(e.number) +
              ")");
      return std::nullopt;
    }
  }

  // --- definition -------------------------------------------------------

  bool ReadDefinition() {
    auto def = Open(kDefinitionExtension, kDefinitionRecordLength, true);
    if (!def) return false;
    if (def->count < kDefRecords || def->partial) {
      Problem("the definition file " + FileName(kDefinitionExtension) + " is " +
              std::to_string(def->file->Size()) + " bytes long, not at least " +
              std::to_string(kDefRecords) + " whole records of " +
              std::to_string(kDefinitionRecordLength) + " bytes");
    }
    std::string flat;
    // The records are joined into one string because the offsets below count from the start of the
    // definition, not from the start of a record.
    for (int r = 1; r <= kDefRecords; ++r) flat += def->Read(r);

    masterCount_ = I16(flat, kDefMasterCount);
    const int fieldCount = U8(flat, kDefFieldCount);
    detailFileCount_ = U8(flat, kDefDetailFileCount);
    const int changeCounter = I16(flat, kDefChangeCounter);
    const char flag = flat[kDefModifiedFlag];
    const int masterRecordLength = I16(flat, kDefMasterRecordLength);
    masterFieldCount_ = U8(flat, kDefMasterFieldCount);

    bool ok = true;
    if (masterCount_ < 0) {
      Problem("the definition counts " + std::to_string(masterCount_) + " master records");
      ok = false;
    }
    if (changeCounter < 0) {
      Problem("the change counter is negative (" + std::to_string(changeCounter) + ")");
    }
    if (flag == '1') {
      // A caller that checks a database while it is open sets modifiedExpected and gets no message
      // for "1". Neither this nor a wrong flag byte stops the check, as nothing later depends on
      // the flag.
      if (!options_.modifiedExpected) {
        Problem(
            "the database is marked in use: its modified flag is \"1\" (changed and not "
            "closed)");
      }
    } else if (flag != '0') {
      Problem("the modified flag is " + Quote(flag) + ", neither \"0\" nor \"1\"");
    }
    // Must come before the field loop: the count is a single byte that can hold up to 255, and it
    // decides how many table entries are read.
    if (fieldCount < 1 || fieldCount > kMaxFields) {
      Problem("the definition holds " + std::to_string(fieldCount) +
              " fields; a database has 1 to 90");
      return false;
    }
    if (detailFileCount_ > kMaxDetailFiles) {
      Problem("the definition names " + std::to_string(detailFileCount_) +
              " detail files; a database has at most 8");
      return false;
    }
    if (masterFieldCount_ < 1 || masterFieldCount_ > fieldCount) {
      Problem("the master record is said to hold " + std::to_string(masterFieldCount_) +
              " fields, of " + std::to_string(fieldCount) + " in all");
      return false;
    }

    // Entry 0 stays unused so that fields carry the numbers the definition gives them, starting
    // from 1.
    fields_.assign(fieldCount + 1, Field{});
    for (int f = 1; f <= fieldCount; ++f) {
      const size_t at = FieldEntryAt(f);
      Field& fd = fields_[f];
      fd.fileNumber = U8(flat, at + kFieldFileNumber);
      fd.width = U8(flat, at + kFieldWidth);
      fd.type = flat[at + kFieldType];
      const std::string label = "field " + std::to_string(f);
      const bool digit = fd.type >= '0' && fd.type <= '4';
      if (fd.type != 'C' && fd.type != 'D' && !digit) {
        Problem(label + " has the type " + Quote(fd.type) + "; types are C, D and 0 to 4");
        ok = false;
      }
      if (fd.width < 1) {
        Problem(label + " has the width 0");
        ok = false;
      }
      // The master's fields come first with file number 0, and every later field must name an
      // existing detail file. With 3 master fields and 2 detail files, field 3 must say 0 and
      // field 4 must say 1 or 2.
      if (f <= masterFieldCount_ && fd.fileNumber != 0) {
        Problem(label + " is a master field but names detail file " +
                std::to_string(fd.fileNumber));
        ok = false;
      }
      if (f > masterFieldCount_ && (fd.fileNumber < 1 || fd.fileNumber > detailFileCount_)) {
        Problem(label + " follows the master fields but names file " +
                std::to_string(fd.fileNumber) + ", not a detail file 1 to " +
                std::to_string(detailFileCount_));
        ok = false;
      }
    }
    if (fields_[1].type != 'C') {
      Problem("field 1, the key field, is not a character field");
      ok = false;
    }
    if (!ok) return false;

    // The fields start behind the status byte and the chain slots, so the record length depends on
    // the number of detail files as well as on the fields. The offset kept for field 1 is where
    // ReadMaster later finds the key.
    int length = MasterFieldsAt(detailFileCount_);
    for (int f = 1; f <= masterFieldCount_; ++f) {
      fields_[f].offset = length;
      length += StorageWidthOf(fields_[f].type, fields_[f].width);
    }
    if (masterRecordLength != length) {
      Problem("the master record length is " + std::to_string(masterRecordLength) +
              " but its fields need " + std::to_string(length));
      return false;
    }
    masterRecordLength_ = length;

    // Counts how many detail files claim each field. Exactly one is right; the loop after the
    // entries reports fields with two or more claims, or none.
    std::vector<int> claimed(fieldCount + 1, 0);
    for (int k = 1; k <= detailFileCount_; ++k) {
      const size_t at = DetailEntryAt(k);
      Detail d;
      d.firstField = U8(flat, at + kDetailFirstField);
      d.fieldCount = U8(flat, at + kDetailFieldCount);
      d.recordLength = I16(flat, at + kDetailRecordLength);
      d.chainOrder = flat[at + kDetailChainOrder];
      d.detailCount = I16(flat, at + kDetailCount);
      d.highestRecord = I16(flat, at + kDetailHighestRecord);
      d.freeHead = I16(flat, at + kDetailFreeHead);
      const std::string label = "detail file " + std::to_string(k);
      bool usable = true;
      // The last field of the run, counted from the first: firstField 4 with 3 fields gives 6. The
      // whole run must lie behind the master fields and within the field count before the loop
      // below may index fields_ with it.
      const int last = d.firstField + d.fieldCount - 1;
      if (d.fieldCount < 1 || d.firstField <= masterFieldCount_ || last > fieldCount) {
        Problem(label + " is said to hold fields " + std::to_string(d.firstField) + " to " +
                std::to_string(last) + ", outside the detail fields " +
                std::to_string(masterFieldCount_ + 1) + " to " + std::to_string(fieldCount));
        usable = false;
      } else {
        int length7 = kDetailFieldsAt;
        for (int f = d.firstField; f <= last; ++f) {
          if (fields_[f].fileNumber != k) {
            Problem("field " + std::to_string(f) + " lies in the fields of " + label +
                    " but names file " + std::to_string(fields_[f].fileNumber));
            usable = false;
          }
          ++claimed[f];
          fields_[f].offset = length7;
          length7 += StorageWidthOf(fields_[f].type, fields_[f].width);
        }
        // Compared only while every field of the run belongs to this file; otherwise the sum would
        // rest on the wrong fields and add a misleading second message.
        if (usable && d.recordLength != length7) {
          Problem("the record length of " + label + " is " + std::to_string(d.recordLength) +
                  " but its fields need " + std::to_string(length7));
          usable = false;
        }
      }
      if (d.chainOrder != 'A' && d.chainOrder != 'D' && d.chainOrder != 'E') {
        Problem("the chain order of " + label + " is " + Quote(d.chainOrder) +
                ", not \"A\", \"D\" or \"E\"");
        usable = false;
      }
      if (d.detailCount < 0 || d.highestRecord < 0) {
        Problem(label + " has a negative count: detailCount " + std::to_string(d.detailCount) +
                ", highestRecord " + std::to_string(d.highestRecord));
        usable = false;
      } else if (d.detailCount > d.highestRecord) {
        // Reported without clearing usable: the file can still be read, and CheckDetailFile then
        // compares the count with the records it really reaches.
        Problem(label + " counts " + std::to_string(d.detailCount) + " live records but only " +
                std::to_string(d.highestRecord) + " were ever allocated (highestRecord)");
      }
      d.usable = usable;
      details_.push_back(d);
    }
    for (int f = masterFieldCount_ + 1; f <= fieldCount; ++f) {
      if (claimed[f] > 1) {
        Problem("field " + std::to_string(f) + " belongs to more than one detail file");
      } else if (claimed[f] == 0) {
        Problem("field " + std::to_string(f) + " belongs to no detail file's run of fields");
      }
    }
    return true;
  }

  // --- master file --------------------------------------------------------

  bool ReadMaster() {
    auto master = Open(kMasterExtension, masterRecordLength_, true);
    if (!master) return false;
    if (master->partial) {
      Problem("the master file " + FileName(kMasterExtension) +
              " does not hold a whole number of records");
    }
    if (master->count < masterCount_) {
      Problem("the master file holds " + Count(master->count, "record", "records") +
              " but the definition counts " + std::to_string(masterCount_));
    }
    const int prefixLength = MasterFieldsAt(detailFileCount_);
    const int keyWidth = fields_[1].width;
    prefixLength_ = prefixLength;
    keyWidth_ = keyWidth;
    // One entry more than there are records, so that record r starts at r times the length without
    // subtracting. Records missing from a short file stay zero and so look like masters with empty
    // chains.
    masterPrefixes_.assign(static_cast<size_t>(masterCount_ + 1) * prefixLength, '\0');
    masterKeys_.assign(static_cast<size_t>(masterCount_ + 1) * keyWidth, '\0');
    report_.masterRecords = masterCount_;
    int notLive = 0;
    std::string firstNotLive;
    // Stops at the smaller of the two counts, as the mismatch is already reported above and
    // records beyond the count are not part of the database.
    for (int r = 1; r <= std::min(masterCount_, master->count); ++r) {
      const std::string b = master->Read(r);
      PutFlat(masterPrefixes_, static_cast<size_t>(r) * prefixLength, b, 0, prefixLength);
      PutFlat(masterKeys_, static_cast<size_t>(r) * keyWidth, b, fields_[1].offset, keyWidth);
      if (b[kStatusAt] != kLiveRecord) {
        // Counts all such records but keeps the text of the first only, so a badly damaged file
        // gives one line instead of one per record.
        if (notLive++ == 0) {
          firstNotLive = std::to_string(r) + " (status " + Quote(b[kStatusAt]) + ")";
        }
      }
    }
    if (notLive > 0) {
      Problem(Count(notLive,
                    "of the master records 1 to " + std::to_string(masterCount_) +
                        " is not marked live: record ",
                    "of the master records 1 to " + std::to_string(masterCount_) +
                        " are not marked live, the first is record ") +
              firstNotLive);
    }
    // A record behind the last counted one need not exist, but if it does it has to carry the free
    // mark.
    if (masterCount_ + 1 <= master->count) {
      const std::string after = master->Read(masterCount_ + 1);
      if (after[kStatusAt] != kFreeRecord) {
        Problem("master record " + std::to_string(masterCount_ + 1) +
                ", after the last one, is not marked \"D\" (status " + Quote(after[kStatusAt]) +
                ")");
      }
    }
    return true;
  }

  // --- key index ------------------------------------------------------------

  struct Slot {
    std::string key;
    int record = 0;
    int child = 0;
  };

  // Checks the header, walks the tree from the root, then looks for what the walk did not touch:
  // nodes outside the tree and master records without a key.
  void CheckIndex() {
    const int kl = fields_[1].width;
    {
      // The key length comes first, alone, as the record length follows from it.
      auto probe = Open(kIndexExtension, 1, true);
      if (!probe) return;
      if (probe->count < 1) {
        Problem("the key index " + FileName(kIndexExtension) + " is empty");
        return;
      }
      // The first byte of the file is the key length. A length that differs from the key field
      // stops the index check, since every offset within a node is computed from it.
      const int stored = U8(probe->Read(1), 0);
      if (stored != kl) {
        Problem("the key index is made for keys of " + std::to_string(stored) +
                " characters but the key field is " + std::to_string(kl) + " wide");
        return;
      }
    }
    // Sixteen slots of key, record and child take kl + 4 bytes each, and the 17th child takes 2
    // more. For a key of 10 characters that is 16 x 14 + 2 = 226, the same as 16 x 10 + 66.
    const int nodeLength = kSlots * kl + 66;
    auto index = Open(kIndexExtension, nodeLength, true);
    if (!index) return;
    keyLength_ = kl;
    // WalkNode reads through this pointer to a local of this method, so it is valid only during
    // the walk and is cleared at the end.
    index_ = &*index;
    const std::string header = index->Read(1);
    const int lastNode = I16(header, kl);
    const int rootNode = I16(header, kl + 2);
    if (index->partial) {
      Problem("the key index does not hold a whole number of nodes");
    }
    if (lastNode < 2) {
      Problem("the key index header gives lastNode " + std::to_string(lastNode) +
              "; the first node is 2");
      return;
    }
    if (lastNode > index->count) {
      // Record 1 is the header and nodes are numbered by record, so a file of 8 records holds the
      // 7 nodes 2 to 8.
      Problem("the key index header gives lastNode " + std::to_string(lastNode) +
              " but the file holds only " + Count(index->count - 1, "node", "nodes"));
    }
    if (rootNode < 2 || rootNode > lastNode) {
      Problem("the key index root node " + std::to_string(rootNode) +
              " is outside the nodes 2 to " + std::to_string(lastNode));
      return;
    }
    lastNode_ = lastNode;
    rootNode_ = rootNode;
    visitedNode_.assign(lastNode + 1, false);
    keyRefs_.assign(masterCount_ + 1, 0);
    leafDepth_ = -1;
    WalkNode(rootNode, 0);
    int unreached = 0;
    std::string firstUnreached;
    for (int n = 2; n <= lastNode; ++n) {
      // The increment runs only for an unvisited node, so this one condition both counts them all
      // and remembers the number of the first.
      if (!visitedNode_[n] && unreached++ == 0) firstUnreached = std::to_string(n);
    }
    if (unreached > 0) {
      Problem(Count(unreached, "index node is not part of the tree: node ",
                    "index nodes are not part of the tree, the first is node ") +
              firstUnreached);
    }
    int missing = 0;
    std::string firstMissing;
    for (int r = 1; r <= masterCount_; ++r) {
      if (keyRefs_[r] == 0 && missing++ == 0) firstMissing = std::to_string(r);
      if (keyRefs_[r] > 1) {
        Problem("master record " + std::to_string(r) + " has " + std::to_string(keyRefs_[r]) +
                " keys in the index");
      }
    }
    if (missing > 0) {
      Problem(Count(missing, "master record has no key in the index: record ",
                    "master records have no key in the index, the first is record ") +
              firstMissing);
    }
    index_ = nullptr;
  }

  std::string NodeLabel(int node, int slot) const {
    return "index node " + std::to_string(node) + " slot " + std::to_string(slot);
  }

  // Visits a node, its keys and its subtrees in key order. The caller must have checked that the
  // number lies within 2 to lastNode_ and is not visited yet, because it is used as an index at
  // once.
  void WalkNode(int node, int depth) {
    visitedNode_[node] = true;
    ++report_.indexNodes;
    report_.indexLevels = std::max(report_.indexLevels, depth + 1);
    const std::string b = index_->Read(node);
    const int kl = keyLength_;
    const std::string high(kl, '\xFF');
    Slot slots[kSlots];
    for (int i = 0; i < kSlots; ++i) {
      const size_t at = static_cast<size_t>(kl + 4) * i;
      slots[i].key = b.substr(at, kl);
      slots[i].record = I16(b, at + kl);
      slots[i].child = I16(b, at + kl + 2);
    }
    const int child16 = I16(b, static_cast<size_t>(kSlots) * (kl + 4));

    // The number of keys in use: they fill the slots from 0, and the first key made wholly of FFh
    // bytes ends them. It is 16 for a full node.
    int real = 0;
    while (real < kSlots && slots[real].key != high) ++real;
    // A single child anywhere makes this an inner node, so that one with some child links lost is
    // reported as lacking them and not mistaken for a leaf.
    bool inner = child16 != 0;
    for (const Slot& s : slots) inner = inner || s.child != 0;

    for (int i = real; i < kSlots; ++i) {
      if (slots[i].key != high) {
        Problem(NodeLabel(node, i) + " holds a key after an empty slot");
        break;
      }
    }
    for (int i = real; i < kSlots; ++i) {
      if (slots[i].key == high && slots[i].record != 0) {
        Problem(NodeLabel(node, i) + " is empty but points at master record " +
                std::to_string(slots[i].record));
      }
      // An inner node with n keys has n + 1 children, and the last one sits in the first empty
      // slot. With 3 keys in slots 0 to 2, slot 3 is empty yet rightly has a child; one in slot 4
      // or later is a problem.
      const bool carriesLast = inner && i == real;
      if (slots[i].child != 0 && !carriesLast) {
        Problem(NodeLabel(node, i) + " is empty but has a child");
      }
    }
    if (child16 != 0 && real < kSlots) {
      Problem("index node " + std::to_string(node) + " is not full but has a 17th child");
    }
    if (real == 0 && (depth > 0 || inner)) {
      Problem("index node " + std::to_string(node) + " holds no key");
    }

    // Children of an inner node: one before each key and one after the last.
    std::vector<int> children;
    if (inner) {
      std::string lacking;
      for (int i = 0; i <= real; ++i) {
        // Index 16 is reached only in a full node, where the last child lies behind the slots
        // instead of in one.
        const int c = i < kSlots ? slots[i].child : child16;
        if (c == 0) lacking += (lacking.empty() ? "" : ", ") + std::to_string(i);
        children.push_back(c);
      }
      if (!lacking.empty()) {
        Problem("index node " + std::to_string(node) +
                " has children but lacks the child of slot " + lacking);
      }
      if (depth >= kMaxDepth) {
        Problem("the key index is deeper than " + std::to_string(kMaxDepth + 1) + " levels");
        // Keeps the loop below from going down, while the keys of this node are still checked.
        inner = false;
      }
    } else if (leafDepth_ < 0) {
      // The first leaf reached sets the depth that all others must share. The flag in the next
      // branch limits the message to one, as a lopsided tree would otherwise repeat it for many
      // leaves.
      leafDepth_ = depth;
    } else if (leafDepth_ != depth && !unbalancedReported_) {
      Problem("the key index is not balanced: leaves at depth " + std::to_string(leafDepth_) +
              " and " + std::to_string(depth) + " (node " + std::to_string(node) + ")");
      unbalancedReported_ = true;
    }

    // Child i is walked before key i, and the pass with i equal to real takes the last child and
    // no key. VisitKey therefore sees the keys of the whole tree in one ascending sequence, across
    // node borders too.
    for (int i = 0; i <= real && i <= kSlots; ++i) {
      if (inner) {
        const int c = children[i];
        if (c != 0 && (c < 2 || c > lastNode_)) {
          Problem(NodeLabel(node, i) + " has the child " + std::to_string(c) +
                  ", outside the nodes 2 to " + std::to_string(lastNode_));
        } else if (c != 0 && visitedNode_[c]) {
          // Testing the mark before descending ends the walk on a link back to an ancestor and
          // keeps a shared subtree from being counted twice.
          Problem("index node " + std::to_string(c) + " is reached twice (from " +
                  NodeLabel(node, i) + ")");
        } else if (c != 0) {
          WalkNode(c, depth + 1);
        }
      }
      if (i < real) VisitKey(node, i, slots[i]);
    }
  }

  void VisitKey(int node, int slot, const Slot& s) {
    const std::string form = CompareFormOf(s.key);
    // Only a smaller compare form is out of order; equal forms pass. The previous key becomes the
    // yardstick before the record is looked at, so deleted keys take part in the order as well.
    if (havePrevious_ && form < previousForm_) {
      Problem(NodeLabel(node, slot) + ": the key " + Show(s.key) + " is out of order after " +
              Show(previousKey_));
    }
    havePrevious_ = true;
    previousForm_ = form;
    previousKey_ = s.key;
    if (s.record == 0) return;  // a deleted key, kept as a separator
    if (s.record < 0 || s.record > masterCount_) {
      Problem(NodeLabel(node, slot) + " points at master record " + std::to_string(s.record) +
              ", outside 1 to " + std::to_string(masterCount_));
      return;
    }
    // Counted even when the key text differs from the master's, so a wrong key is reported as such
    // and not also as a missing one.
    ++keyRefs_[s.record];
    if (MasterKey(s.record) != s.key) {
      Problem(NodeLabel(node, slot) + ": the key " + Show(s.key) + " points at master record " +
              std::to_string(s.record) + ", whose key is " + Show(MasterKey(s.record)));
    }
  }

  // --- detail files and chains ------------------------------------------

  void CheckDetailFile(int k) {
    Detail& d = details_[k - 1];
    if (!d.usable) return;
    const std::string ext = DetailExtension(k);
    const std::string label = "detail file " + std::to_string(k) + " (" + FileName(ext) + ")";
    bool anyChain = d.highestRecord > 0;
    for (int m = 1; m <= masterCount_ && !anyChain; ++m) {
      anyChain = I16(MasterPrefix(m), ChainSlotAt(k) + kChainHead) >= 1;
    }
    auto file = Open(ext, d.recordLength, anyChain);
    // Sized by highestRecord, not by the file, so any link up to highestRecord can be followed
    // without a further test even if the file is shorter.
    std::vector<DetailLinks> recs(d.highestRecord + 1);
    const Field& first = fields_[d.firstField];
    const size_t width = static_cast<size_t>(StorageWidthOf(first.type, first.width));
    std::string values(static_cast<size_t>(d.highestRecord + 1) * width, '\0');
    const auto value = [&](int r) { return std::string_view(values).substr(r * width, width); };
    if (file) {
      if (file->partial) Problem(label + " does not hold a whole number of records");
      if (file->count < d.highestRecord) {
        Problem(label + " holds " + Count(file->count, "record", "records") +
                " but highestRecord is " + std::to_string(d.highestRecord));
      } else if (file->count > d.highestRecord) {
        Problem(label + " holds " + Count(file->count, "record", "records") +
                ", more than highestRecord " + std::to_string(d.highestRecord));
      }
      for (int r = 1; r <= std::min(d.highestRecord, file->count); ++r) {
        const std::string b = file->Read(r);
        recs[r].status = b[kStatusAt];
        recs[r].prev = I16(b, kPreviousAt);
        recs[r].next = I16(b, kNextAt);
        recs[r].owner = I16(b, kOwnerAt);
        PutFlat(values, r * width, b, kDetailFieldsAt, width);
      }
    } else if (anyChain) {
      return;
    }
    const char firstType = fields_[d.firstField].type;

    // owner of each record as reached: 0 = not reached, -1 = free list
    std::vector<int> reachedBy(d.highestRecord + 1, 0);
    // The free list first, so that a chain running into it is named as such.
    int cur = d.freeHead;
    while (cur >= 1) {
      // This bound has to come before the mark is read, as reachedBy and recs end at
      // highestRecord.
      if (cur > d.highestRecord) {
        Problem("the free list of " + label + " links to record " + std::to_string(cur) +
                ", beyond highestRecord " + std::to_string(d.highestRecord));
        break;
      }
      if (reachedBy[cur] != 0) {
        Problem("the free list of " + label + " runs in a circle at record " + std::to_string(cur));
        break;
      }
      // The value -1 cannot be a master number, so the chain walk can tell a freed record from one
      // held by another chain.
      reachedBy[cur] = -1;
      if (recs[cur].status != kFreeRecord) {
        Problem("record " + std::to_string(cur) + " on the free list of " + label +
                " is not marked \"D\" (status " + Quote(recs[cur].status) + ")");
      }
      cur = recs[cur].next;
    }

    int live = 0;
    for (int m = 1; m <= masterCount_; ++m) {
      const std::string_view p = MasterPrefix(m);
      const int head = I16(p, ChainSlotAt(k) + kChainHead);
      const int tail = I16(p, ChainSlotAt(k) + kChainTail);
      const int count = I16(p, ChainSlotAt(k) + kChainCount);
      // Named only in a problem: most chains have none.
      const auto chain = [&] {
        return "the chain of master record " + std::to_string(m) + " in " + label;
      };
      // Without a head there is nothing to walk, so the other two slots must agree: no tail and a
      // count of 0.
      if (head < 1) {
        if (tail >= 1) Problem(chain() + " has no head but the tail " + std::to_string(tail));
        if (count != 0) Problem(chain() + " is empty but counts " + std::to_string(count));
        continue;
      }
      int cur = head, prev = -1, steps = 0;
      std::optional<std::string_view> prevValue;
      while (cur >= 1) {
        const auto at = [&] { return chain() + ", record " + std::to_string(cur); };
        if (cur > d.highestRecord) {
          Problem(chain() + " links to record " + std::to_string(cur) + ", beyond highestRecord " +
                  std::to_string(d.highestRecord));
          break;
        }
        // The mark tells three cases apart: this master's own number is a circle, -1 the free
        // list, any other number a chain walked earlier. Each ends the walk, so no record is
        // counted twice in live.
        if (reachedBy[cur] != 0) {
          if (reachedBy[cur] == m) {
            Problem(chain() + " runs in a circle at record " + std::to_string(cur));
          } else if (reachedBy[cur] < 0) {
            Problem(chain() + " reaches record " + std::to_string(cur) +
                    ", which is on the free list");
          } else {
            Problem(chain() + " reaches record " + std::to_string(cur) +
                    ", which is in the chain of master record " + std::to_string(reachedBy[cur]));
          }
          break;
        }
        reachedBy[cur] = m;
        const DetailLinks& rec = recs[cur];
        ++steps;
        ++live;
        if (rec.status != kLiveRecord) {
          Problem(at() + " is not marked live (status " + Quote(rec.status) + ")");
        }
        if (rec.owner != m) {
          Problem(at() + " names master record " + std::to_string(rec.owner) + " as its owner");
        }
        // Any link below 1 counts as none and is brought to -1, the value prev has at the head.
        // The first record of a chain may thus store 0 or -1.
        if ((rec.prev < 1 ? -1 : rec.prev) != prev) {
          Problem(at() + " links back to " + std::to_string(rec.prev) + " instead of " +
                  std::to_string(prev));
        }
        // Compares neighbours only, which is enough for the whole chain. Equal values are in order
        // both ways, and an E chain has no order to check.
        if (prevValue && d.chainOrder != 'E') {
          const int c = CompareValues(firstType, *prevValue, value(cur));
          if ((d.chainOrder == 'A' && c > 0) || (d.chainOrder == 'D' && c < 0)) {
            Problem(at() + " is out of " +
                    std::string(d.chainOrder == 'A' ? "ascending" : "descending") + " order");
          }
        }
        prevValue = value(cur);
        prev = cur;
        cur = rec.next;
      }
      // The tail and count are judged only when the walk ended at a link below 1; after a break
      // the problem is already reported and both would be wrong as a consequence. A chain 3, 5
      // with no next link ends with prev 5 and steps 2, so its tail must be 5 and its count 2.
      if (cur < 1 && prev != tail) {
        Problem(chain() + " ends at record " + std::to_string(prev) + " but its tail is " +
                std::to_string(tail));
      }
      if (cur < 1 && steps != count) {
        Problem(chain() + " holds " + Count(steps, "record", "records") + " but counts " +
                std::to_string(count));
      }
    }

    int lost = 0;
    std::string firstLost;
    for (int r = 1; r <= d.highestRecord; ++r) {
      // Relies on both walks being finished: a mark still 0 means neither the free list nor any
      // chain led to the record.
      if (reachedBy[r] == 0 && lost++ == 0) firstLost = std::to_string(r);
    }
    if (lost > 0) {
      Problem(Count(lost,
                    "record of " + label + " is neither in a chain nor on the free list: record ",
                    "records of " + label +
                        " are neither in a chain nor on the free list, the first is record ") +
              firstLost);
    }
    // Holds the number of records reached through chains, whatever their status byte says, and
    // that same number must match the definition's count.
    report_.detailRecords[k - 1] = live;
    if (live != d.detailCount) {
      Problem(label + " holds " + Count(live, "record", "records") +
              " in chains but the definition counts " + std::to_string(d.detailCount));
    }
  }

  Dos& dos_;
  CheckOptions options_;
  std::string prefix_, base_;
  CheckReport report_;
  int suppressed_ = 0;

  int masterCount_ = 0, detailFileCount_ = 0, masterFieldCount_ = 0, masterRecordLength_ = 0;
  std::vector<Field> fields_;
  std::vector<Detail> details_;
  // The status byte and chain slots, and the key, of each master record,
  // record r at r x the length in two flat strings: a few bytes a record.
  std::string masterPrefixes_, masterKeys_;
  size_t prefixLength_ = 0, keyWidth_ = 0;
  // The view points into masterPrefixes_, so it holds only while that string is unchanged, which
  // is the case once ReadMaster has finished. Valid for records 0 to masterCount_.
  std::string_view MasterPrefix(int r) const {
    return std::string_view(masterPrefixes_).substr(r * prefixLength_, prefixLength_);
  }
  std::string_view MasterKey(int r) const {
    return std::string_view(masterKeys_).substr(r * keyWidth_, keyWidth_);
  }

  Records* index_ = nullptr;
  // leafDepth_ is -1 until the walk has met its first leaf, as 0 is a real depth: that of a root
  // without children.
  int keyLength_ = 0, lastNode_ = 0, rootNode_ = 0, leafDepth_ = -1;
  bool unbalancedReported_ = false, havePrevious_ = false;
  std::string previousForm_, previousKey_;
  std::vector<bool> visitedNode_;
  std::vector<int> keyRefs_;
};

}  // namespace

// Builds a Checker for this one call, so no state carries over from one check to the next.
CheckReport CheckDatabase(Dos& dos, std::string_view drive, std::string_view name,
                          const CheckOptions& options) {
  return Checker(dos, drive, name, options).Run();
}

}  // namespace vko
