#include "jobs/import/copy_job.h"

#include <algorithm>

#include "engine/key_index.h"
#include "engine/engine.h"
#include "jobs/import/value_conversion.h"
#include "platform/run_time_error.h"
#include "platform/space_budget.h"
#include "values/format_number.h"
#include "values/mbf.h"
#include "values/value_codec.h"

namespace vko::importing {
namespace {

bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// The empty value of a field: blanks, 0, or no date.
std::string EmptyValue(const FieldDef& field) {
  if (field.type == 'C') return std::string(static_cast<size_t>(field.width), ' ');
  if (field.type == 'D') return EmptyDate();
  return *EncodeMbf(0);
}

class CopyRun {
 public:
  CopyRun(Engine& engine, const CopySpec& spec, const DatabaseDefinition& def,
          const DateStyle& style, CopyObserver& observer)
      : engine_(engine), spec_(spec), def_(def), style_(style), observer_(observer) {}

  // Works on one input record; false when the run must stop.
  bool Record(const std::vector<std::string>& texts) {
    texts_ = &texts;
    Convert();
    const std::string& keyText = texts[static_cast<size_t>(spec_.keyColumn)];
    const std::string key = Stored(spec_.keyColumn);
    // A key of bytes 255 alone is the key index's mark of an empty slot:
    // no record can have it.
    if (IsBlank(keyText) || key.find_first_not_of('\xFF') == std::string::npos) {
      Log(CopyLogLine(CopyLogKind::NoKey));
      return true;
    }
    engine_.FlushMaster();
    const bool match = FindMaster(key);
    const int action = match ? spec_.masterFound : spec_.masterNotFound;
    switch (action) {
      case kActionUpdate:
        if (!match) {
          LogMaster(CopyLogKind::MasterNotFound);
          return true;
        }
        if (spec_.identifyingColumn < 0) engine_.ReadMaster(engine_.keyPosition().record);
        if (spec_.masterColumnsPresent) {
          ApplyColumns(0);
          engine_.MarkMasterDirty();
        }
        break;
      case kActionAdd:
        if (engine_.MasterFileFull()) {
          LogMaster(CopyLogKind::MasterFileFull);
          return true;
        }
        for (int f = 2; f <= def_.masterFieldCount; ++f) {
          engine_.SetFieldBytes(f, EmptyValue(def_.fields[f]));
        }
        engine_.SetFieldBytes(1, key);
        ApplyColumns(0);
        if (!RoomToAdd()) return false;
        engine_.AddMaster();
        ++counts.mastersAdded;
        LogMaster(CopyLogKind::MasterAdded);
        break;
      case kActionReport: {
        CopyLogLine line = MasterLine(CopyLogKind::MasterReport);
        line.found = match;
        Log(line);
        return true;
      }
      default:
        return true;
    }
    return DetailStep(action == kActionUpdate);
  }

  CopyCounts counts;

 private:
  void Log(const CopyLogLine& line) { observer_.Log(line); }

  CopyLogLine MasterLine(CopyLogKind kind) const {
    CopyLogLine line(kind, Text(spec_.keyColumn), Text(spec_.identifyingColumn));
    return line;
  }
  void LogMaster(CopyLogKind kind) { Log(MasterLine(kind)); }
  void LogDetail(CopyLogKind kind, bool found = false) {
    CopyLogLine line(kind, Text(spec_.detailKeyColumn));
    line.found = found;
    Log(line);
  }

  std::string Text(int column) const {
    return column < 0 ? std::string() : (*texts_)[static_cast<size_t>(column)];
  }

  const FieldDef& Target(size_t i) const { return def_.fields[spec_.columns[i].target]; }

  // Every column's converted value; dates that are no dates are logged once.
  void Convert() {
    converted_.assign(spec_.columns.size(), ConvertedValue{});
    for (size_t i = 0; i < spec_.columns.size(); ++i) {
      if (spec_.columns[i].target == 0) continue;
      converted_[i] = ConvertColumn((*texts_)[i], Target(i), spec_.dateFormat, style_);
      if (converted_[i].badDate) {
        CopyLogLine line(CopyLogKind::BadDate);
        line.text = (*texts_)[i];
        Log(line);
      }
    }
  }

