#include "jobs/restructure/restructure.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/chains.h"
#include "engine/definition.h"
#include "engine/repair/structure_swap.h"
#include "platform/record_cache.h"
#include "values/database_ref.h"

namespace vko::restructure {
namespace {

// The cache of each file of the conversion: the old file is read in order,
// the work file written in order, so a few pages are enough.
constexpr size_t kConversionCacheBytes = 256 * 1024;

// The kind a value keeps through a restructure: character, date or number.
char KindOf(const FieldDef& f) { return f.type == 'C' || f.type == 'D' ? f.type : 'N'; }

// Where the fields of one file lie in its records.
struct Layout {
  int prefix = 0;
  std::vector<int> fields;   // field numbers, in order
  std::vector<int> offsets;  // where each begins
  int length = 0;
};

std::vector<int> FieldsOf(const DatabaseDefinition& def, int file) {
  std::vector<int> fields;
  if (file == 0) {
    for (int f = 1; f <= def.masterFieldCount; ++f) fields.push_back(f);
  } else {
    const DetailFileDef& d = def.detail[static_cast<size_t>(file)];
    for (int i = 0; i < d.detailFieldCount; ++i) fields.push_back(d.firstField + i);
  }
  return fields;
}

Layout LayoutOf(const DatabaseDefinition& def, int file, int prefix) {
  Layout layout;
  layout.prefix = prefix;
  layout.fields = FieldsOf(def, file);
  int at = prefix;
  for (const int f : layout.fields) {
    layout.offsets.push_back(at);
    at += StorageWidth(def.fields[static_cast<size_t>(f)]);
  }
  layout.length = at;
  return layout;
}

int OldPrefix(const Restructure& plan) {
  return plan.file == 0 ? MasterFieldsAt(plan.oldDef.detailFileCount) : kDetailFieldsAt;
}
int NewPrefix(const Restructure& plan) {
  return OldPrefix(plan) + (plan.newDetailFile && plan.file == 0 ? kChainSlotLength : 0);
}

// What a record of the file holds, as kinds and storage widths.
std::vector<std::pair<char, int>> Shape(const DatabaseDefinition& def, int file) {
  std::vector<std::pair<char, int>> shape;
  for (const int f : FieldsOf(def, file)) {
    const FieldDef& fd = def.fields[static_cast<size_t>(f)];
    shape.emplace_back(KindOf(fd), StorageWidth(fd));
  }
  return shape;
}

std::string Num(int n) { return std::to_string(n); }

std::string FileWords(int file) {
  return file == 0 ? "the master record" : "detail file " + Num(file);
}

}  // namespace

Restructure PlanOf(const DatabaseDefinition& inForce, const WorkingDefinition& w,
                   const std::string& today) {
  Restructure plan;
  plan.oldDef = inForce;
  plan.newDef = SavedDefinition(inForce, w, today);
  plan.newDetailFile = w.newDetailFile;
  plan.file = w.newDetailFile ? 0 : w.currentFile;
  plan.fieldMap = w.newDetailFile ? IdentityFieldMap() : w.fieldMap;
  plan.convert = w.convertNeeded || w.newDetailFile;
  return plan;
}

Status CheckRestructure(const Restructure& plan) {
  const DatabaseDefinition& was = plan.oldDef;
  const DatabaseDefinition& now = plan.newDef;
  if (const Status s = CheckDefinition(was); !s)
    return Problem{"the old definition: " + s.problem()};
  if (const Status s = CheckDefinition(now); !s)
    return Problem{"the new definition: " + s.problem()};
  if (plan.file < 0 || plan.file > was.detailFileCount) {
    return Problem{"there is no detail file " + Num(plan.file)};
  }
  const int added = plan.newDetailFile ? 1 : 0;
  if (plan.newDetailFile && (plan.file != 0 || !plan.convert)) {
    return Problem{"a new detail file rewrites the master file"};
  }
  if (now.detailFileCount != was.detailFileCount + added) {
    return Problem{"the new definition has " + Num(now.detailFileCount) + " detail files, not " +
                   Num(was.detailFileCount + added)};
  }
  for (int j = 0; j <= was.detailFileCount; ++j) {
    if (plan.convert && j == plan.file) continue;
    if (Shape(was, j) != Shape(now, j)) {
      return Problem{"the layout of " + FileWords(j) +
                     " changes, yet its records are not converted"};
    }
  }
  if (!plan.convert) return Status::Done();
  const std::vector<int> oldFields = FieldsOf(was, plan.file);
  std::vector<bool> taken(kMaxFields + 1, false);
  for (const int f : FieldsOf(now, plan.file)) {
    const int from = plan.fieldMap[static_cast<size_t>(f)];
    if (from == 0) continue;
    if (from < oldFields.front() || from > oldFields.back()) {
      return Problem{"field " + Num(f) + " takes its value from field " + Num(from) +
                     ", which is no field of " + FileWords(plan.file)};
    }
    if (taken[static_cast<size_t>(from)]) {
      return Problem{"the value of field " + Num(from) + " would go to two fields"};
    }
    taken[static_cast<size_t>(from)] = true;
    if (KindOf(was.fields[static_cast<size_t>(from)]) !=
        KindOf(now.fields[static_cast<size_t>(f)])) {
      return Problem{"field " + Num(f) + " is of another kind than field " + Num(from) +
                     " whose value it takes"};
    }
  }
  return Status::Done();
}

namespace {

// The conversion of one file's records, its layouts worked out once.
class RecordConverter {
 public:
  explicit RecordConverter(const Restructure& plan)
      : before_(LayoutOf(plan.oldDef, plan.file, OldPrefix(plan))),
        after_(LayoutOf(plan.newDef, plan.file, NewPrefix(plan))),
        chainSlot_(after_.prefix > before_.prefix ? plan.newDef.detailFileCount : 0) {
    for (const int f : after_.fields) {
      const FieldDef& field = plan.newDef.fields[static_cast<size_t>(f)];
      Move move;
      move.empty = EmptyValue(field);
      const int source = plan.fieldMap[static_cast<size_t>(f)];
      for (size_t j = 0; source > 0 && j < before_.fields.size(); ++j) {
        if (before_.fields[j] != source) continue;
        move.from = before_.offsets[j];
        move.length = std::min(static_cast<int>(move.empty.size()),
                               StorageWidth(plan.oldDef.fields[static_cast<size_t>(source)]));
      }
      moves_.push_back(std::move(move));
    }
  }

