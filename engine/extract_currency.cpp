/*
 * Computes a digest of the records an extract rests on, and decides whether an extract read from
 * disk may still be used. ReadCheckedExtract first compares stamps, then runs the kept selection
 * again, then turns to JudgeEntries, which looks up the named records and recomputes their sort
 * keys. A step that cannot decide hands on to the next, and the first sign of age ends the work
 * with the reason in `why`. The definition must be read afresh beforehand, since its record counts
 * bound the scans.
 */
#include "engine/extract_currency.h"

#include <algorithm>
#include <set>
#include <utility>

#include "engine/extract_builder.h"
#include "engine/extract_selection.h"
#include "values/value_codec.h"

namespace vko {
namespace {

// FNV-1a over the bytes fed to it, folded to 40 bits.
class Digest {
 public:
  void Add(std::string_view bytes) {
    for (char c : bytes) {
      hash_ ^= static_cast<unsigned char>(c);
      hash_ *= 0x100000001b3ULL;
    }
  }
  // The closing ';' keeps neighbouring numbers apart: 1 then 23 feeds "1;23;", while 12 then 3
  // feeds "12;3;".
  void Add(int64_t n) { Add(std::to_string(n) + ";"); }
  uint64_t Stamp() const {
    const uint64_t folded = (hash_ ^ (hash_ >> 40)) & 0xFFFFFFFFFFULL;
    // 0 in a header means that there is no stamp, so a digest that folds to 0 becomes 1.
    return folded == 0 ? 1 : folded;
  }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// Feeds records 1..count of `file` to `add` a run at a time.
template <typename F>
void EachRecord(Dos& dos, const std::string& file, int length, int count, F&& add) {
  if (count < 1 || length < 1) return;
  const std::unique_ptr<RecordFile> f = dos.OpenExistingRecords(file, length);
  constexpr int kRun = 256;
  std::string run;
  for (int first = 1; first <= count; first += kRun) {
    const int n = std::min(kRun, count - first + 1);
    f->ReadRun(first, n, run);
    // Pads a short read with zero bytes, so that each view below has its full length. The views
    // point into `run`, which the next read overwrites: `add` must copy what it keeps.
    run.resize(static_cast<size_t>(n) * static_cast<size_t>(length), '\0');
    for (int i = 0; i < n; ++i) {
      add(first + i, std::string_view(run).substr(static_cast<size_t>(i) * length,
                                                  static_cast<size_t>(length)));
    }
  }
}

// Where field f lies in its record: after the prefix, the storage widths of
// the fields before it in the same file.
int FieldOffset(const DatabaseDefinition& def, int f) {
  const int k = def.fields[static_cast<size_t>(f)].fileNumber;
  // A master record begins with a status byte and a 6-byte chain slot per detail file, a detail
  // record with a prefix of 7 bytes. With two detail files the first master field is at 13, and
  // the next, after a field stored in 6 bytes, at 19.
  int at = k == 0 ? 1 + 6 * def.detailFileCount : 7;
  for (int g = 1; g < f; ++g) {
    if (def.fields[static_cast<size_t>(g)].fileNumber == k)
      at += StorageWidth(def.fields[static_cast<size_t>(g)]);
  }
  return at;
}

std::string Num(int64_t v) { return std::to_string(v); }

// `length` bytes of `record` from `at`, zero bytes where it is shorter (a
// definition whose record length disagrees with its fields).
std::string Slice(std::string_view record, int at, int length) {
  std::string bytes(static_cast<size_t>(length), '\0');
  for (int i = 0; i < length; ++i) {
    const size_t from = static_cast<size_t>(at + i);
    if (from < record.size()) bytes[static_cast<size_t>(i)] = record[from];
  }
  return bytes;
}

// The entry-by-entry judgement: what is out of date, or nothing.
std::string JudgeEntries(Dos& dos, const DatabaseRef& db, const Extract& x) {
  const DatabaseDefinition& def = db.definition;
  const ExtractHeader& h = x.header;
  const int k = h.detailFile;
  const FieldDef& sort = def.fields[static_cast<size_t>(h.sortField)];
  const int at = FieldOffset(def, h.sortField);
  const int width = StorageWidth(sort);

  // The master records named, and the detail records named, with what the
  // judgement needs of them.
  std::set<int16_t> masters;
  std::set<int16_t> details;
  // The first pass checks ranges and must come before the rest, as the numbers it lets through
  // index masterSeen and detailSeen without a further test. Collecting them in sets lets one scan
  // of each file serve entries in any order.
  for (int e = 1; e <= x.size(); ++e) {
    const ExtractEntry& entry = x.entry(e);
    if (entry.master < 1 || entry.master > def.masterCount) {
      return "entry " + Num(e) + " names master record " + Num(entry.master) +
             ", which was deleted";
    }
    masters.insert(entry.master);
    if (entry.detail != -1) {
      const int16_t highest = k == 0 ? 0 : def.detail[static_cast<size_t>(k)].highestRecord;
      if (k == 0 || entry.detail < 1 || entry.detail > highest) {
        return "entry " + Num(e) + " names detail record " + Num(entry.detail) +
               ", which there is not";
      }
      details.insert(entry.detail);
    }
  }
  struct Seen {
    std::string key;    // the sort field's stored value
    int16_t count = 0;  // master: records in chain k; detail: owner
    bool live = true;
  };
  std::vector<Seen> masterSeen(static_cast<size_t>(def.masterCount) + 1);
  EachRecord(dos, db.File(kMasterExtension), def.masterRecordLength, def.masterCount,
             [&](int n, std::string_view r) {
               if (!masters.contains(static_cast<int16_t>(n))) return;
               Seen& s = masterSeen[static_cast<size_t>(n)];
               if (k == 0) s.key = Slice(r, at, width);
               // The slot for file k starts at 1 + 6 * (k - 1) and the count is its last two
               // bytes: offset 5 for file 1, 11 for file 2.
               if (k != 0) s.count = GetInt16(Slice(r, 5 + 6 * (k - 1), 2), 0);
             });
  std::vector<Seen> detailSeen;
  if (k != 0) {
    const DetailFileDef& d = def.detail[static_cast<size_t>(k)];
    detailSeen.resize(static_cast<size_t>(d.highestRecord) + 1);
    EachRecord(dos, db.File(DetailExtension(k)), d.detailRecordLength, d.highestRecord,
               [&](int n, std::string_view r) {
                 if (!details.contains(static_cast<int16_t>(n))) return;
                 Seen& s = detailSeen[static_cast<size_t>(n)];
                 // A space in the first byte marks a record in use.
                 s.live = r[0] == ' ';
                 s.count = GetInt16(Slice(r, 5, 2), 0);
                 s.key = Slice(r, at, width);
               });
  }
  // The key of a master listed without detail records, built as the field would be stored: spaces
  // for text, zero bytes for a date, the number 0 for the other types.
  std::string empty(static_cast<size_t>(width), sort.type == 'C' ? ' ' : '\0');
  if (sort.type != 'C' && sort.type != 'D') PutNumber(empty, 0, 0.0);

  std::set<std::pair<int16_t, int16_t>> named;
  std::string previous;
  for (int e = 1; e <= x.size(); ++e) {
    const ExtractEntry& entry = x.entry(e);
    if (!named.insert({entry.master, entry.detail}).second) {
      return "entry " + Num(e) + " names a record an earlier entry names";
    }
    std::string stored;
    if (k == 0) {
      stored = masterSeen[static_cast<size_t>(entry.master)].key;
    } else if (entry.detail == -1) {
      // The entry says that this master has no records in file k, so one added since makes it
      // wrong.
      if (masterSeen[static_cast<size_t>(entry.master)].count > 0) {
        return "master record " + Num(entry.master) + " of entry " + Num(e) +
               " has records in detail file " + Num(k) + " now";
      }
      stored = empty;
    } else {
      const Seen& s = detailSeen[static_cast<size_t>(entry.detail)];
      if (!s.live)
        return "entry " + Num(e) + " names detail record " + Num(entry.detail) +
               ", which was deleted";
      if (s.count != entry.master) {
        return "entry " + Num(e) + " names detail record " + Num(entry.detail) +
               ", which belongs to another master record now";
      }
      stored = s.key;
    }
    std::string key = SortKeyForm(sort.type, KeyCharacters(stored, h), h);
    // Equal keys pass, as the key alone does not settle their order. The direction is not asked
    // here: the comparison relies on SortKeyForm, which gets the header, to give forms that ascend
    // in descending extracts too.
    if (e > 1 && key < previous)
      return "entries " + Num(e - 1) + " and " + Num(e) + " are out of the sort order";
    previous = std::move(key);
  }
  return {};
}

}  // namespace

uint64_t DatabaseStamp(Dos& dos, const DatabaseRef& db, int detailFile) {
  const DatabaseDefinition& def = db.definition;
  Digest d;
  d.Add(def.masterCount);
  // Linking a detail record alters the slot in its master; passing over the slots keeps the stamp
  // of a master extract as it was.
  const size_t slots = 1 + 6 * static_cast<size_t>(def.detailFileCount);
  EachRecord(dos, db.File(kMasterExtension), def.masterRecordLength, def.masterCount,
             [&](int, std::string_view r) {
               d.Add(r.substr(0, 1));
               if (r.size() > slots) d.Add(r.substr(slots));
             });
  if (detailFile >= 1 && detailFile <= def.detailFileCount) {
    const DetailFileDef& k = def.detail[static_cast<size_t>(detailFile)];
    d.Add(detailFile);
    d.Add(k.highestRecord);
    EachRecord(dos, db.File(DetailExtension(detailFile)), k.detailRecordLength, k.highestRecord,
               [&](int, std::string_view r) { d.Add(r); });
  }
  return d.Stamp();
}

std::string ExtractBaseName(std::string_view file) {
  const size_t colon = file.find(':');
  if (colon != std::string_view::npos) file.remove_prefix(colon + 1);
  // Directories go before the dot is looked for, so a dot in a directory name cuts nothing off.
  // Without a dot the whole rest is the name.
  const size_t slash = file.find_last_of("\\/");
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  return std::string(file.substr(0, file.find('.')));
}

Result<CheckedExtract> ReadCheckedExtract(Dos& dos, std::string_view file, const DatabaseRef& db,
                                          const DateStyle& style) {
  Result<Extract> read = ReadExtractFile(dos, file, db);
  if (!read) return Problem{read.problem()};
  CheckedExtract checked{std::move(read).value(), false, {}};
  const Extract& x = checked.extract;
  // The last step for an extract found right. It moves `checked` out, and what `x` refers to with
  // it, so nothing may use either afterwards.
  const auto rangesChecked = [&]() -> Result<CheckedExtract> {
    if (const Status ranges = CheckEntryRanges(file, x, db); !ranges)
      return Problem{ranges.problem()};
    return std::move(checked);
  };
  // Stamp 0 is ruled out first, so no digest is computed for an extract that has none to compare.
  if (x.header.stamp != 0 && x.header.stamp == DatabaseStamp(dos, db, x.header.detailFile)) {
    return rangesChecked();
  }
  const std::string name = ExtractBaseName(file);
  if (x.header.stamp != 0 && HasSelection(dos, db, name)) {
    const Result<ExtractRequest> kept = ReadSelection(dos, db, name, style);
    // A selection that cannot be read, sorts on another field or fails to run proves nothing about
    // the extract; its entries are judged instead.
    if (kept && kept.value().sortField == x.header.sortField) {
      const Result<SelectedExtract> again = SelectExtract(dos, db, kept.value());
      if (again) {
        if (again.value().extract.entries == x.entries &&
            again.value().extract.header.options == x.header.options) {
          return rangesChecked();
        }
        // Returned without the range check: entries of an extract out of date may name records
        // that are gone, and that is not damage.
        checked.outOfDate = true;
        checked.why = "its selection now gives other entries";
        return checked;
      }
    }
  }
  checked.why = JudgeEntries(dos, db, x);
  if (!checked.why.empty()) {
    checked.outOfDate = true;
    return checked;
  }
  return rangesChecked();
}

}  // namespace vko