  // The value column `column` stores in its field, as a "=" would.
  std::string Stored(int column) const {
    const auto i = static_cast<size_t>(column);
    return ApplyColumn(Target(i), '=', converted_[i], {}).bytes;
  }

  bool FindMaster(const std::string& key) {
    KeyPosition at = engine_.FindByKey(key);
    if (!at.found) return false;
    if (spec_.identifyingColumn < 0) return true;
    const int idField = spec_.columns[static_cast<size_t>(spec_.identifyingColumn)].target;
    const std::string id = Stored(spec_.identifyingColumn);
    for (;;) {
      engine_.ReadMaster(at.record);
      const std::string_view stored = engine_.FieldBytes(1);
      if (CompareKeys(stored, PadText(key, stored.size()), static_cast<int>(stored.size())) != 0) {
        return false;
      }
      if (engine_.FieldBytes(idField) == id) return true;
      at = engine_.NextKey();
      if (at.atEnd || !at.found) return false;
    }
  }

  // Copies the columns into the master fields 2..masterFieldCount (file 0)
  // or into the fields of the detail file after its first field.
  void ApplyColumns(int file) {
    const int first = file == 0 ? 0 : def_.detail[file].firstField;
    for (size_t i = 0; i < spec_.columns.size(); ++i) {
      const int f = spec_.columns[i].target;
      if (f == 0 || def_.fields[f].fileNumber != file) continue;
      if (file == 0 ? (f < 2 || f > def_.masterFieldCount) : f == first) continue;
      const AppliedValue v =
          ApplyColumn(def_.fields[f], spec_.columns[i].op, converted_[i], engine_.FieldBytes(f));
      if (v.overflow) {
        CopyLogLine line(CopyLogKind::NumberTooLarge);
        line.text = (*texts_)[i];
        line.field = f;
        Log(line);
      }
      engine_.SetFieldBytes(f, v.bytes);
    }
  }

  // The free space check before every add; the observer is asked only when
  // the adds since its last answer could have used what it allowed.
  bool Room() {
    return space_.Room([this] { return observer_.FreeSpace(); });
  }

  bool RoomToAdd() {
    if (Room()) return true;
    Log(CopyLogLine(CopyLogKind::DiskFull));
    return false;
  }

  // After a master update or add: the detail record of this input record.
  // The master update's line waits for the detail action, which may leave
  // the master unchanged after all.
  bool DetailStep(bool masterUpdated) {
    const bool detail = spec_.detailFile > 0 && spec_.detailKeyColumn >= 0 &&
                        !IsBlank(Text(spec_.detailKeyColumn));
    if (!detail) {
      if (masterUpdated) LogUpdate();
      return true;
    }
    const std::string chainValue = Stored(spec_.detailKeyColumn);
    int action = kActionAdd;
    bool found = false;
    if (spec_.detailFound != kActionAdd || spec_.detailNotFound != kActionAdd) {
      engine_.FindDetail(chainValue);
      found = engine_.detail().valid();
      action = found ? spec_.detailFound : spec_.detailNotFound;
    }
    bool fileFull = false;
    bool room = true;
    if (action == kActionAdd) {
      engine_.PrepareDetail(chainValue);
      fileFull = engine_.detail().status == StatusFileFull;
      // An entry-order chain puts a new record at its head, and an export
      // lists a chain head first: records read one after another would come
      // back reversed. So each goes behind the chain's last record instead,
      // and a chain written out and read back keeps its order.
      if (!fileFull && def_.detail[spec_.detailFile].chainOrder == 'E') {
        engine_.LastDetail();
        if (engine_.detail().valid()) engine_.NextDetail();
      }
      if (!fileFull && !Room()) room = false;
    }
    if (action == kActionReport || !room) engine_.DiscardMasterChanges();
    if (masterUpdated) LogUpdate();
    // The master's update reaches the file before its detail changes, so
    // that a stop between them leaves the master done and the detail not,
    // never the other way round.
    engine_.FlushMaster();
    switch (action) {
      case kActionUpdate:
        if (!found) {
          LogDetail(CopyLogKind::DetailNotFound);
          break;
        }
        ApplyColumns(spec_.detailFile);
        engine_.WriteDetail();
        ++counts.detailsUpdated;
        LogDetail(CopyLogKind::DetailUpdated);
        break;
      case kActionAdd:
        if (fileFull) {
          LogDetail(CopyLogKind::DetailFileFull);
          break;
        }
        if (!room) {
          Log(CopyLogLine(CopyLogKind::DiskFull));
          return false;
        }
        for (int f = 1; f <= def_.fieldCount; ++f) {
          if (def_.fields[f].fileNumber == spec_.detailFile) {
            engine_.SetFieldBytes(f, EmptyValue(def_.fields[f]));
          }
        }
        engine_.SetFieldBytes(def_.detail[spec_.detailFile].firstField, chainValue);
        ApplyColumns(spec_.detailFile);
        engine_.LinkDetail();
        if (engine_.detail().status == StatusFileFull) {
          LogDetail(CopyLogKind::DetailFileFull);
          break;
        }
        ++counts.detailsAdded;
        LogDetail(CopyLogKind::DetailAdded);
        break;
      case kActionReport:
        LogDetail(CopyLogKind::DetailReport, found);
        break;
      default:
        break;
    }
    return true;
  }