  const Layout& before() const { return before_; }
  const Layout& after() const { return after_; }

  std::string Convert(std::string_view from) const {
    // The old record is `from` cut to its length, or filled up to it with
    // zero bytes; its bytes are copied straight from `from`.
    const size_t oldLength = static_cast<size_t>(before_.length);
    const std::string_view held = from.substr(0, std::min(from.size(), oldLength));
    const auto copyOld = [&](char* to, size_t at, size_t n) {
      const size_t have = at < held.size() ? std::min(n, held.size() - at) : 0;
      std::memcpy(to, held.data() + at, have);
      std::memset(to + have, 0, n - have);
    };
    std::string record;
    record.reserve(static_cast<size_t>(std::max(after_.length, after_.prefix)));
    const size_t prefix = std::min(static_cast<size_t>(before_.prefix), oldLength);
    record.resize(prefix);
    copyOld(record.data(), 0, prefix);
    if (chainSlot_ > 0) {
      record.resize(static_cast<size_t>(after_.prefix), '\0');
      PutChainEnds(record, chainSlot_, ChainEnds{});
    }
    for (const Move& move : moves_) {
      const size_t at = record.size();
      record += move.empty;
      if (move.from >= 0) {
        // The value over the empty one: as many bytes as the old record
        // has from the field on, at most its length.
        const size_t source = static_cast<size_t>(move.from);
        const size_t length = static_cast<size_t>(move.length);
        if (source > oldLength) throw std::out_of_range("field beyond the old record");
        const size_t n = std::min(length, oldLength - source);
        if (n < length) record.erase(at + n, length - n);
        copyOld(record.data() + at, source, n);
      }
    }
    return record;
  }

