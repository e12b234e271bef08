#include "engine/repair/recover_database.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "engine/chains.h"
#include "engine/definition.h"
#include "engine/repair/chain_order.h"
#include "engine/repair/check_database.h"
#include "engine/repair/finish_delete.h"
#include "engine/repair/import_journal.h"
#include "engine/repair/index_rebuild.h"
#include "engine/repair/structure_swap.h"

namespace vko {
namespace {

constexpr int kMaxRecords = 32767;

std::string Num(int n) { return std::to_string(n); }

// The engine writes whole records; a file ending in a part of one was cut
// or torn, and what that part held cannot be told.
std::string PartRecord(const std::string& file) {
  return file + " ends in a part of a record, not a whole number of records";
}

std::string LostFromTheEnd() {
  return ": the file was cut short and the records at its end are lost. Recovery cannot "
         "bring them back; restore the file from a backup";
}

// What one detail file should hold, worked out before anything is written.
struct DetailPlan {
  bool present = false;
  int recordLength = 0;
  int highest = 0;
  int live = 0;
  int freeCount = 0;
  int freeHead = -1;
  std::vector<DetailLinks> links;   // as stored, per record
  std::vector<DetailLinks> wanted;  // as they must be
  std::vector<char> status;         // ' ', 'D' or another byte
  std::vector<int> ownerOf;         // owner of a live record, else 0
};

class Recovery {
 public:
  Recovery(Dos& dos, std::string base, RecoveryReport& report)
      : dos_(dos), base_(std::move(base)), report_(report) {}

  // Reads and judges everything; false when damage prevents a rebuild.
  bool Plan(const DatabaseDefinition& def);
  // Writes the rebuilt links, chains and counters.
  void Apply(DatabaseDefinition& def);

 private:
  void ScanMaster();
  void ScanDetail(int k);
  // False, with the problem reported, when something refers to a record past
  // the end of detail file k (`count` records).
  bool CheckEnd(int k, int count);
  void Problem(std::string text) { report_.problems.push_back(std::move(text)); }
  void Repair(std::string text) { report_.repairs.push_back(std::move(text)); }
  std::string DefinitionName() const { return DatabaseFile(base_, kDefinitionExtension); }
  std::string MasterName() const { return DatabaseFile(base_, kMasterExtension); }
  std::string DetailName(int k) const { return DatabaseFile(base_, DetailExtension(k)); }