  // The line of a master update: updated when its columns will be written.
  void LogUpdate() {
    if (spec_.masterColumnsPresent && engine_.masterDirty()) {
      ++counts.mastersUpdated;
      LogMaster(CopyLogKind::MasterUpdated);
    } else {
      LogMaster(CopyLogKind::MasterUnchanged);
    }
  }

  Engine& engine_;
  const CopySpec& spec_;
  const DatabaseDefinition& def_;
  const DateStyle& style_;
  CopyObserver& observer_;
  const std::vector<std::string>* texts_ = nullptr;
  std::vector<ConvertedValue> converted_;
  SpaceBudget space_{kCopyMinimumFreeSpace, MostBytesOfAnAdd(def_)};
};

}  // namespace

Result<CopyOutcome> RunCopy(Dos& dos, DatabaseRef db, CopySpec spec, CopyInput& input,
                            const DateStyle& style, CopyObserver& observer) {
  if (Status s = CheckCopySpec(spec, db.definition); !s) return Problem{s.problem()};
  Engine engine(dos, db);
  switch (engine.OpenDatabase()) {
    case OpenStatus::InUse: return Problem{"the database is in use by another program"};
    case OpenStatus::Modified:
      return Problem{"the database was changed and not closed properly: recover it first"};
    case OpenStatus::Opened: break;
  }
  CopyOutcome outcome;
  CopyRun run(engine, spec, db.definition, style, observer);
  try {
    if (spec.detailFile > 0) engine.SelectDetailFile(spec.detailFile);
    std::vector<std::vector<std::string>> batch(kCopyBatch);
    bool going = true;
    while (going) {
      size_t filled = 0;
      while (filled < batch.size() && input.Next(batch[filled])) {
        ++filled;
        ++run.counts.read;
      }
      if (filled == 0) break;
      for (size_t i = 0; i < filled && going; ++i) {
        if (!run.Record(batch[i])) {
          going = false;
          outcome.end = CopyEnd::DiskFull;
        } else if (observer.Interrupted()) {
          going = false;
          outcome.end = CopyEnd::Cancelled;
        }
      }
      if (filled < batch.size()) break;
    }
    engine.FlushMaster();
    engine.CloseDatabase();
  } catch (...) {
    // What is done stays done: the master in hand is written and the files
    // closed, unless a run-time error came from a change (then nothing more
    // is written and the database stays marked for recovery). The same for
    // keys that ran out at the interrupt prompt.
    if (!engine.failed()) {
      try {
        engine.FlushMaster();
        engine.CloseDatabase();
      } catch (const RunTimeError&) {
      }
    }
    throw;
  }
  outcome.counts = run.counts;
  return outcome;
}

}  // namespace vko::importing