 private:
  // Where a new field's value comes from: `length` bytes at `from` of the
  // old record over its empty value, or nothing (from < 0).
  struct Move {
    std::string empty;
    int from = -1;
    int length = 0;
  };
  Layout before_;
  Layout after_;
  int chainSlot_;  // the chain slot a new detail file adds (0: none)
  std::vector<Move> moves_;
};

}  // namespace

FieldMoves MovesOf(const Restructure& plan) {
  FieldMoves moves{};
  for (int j = 0; j <= plan.oldDef.detailFileCount; ++j) {
    const std::vector<int> was = FieldsOf(plan.oldDef, j);
    const std::vector<int> now = FieldsOf(plan.newDef, j);
    if (plan.convert && j == plan.file) {
      for (const int f : now) {
        const int from = plan.fieldMap[static_cast<size_t>(f)];
        if (from > 0) moves[static_cast<size_t>(from)] = f;
      }
      continue;
    }
    for (size_t i = 0; i < was.size() && i < now.size(); ++i) {
      moves[static_cast<size_t>(was[i])] = now[i];
    }
  }
  return moves;
}

std::string ConvertRecord(const Restructure& plan, std::string_view from) {
  return RecordConverter(plan).Convert(from);
}

Status RunRestructure(Dos& dos, const std::string& dataDrive, const std::string& name,
                      char workDrive, const Restructure& plan, RestructureObserver* observer) {
  if (const Status s = CheckRestructure(plan); !s) return s;
  const std::string base = dataDrive + name;
  StructureSwap swap;
  swap.file = plan.convert ? plan.file : kNoDataFile;
  swap.newDetailFile = plan.newDetailFile ? plan.newDef.detailFileCount : 0;
  swap.workDrive = workDrive;

  const auto writer = [&](const std::string& workFile) {
    // The counts of the file as the definition on disk has them.
    const DatabaseDefinition disk = LoadDefinition(dos, DatabaseFile(base, kDefinitionExtension));
    const int count = plan.file == 0 ? disk.masterCount
                                     : disk.detail[static_cast<size_t>(plan.file)].highestRecord;
    const std::string oldName = DatabaseFile(
        base, plan.file == 0 ? std::string(kMasterExtension) : DetailExtension(plan.file));
    const RecordConverter converter(plan);
    const Layout& before = converter.before();
    const Layout& after = converter.after();
    // Both files go a page of records at a time: the old one through a
    // read cache, the work file written back in runs at its Flush or as its
    // held records outgrow the cache (it takes the old file's place only
    // once complete and flushed).
    std::unique_ptr<RecordFile> old;
    if (count > 0 || dos.Exists(oldName)) {
      old = CacheRecords(dos.OpenExistingRecords(oldName, before.length), WriteBack::AtOnce,
                         kConversionCacheBytes);
    }
    auto work = CacheRecords(dos.OpenRecords(workFile, after.length), WriteBack::Deferred,
                             kConversionCacheBytes);
    std::string record;
    for (int r = 1; r <= count; ++r) {
      old->Read(r, record);
      if (observer && !before.fields.empty()) {
        const int first = before.fields.front();
        observer->Converted(
            r,
            std::string_view(record).substr(
                static_cast<size_t>(before.offsets.front()),
                static_cast<size_t>(StorageWidth(plan.oldDef.fields[static_cast<size_t>(first)]))));
      }
      work->Write(r, converter.Convert(record));
    }
    work->Flush();
  };
  const SpecUpdate specs =
      BringSpecsAlong(dos, dataDrive, name, plan.oldDef, plan.newDef, MovesOf(plan));
  const Status done = SwapStructure(
      dos, base, swap, plan.newDef, writer,
      [observer] {
        if (observer) observer->Copied();
      },
      specs.files);
  if (done && observer) observer->SpecsBroughtAlong(specs);
  return done;
}

}  // namespace vko::restructure
