#include "jobs/import/copy_job.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/key_index.h"
#include "jobs/import/value_conversion.h"
#include "platform/run_time_error.h"
#include "platform/space_budget.h"
#include "values/format_number.h"
#include "values/mbf.h"
#include "values/text.h"
#include "values/value_codec.h"

namespace vko::importing {
namespace {

class CopyRun {
 public:
  CopyRun(Engine& engine, const CopySpec& spec, const DatabaseDefinition& def,
          const DateStyle& style, CopyObserver& observer)
      : engine_(engine), spec_(spec), def_(def), style_(style), observer_(observer) {}

  // Works on one input record; false when the run must stop.
  // `number` counts the input records from 1.
  bool Record(const std::vector<std::string>& texts, int number) {
    texts_ = &texts;
    record_ = number;
    Convert();
    const std::string& keyText = texts[static_cast<size_t>(spec_.keyColumn)];
    const std::string key = Stored(spec_.keyColumn);
    // A key of bytes 255 alone is the key index's mark of an empty slot:
    // no record can have it. A key or identifying value that did not read
    // finds nothing that is meant.
    if (IsBlank(keyText) || key.find_first_not_of('\xFF') == std::string::npos ||
        Unread(spec_.keyColumn) || Unread(spec_.identifyingColumn)) {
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
      default: return true;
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

  bool Unread(int column) const {
    return column >= 0 && converted_[static_cast<size_t>(column)].unread;
  }

  // A value not taken, logged with its record and column, and counted.
  void LogValue(CopyLogKind kind, size_t column, int field = 0) {
    CopyLogLine line(kind);
    line.text = (*texts_)[column];
    line.record = record_;
    line.column = static_cast<int>(column) + 1;
    line.field = field;
    Log(line);
    ++counts.valuesNotTaken;
  }

  // Every column's converted value; a text that is no value of its field's
  // type is logged once, here.
  void Convert() {
    converted_.assign(spec_.columns.size(), ConvertedValue{});
    for (size_t i = 0; i < spec_.columns.size(); ++i) {
      if (spec_.columns[i].target == 0) continue;
      converted_[i] = ConvertColumn((*texts_)[i], Target(i), spec_.dateFormat, style_);
      if (converted_[i].unread) {
        LogValue(Target(i).type == 'D' ? CopyLogKind::BadDate : CopyLogKind::BadNumber, i);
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
      if (converted_[i].unread) continue;  // logged; the field keeps its value
      const AppliedValue v =
          ApplyColumn(def_.fields[f], spec_.columns[i].op, converted_[i], engine_.FieldBytes(f));
      if (v.overflow) LogValue(CopyLogKind::NumberTooLarge, i, f);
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
                        !IsBlank(Text(spec_.detailKeyColumn)) && !Unread(spec_.detailKeyColumn);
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
      case kActionReport: LogDetail(CopyLogKind::DetailReport, found); break;
      default: break;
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
  int record_ = 0;
  std::vector<ConvertedValue> converted_;
  SpaceBudget space_{kCopyMinimumFreeSpace, MostBytesOfAnAdd(def_)};
};

}  // namespace

Result<CopyOutcome> RunCopy(Dos& dos, DatabaseRef db, CopySpec spec, CopyInput& input,
                            const DateStyle& style, CopyObserver& observer,
                            const CopyProgress& progress) {
  if (Status s = CheckCopySpec(spec, db.definition); !s) return Problem{s.problem()};
  ImportJournal journal(dos, db.Base(), db.definition);
  Engine engine(journal.dos(), db);
  switch (engine.OpenDatabase()) {
    case OpenStatus::InUse: return Problem{"the database is in use by another program"};
    case OpenStatus::Modified:
      return Problem{"the database was changed and not closed properly: recover it first"};
    case OpenStatus::Opened: break;
  }
  CopyOutcome outcome;
  CopyRun run(engine, spec, db.definition, style, observer);
  bool inRecord = false;
  try {
    engine.RequireWritableFiles();
    if (spec.detailFile > 0) engine.SelectDetailFile(spec.detailFile);
    journal.Start(progress.input, progress.resumeAfter);
    // The records a stopped run had done already are read and passed over.
    int number = 0;
    std::vector<std::vector<std::string>> batch(kCopyBatch);
    while (number < progress.resumeAfter && input.Next(batch[0])) ++number;
    bool going = true;
    while (going) {
      size_t filled = 0;
      while (filled < batch.size() && input.Next(batch[filled])) {
        ++filled;
        ++run.counts.read;
      }
      if (filled == 0) break;
      for (size_t i = 0; i < filled && going; ++i) {
        inRecord = true;
        if (!run.Record(batch[i], number + 1)) {
          // Stopped before anything of this record was written.
          inRecord = false;
          going = false;
          outcome.end = CopyEnd::DiskFull;
          break;
        }
        engine.FlushMaster();
        journal.Commit(++number);
        inRecord = false;
        if (observer.Interrupted()) {
          going = false;
          outcome.end = CopyEnd::Cancelled;
        }
      }
      if (filled < batch.size()) break;
    }
    engine.FlushMaster();
    engine.CloseDatabase();
    journal.Settle(outcome.end == CopyEnd::AllRead);
  } catch (...) {
    // What is done stays done: the files are closed, unless a run-time
    // error came from a change or an input record was in hand (then nothing
    // more is written and the database stays marked for recovery, which
    // undoes that record). The same for keys that ran out at the interrupt
    // prompt.
    if (!engine.failed() && !inRecord) {
      try {
        engine.FlushMaster();
        engine.CloseDatabase();
        journal.Settle(false);
      } catch (const RunTimeError&) {
      }
    }
    throw;
  }
  outcome.counts = run.counts;
  return outcome;
}

}  // namespace vko::importing