  Dos& dos_;
  std::string base_;
  RecoveryReport& report_;
  DatabaseDefinition def_;
  int masterCount_ = 0;
  std::vector<std::string> chainAreas_;         // per master record, status and chain slots
  std::vector<std::vector<ChainEnds>> chains_;  // [k][master]
  std::vector<DetailPlan> details_;             // [k]
};

void Recovery::ScanMaster() {
  const size_t keyAt = static_cast<size_t>(MasterFieldsAt(def_.detailFileCount));
  if (!dos_.Exists(MasterName())) {
    if (def_.masterCount > 0) {
      Problem("the master file " + MasterName() + " is missing, yet the definition counts " +
              Num(def_.masterCount) + " master records");
    }
    chainAreas_.assign(1, {});
    return;
  }
  auto master = dos_.OpenExistingRecords(MasterName(), def_.masterRecordLength);
  const int64_t inFile = (master->Size() + def_.masterRecordLength - 1) / def_.masterRecordLength;
  if (master->Size() % def_.masterRecordLength != 0) {
    Problem(PartRecord("the master file " + MasterName()));
  }
  std::string record;
  chainAreas_.assign(1, {});
  int n = 1;
  for (; n <= kMaxRecords; ++n) {
    master->Read(n, record);
    if (record[kStatusAt] == kFreeRecord || record[keyAt] == '\0') break;
    if (record[kStatusAt] != kLiveRecord) {
      Problem("master record " + Num(n) + " has an unknown status byte");
    }
    chainAreas_.push_back(record.substr(0, keyAt));
  }
  masterCount_ = n - 1;
  // The master file never gets shorter: fewer records than the definition
  // counted at the last close means records were cut off the end.
  if (inFile < def_.masterCount) {
    Problem("the master file " + MasterName() + " holds only " + Num(static_cast<int>(inFile)) +
            " records, but the definition counted " + Num(def_.masterCount) + LostFromTheEnd());
  }
  // Every slot after the last master record is marked "D" or lies beyond the
  // end; a live-looking record there means a deletion that did not finish.
  for (int64_t m = n + 1; m <= inFile && m <= kMaxRecords; ++m) {
    master->Read(static_cast<int32_t>(m), record);
    if (record[kStatusAt] == kLiveRecord && record[keyAt] != '\0') {
      Problem("master record " + Num(static_cast<int>(m)) + " holds data after the end of the " +
              Num(masterCount_) + " master records (record " + Num(n) +
              " is marked deleted): a deletion of a master record did not finish");
      break;
    }
  }
}

void Recovery::ScanDetail(int k) {
  DetailPlan& plan = details_[static_cast<size_t>(k)];
  const DetailFileDef& d = def_.detail[static_cast<size_t>(k)];
  plan.recordLength = d.detailRecordLength;
  chains_[static_cast<size_t>(k)].assign(static_cast<size_t>(masterCount_) + 1, ChainEnds{});
  if (!dos_.Exists(DetailName(k))) {
    if (d.highestRecord > 0) {
      Problem("detail file " + Num(k) + " (" + DetailName(k) +
              ") is missing, yet the definition says it held " + Num(d.highestRecord) +
              (d.highestRecord == 1 ? " record" : " records"));
      return;
    }
    // Added to since the last close: the master records know.
    for (int m = 1; m <= masterCount_; ++m) {
      if (GetChainEnds(chainAreas_[static_cast<size_t>(m)], k).head > 0) {
        Problem("detail file " + Num(k) + " (" + DetailName(k) +
                ") is missing, yet master record " + Num(m) + " has records in it");
        return;
      }
    }
    return;
  }
  plan.present = true;
  auto file = dos_.OpenExistingRecords(DetailName(k), plan.recordLength);
  const int64_t inFile = (file->Size() + plan.recordLength - 1) / plan.recordLength;
  if (file->Size() % plan.recordLength != 0) {
    Problem(PartRecord("detail file " + Num(k) + " (" + DetailName(k) + ")"));
  }
  if (inFile > kMaxRecords) {
    Problem("detail file " + Num(k) + " holds more than 32767 records");
    return;
  }
  const int count = static_cast<int>(inFile);
  plan.links.assign(static_cast<size_t>(count) + 1, DetailLinks{});
  plan.status.assign(static_cast<size_t>(count) + 1, '\0');
  plan.ownerOf.assign(static_cast<size_t>(count) + 1, 0);
  std::string record;
  for (int r = 1; r <= count; ++r) {
    file->Read(r, record);
    const char status = record[kStatusAt];
    plan.status[static_cast<size_t>(r)] = status;
    plan.links[static_cast<size_t>(r)] = GetDetailLinks(record);
    if (status == kLiveRecord || status == kFreeRecord) plan.highest = r;
    if (status == kLiveRecord) plan.ownerOf[static_cast<size_t>(r)] = GetDetailOwner(record);
  }
  if (!CheckEnd(k, count)) return;
  // Records are allocated one after the other from 1, so below the highest
  // one every record is either live or free.
  std::vector<std::vector<int>> members(static_cast<size_t>(masterCount_) + 1);
  for (int r = 1; r <= plan.highest; ++r) {
    const char s = plan.status[static_cast<size_t>(r)];
    if (s == kFreeRecord) {
      ++plan.freeCount;
      continue;
    }
    if (s != kLiveRecord) {
      Problem("record " + Num(r) + " of detail file " + Num(k) +
              " is neither a live nor a free record");
      continue;
    }
    const int owner = plan.ownerOf[static_cast<size_t>(r)];
    if (owner < 1 || owner > masterCount_) {
      Problem("record " + Num(r) + " of detail file " + Num(k) + " belongs to master record " +
              Num(owner) + ", which does not exist (there are " + Num(masterCount_) + ")");
      plan.ownerOf[static_cast<size_t>(r)] = 0;
      continue;
    }
    ++plan.live;
    members[static_cast<size_t>(owner)].push_back(r);
  }

  plan.wanted = plan.links;
  int relinked = 0;
  for (int m = 1; m <= masterCount_; ++m) {
    const auto& own = members[static_cast<size_t>(m)];
    if (own.empty()) continue;
    const std::vector<int> order = ChainOrder(own, plan.links, plan.ownerOf);
    bool changed = false;
    for (size_t i = 0; i < order.size(); ++i) {
      DetailLinks& w = plan.wanted[static_cast<size_t>(order[i])];
      const DetailLinks want{static_cast<int16_t>(i == 0 ? -1 : order[i - 1]),
                             static_cast<int16_t>(i + 1 == order.size() ? -1 : order[i + 1])};
      // Below 1 means "none" whatever the value; keep a stored 0 as it is.
      const bool prevSame = want.previous < 1 ? w.previous < 1 : w.previous == want.previous;
      const bool nextSame = want.next < 1 ? w.next < 1 : w.next == want.next;
      if (!prevSame || !nextSame) {
        w = want;
        changed = true;
      }
    }
    if (changed) ++relinked;
    chains_[static_cast<size_t>(k)][static_cast<size_t>(m)] = {static_cast<int16_t>(order.front()),
                                                               static_cast<int16_t>(order.back()),
                                                               static_cast<int16_t>(order.size())};
  }
  if (relinked > 0) {
    Repair("detail file " + Num(k) + ": the links of " + Num(relinked) +
           (relinked == 1 ? " chain were completed" : " chains were completed"));
  }
  // The free list: every free record, in record order.
  int next = -1;
  for (int r = plan.highest; r >= 1; --r) {
    if (plan.status[static_cast<size_t>(r)] != kFreeRecord) continue;
    plan.wanted[static_cast<size_t>(r)].next = static_cast<int16_t>(next);
    next = r;
  }
  plan.freeHead = next;
}

bool Recovery::CheckEnd(int k, int count) {
  const DetailPlan& plan = details_[static_cast<size_t>(k)];
  // A record is written before anything links to it and a detail file never
  // gets shorter, so nothing a stopped program leaves refers past its end.
  int references = 0;
  std::string first;
  auto refer = [&](int to, const std::string& from) {
    if (to <= count) return;
    if (references++ == 0) first = from + " refers to record " + Num(to);
  };
  refer(def_.detail[static_cast<size_t>(k)].highestRecord, "the definition");
  for (int r = 1; r <= count; ++r) {
    const char s = plan.status[static_cast<size_t>(r)];
    if (s != kLiveRecord && s != kFreeRecord) continue;
    const DetailLinks& l = plan.links[static_cast<size_t>(r)];
    if (s == kLiveRecord) refer(l.previous, "record " + Num(r));
    refer(l.next, "record " + Num(r));
  }
  for (int m = 1; m <= masterCount_; ++m) {
    const ChainEnds ends = GetChainEnds(chainAreas_[static_cast<size_t>(m)], k);
    refer(ends.head, "master record " + Num(m));
    refer(ends.tail, "master record " + Num(m));
  }
  if (references == 0) return true;
  Problem("detail file " + Num(k) + " (" + DetailName(k) + ") holds only " + Num(count) +
          " records, but " + first +
          (references > 1 ? " (and " + Num(references - 1) + " more references lie past its end)"
                          : "") +
          LostFromTheEnd());
  return false;
}

bool Recovery::Plan(const DatabaseDefinition& def) {
  def_ = def;
  ScanMaster();
  details_.assign(static_cast<size_t>(kMaxDetailFiles) + 1, DetailPlan{});
  chains_.assign(static_cast<size_t>(kMaxDetailFiles) + 1, {});
  for (int k = 1; k <= def_.detailFileCount; ++k) ScanDetail(k);
  return report_.problems.empty();
}

void Recovery::Apply(DatabaseDefinition& def) {
  // Detail records first: their links are what the chains are made of.
  for (int k = 1; k <= def_.detailFileCount; ++k) {
    DetailPlan& plan = details_[static_cast<size_t>(k)];
    if (!plan.present) continue;
    auto file = dos_.OpenExistingRecords(DetailName(k), plan.recordLength);
    std::string record;
    for (int r = 1; r <= plan.highest; ++r) {
      const DetailLinks& have = plan.links[static_cast<size_t>(r)];
      const DetailLinks& want = plan.wanted[static_cast<size_t>(r)];
      if (have.previous == want.previous && have.next == want.next) continue;
      file->Read(r, record);
      PutDetailLinks(record, want);
      file->Write(r, record);
    }
    file->Flush();
  }

  // A database without master records may have lost its empty master file;
  // the index is rebuilt from an empty one.
  if (!dos_.Exists(MasterName())) dos_.OpenRecords(MasterName(), def_.masterRecordLength);

  // Master records: the chain heads, tails and counts.
  if (masterCount_ > 0 && def_.detailFileCount > 0) {
    auto master = dos_.OpenExistingRecords(MasterName(), def_.masterRecordLength);
    std::string record;
    int rewritten = 0;
    for (int m = 1; m <= masterCount_; ++m) {
      std::string area = chainAreas_[static_cast<size_t>(m)];
      for (int k = 1; k <= def_.detailFileCount; ++k) {
        PutChainEnds(area, k, chains_[static_cast<size_t>(k)][static_cast<size_t>(m)]);
      }
      if (area == chainAreas_[static_cast<size_t>(m)]) continue;
      master->Read(m, record);
      // The status byte goes back as it was read.
      record.replace(0, area.size(), area);
      master->Write(m, record);
      ++rewritten;
    }
    master->Flush();
    if (rewritten > 0) {
      Repair("the chain heads, tails and counts of " + Num(rewritten) +
             " master records were brought up to date");
    }
  }

  // The counters of the definition file.
  if (def.masterCount != masterCount_) {
    Repair("the number of master records was corrected from " + Num(def.masterCount) + " to " +
           Num(masterCount_));
  }
  def.masterCount = static_cast<int16_t>(masterCount_);
  for (int k = 1; k <= def_.detailFileCount; ++k) {
    const DetailPlan& plan = details_[static_cast<size_t>(k)];
    DetailFileDef& d = def.detail[static_cast<size_t>(k)];
    const int16_t freeHead = static_cast<int16_t>(plan.freeHead);
    if (d.detailCount != plan.live || d.highestRecord != plan.highest ||
        (d.freeHead < 1 ? freeHead >= 1 : d.freeHead != freeHead)) {
      Repair("detail file " + Num(k) + ": " + Num(plan.live) + " records in use, " +
             Num(plan.freeCount) + " free, highest record " + Num(plan.highest) +
             " (the definition said " + Num(d.detailCount) + " in use, highest " +
             Num(d.highestRecord) + ")");
    }
    d.detailCount = static_cast<int16_t>(plan.live);
    d.highestRecord = static_cast<int16_t>(plan.highest);
    d.freeHead = freeHead;
  }
  RewriteCounters(dos_, DefinitionName(), def, {.masterCount = true, .detailCounters = true});
}

std::string NormalDrive(Dos& dos, std::string_view drive) {
  std::string d(drive);
  if (d.empty()) d = dos.defaultDrive();
  if (d.size() == 1) d += ':';
  d[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(d[0])));
  return d;
}

}  // namespace

RecoveryReport RecoverDatabase(Dos& dos, std::string_view drive, std::string_view name) {
  RecoveryReport report;
  const std::string driveName = NormalDrive(dos, drive);
  const std::string base = driveName + std::string(name);
  const auto lock = dos.LockDatabase(base);
  if (!lock) {
    report.outcome = RecoveryOutcome::Locked;
    report.problems.push_back("the database " + base + " is in use by another program");
    return report;
  }
  // A change of structure that was stopped is finished or undone first: the
  // files are then those of one definition, the old or the new.
  report.repairs = FinishStructureSwap(dos, base);
  // So is the input record an import had in hand: the files are then those
  // of its last whole record, and the report says how far it got.
  if (dos.Exists(DatabaseFile(base, kDefinitionExtension))) {
    for (std::string& line : RollBackImport(dos, base)) report.repairs.push_back(std::move(line));
  }
  const bool swapped = !report.repairs.empty();
  const std::string definitionFile = DatabaseFile(base, kDefinitionExtension);
  if (!dos.Exists(definitionFile)) {
    report.outcome = RecoveryOutcome::Missing;
    report.problems.push_back("there is no definition file " + definitionFile);
    return report;
  }
  DatabaseDefinition def = LoadDefinition(dos, definitionFile);
  const bool marked = def.modifiedFlag == "1";
  if (!marked) {
    // Closed cleanly, yet a file may have been damaged or lost since (the
    // key index most of all): the check decides whether anything is done.
    const CheckReport found = CheckDatabase(dos, driveName, name);
    if (found.clean()) {
      report.outcome = swapped ? RecoveryOutcome::Recovered : RecoveryOutcome::NotInUse;
      return report;
    }
    const int count = found.problemCount();
    report.repairs.push_back("the database was not marked in use, but the check found " +
                             Num(count) + (count == 1 ? " problem" : " problems") +
                             "; what follows from the records is rebuilt");
  }
  // The counters are about to be recomputed; only the structure must hold.
  DatabaseDefinition structure = def;
  structure.masterCount = 0;
  for (auto& d : structure.detail) {
    d.detailCount = 0;
    d.highestRecord = 0;
    d.freeHead = -1;
  }
  if (const Status usable = CheckDefinition(structure); !usable) {
    report.outcome = RecoveryOutcome::Damaged;
    report.leftMarked = marked;
    report.problems.push_back("the definition file " + definitionFile +
                              " is damaged: " + usable.problem());
    return report;
  }

  // A database not marked is judged before its flag is touched: records
  // that cannot be placed leave every file as it was.
  if (!marked) {
    RecoveryReport judged;
    if (!Recovery(dos, base, judged).Plan(def)) {
      report.outcome = RecoveryOutcome::Damaged;
      report.problems = std::move(judged.problems);
      return report;
    }
    def.modifiedFlag = "1";
    RewriteCounters(dos, definitionFile, def, {.modifiedFlag = true});
  }
  // Damage left behind: the flag stays "1" on a database that came marked,
  // and goes back to "0" on one that did not.
  auto damaged = [&]() -> RecoveryReport& {
    report.outcome = RecoveryOutcome::Damaged;
    report.leftMarked = marked;
    if (!marked) {
      def.modifiedFlag = "0";
      RewriteCounters(dos, definitionFile, def, {.modifiedFlag = true});
    }
    return report;
  };

  // A master delete the stop interrupted is finished first: what is derived
  // is then rebuilt from records that hold the state after it.
  const Result<FinishedDelete> finished = FinishDelete(dos, base, def);
  if (!finished) {
    report.problems.push_back(finished.problem());
    return damaged();
  }
  report.repairs.insert(report.repairs.end(), finished.value().repairs.begin(),
                        finished.value().repairs.end());

  Recovery recovery(dos, base, report);
  if (!recovery.Plan(def)) return damaged();
  recovery.Apply(def);
  // The structure was found usable above and the counters were just rebuilt
  // from the files, so a refusal here would be damage the plan missed.
  const Result<RebuiltIndex> rebuilt = RebuildIndex(dos, base, def);
  if (!rebuilt) {
    report.problems.push_back("the key index cannot be rebuilt: " + rebuilt.problem());
    return damaged();
  }
  report.repairs.push_back("the key index was rebuilt with " + Num(rebuilt.value().masterCount) +
                           " keys");

  CheckOptions options;
  options.modifiedExpected = true;
  const CheckReport check = CheckDatabase(dos, driveName, name, options);
  if (!check.clean()) {
    report.problems.insert(report.problems.end(), check.problems.begin(), check.problems.end());
    return damaged();
  }
  def.modifiedFlag = "0";
  RewriteCounters(dos, definitionFile, def, {.modifiedFlag = true});
  report.outcome = RecoveryOutcome::Recovered;
  return report;
}

}  // namespace vko
