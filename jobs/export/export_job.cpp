/*
 * Runs an export in two phases on one object: Check tests the choices and opens the database, then
 * Go writes. WriteRows picks the loop for the record source; ReadMaster positions the engine,
 * WalkChain follows a chain, and Emit decides whether a record becomes a row, joins the running
 * group or is only counted. Row text gathers in one buffer that Flush converts and writes out. Two
 * flags in the shared state steer the loops: a stop ends them, the row limit lets them run on.
 */
#include "jobs/export/export_job.h"

#include <memory>
#include <optional>
#include <random>

#include "engine/read_only.h"
#include "jobs/export/export_format.h"
#include "jobs/export/format_headers.h"
#include "jobs/export/lookup_table.h"
#include "jobs/export/row_writer.h"
#include "platform/error_places.h"
#include "platform/export_charset.h"
#include "platform/run_time_error.h"

namespace vko::exporting {
namespace {

// WriteRow flushes once the buffer has reached this size, so a flush does not cut a row in two;
// WriteRows reserves 4096 bytes more for the row that crosses the mark.
constexpr size_t kFlushAt = 32 * 1024;
constexpr int kMaxExtractEntries = 32767 - 6;
constexpr std::string_view kWorkPrefix = "VKO";
constexpr std::string_view kWorkExtension = ".$$$";

Problem Refused(std::string_view file, const std::string& what) {
  return Problem{std::string(file) + ": " + what};
}

// Check must succeed before Go, because it opens the engine and sets the character set that Go
// uses. The database and the choices are kept as references and must outlive the object. Members
// are initialised in the order they are declared: link_ needs choices_, format_ needs link_, and
// rows_ takes the address of tables_.
class Run {
 public:
  Run(Dos& dos, const DatabaseRef& db, const ExportChoices& choices, ExportProgress* progress)
      : dos_(dos),
        db_(db),
        def_(db.definition),
        choices_(choices),
        link_(choices.link),
        format_(FormatOf(link_.format)),
        progress_(progress != nullptr ? *progress : noProgress_),
        engine_(dos, db),
        tables_(dos, choices.dates),
        rows_(link_, def_, choices.dates, &tables_, db.dataDrive),
        totals_(link_, def_) {}

  Status Check();
  ExportCounts Go();

 private:
  bool extractSource() const {
    return choices_.source == RecordSource::kExtractByEntry ||
           choices_.source == RecordSource::kExtractByMaster;
  }
  Status CheckTables();
  Status CheckExtract();
  int RowEstimate() const;
  void Flush();
  void FinishTable();
  void ReadMaster(int16_t record);
  void WalkChain();
  void Emit(bool noDetail);
  void WriteRow(bool noDetail, const Totals* totals);
  void AfterRow();
  void Poll();
  bool stop() const { return counts_.stopped; }
  // Past the row limit: records are only counted as left out.
  bool counting() const { return atLimit_; }
  std::string_view BreakValue(bool noDetail);
  std::string DriveOf(std::string_view name) const;
  void PickWorkFile();
  void WriteRows();
  void FixDifCount();
  void DiscardWorkFile();

  Dos& dos_;
  const DatabaseRef& db_;
  const DatabaseDefinition& def_;
  const ExportChoices& choices_;
  const LinkSpec& link_;
  const ExportFormat& format_;
  ExportProgress noProgress_;
  ExportProgress& progress_;
  ReadOnlyEngine engine_;
  LookupTables tables_;
  RowWriter rows_;
  Totals totals_;
  ExportCharset charset_;
  std::unique_ptr<TextWriter> output_;
  std::string buffer_;
  std::string converted_;
  ExportCounts counts_;
  std::string work_;
  bool ownWork_ = false;
  bool atLimit_ = false;
  int detailsOfMaster_ = 0;
  int breakField_ = 1;
  // A copy of the current group's break value, not a view, because it is compared after the engine
  // has moved to another record. blanks_ is the storage behind the blank value that BreakValue
  // hands out as a view.
  std::string previousBreak_;
  std::string blanks_;
  bool lastNoDetail_ = false;
};

Status Run::CheckTables() {
  for (const LinkColumn& column : link_.columns) {
    if (column.code != kLookupColumn) continue;
    const std::string file =
        db_.dataDrive + column.lookupTable + "." + std::string(kTableExtension);
    if (!dos_.Exists(file)) return Refused(file, "the lookup table does not exist");
    const Result<TableShape> shape = ReadTableShape(dos_, file);
    if (!shape) return Problem{shape.problem()};
    if (column.lookupValueColumn > shape.value().valueColumns()) {
      return Refused(file, "the link reads value column " +
                               std::to_string(column.lookupValueColumn) + ", the table has " +
                               std::to_string(shape.value().valueColumns()));
    }
  }
  return Status::Done();
}

Status Run::CheckExtract() {
  const ExtractEntries& x = choices_.extract;
  const std::string name = "the extract";
  if (x.detailFile < 0 || x.detailFile > def_.detailFileCount) {
    return Problem{name + " lists detail file " + std::to_string(x.detailFile) +
                   ", which the database does not have"};
  }
  if (choices_.source == RecordSource::kExtractByEntry && x.detailFile != 0 &&
      x.detailFile != link_.detailFile) {
    return Problem{name + " lists the records of detail file " + std::to_string(x.detailFile) +
                   ", the link reads detail file " + std::to_string(link_.detailFile)};
  }
  if (x.sortField < 0 || x.sortField > def_.fieldCount) {
    return Problem{name + " is sorted on field " + std::to_string(x.sortField) +
                   ", which the database does not have"};
  }
  if (x.entries.size() > static_cast<size_t>(kMaxExtractEntries)) {
    return Problem{name + " holds more entries than an extract can"};
  }
  // For an extract of master records the bound is 0, so -1, the mark for no detail record, is the
  // one value an entry may carry.
  const int highest =
      x.detailFile > 0 ? def_.detail[static_cast<size_t>(x.detailFile)].highestRecord : 0;
  for (size_t e = 0; e < x.entries.size(); ++e) {
    const ExtractEntries::Entry& entry = x.entries[e];
    const std::string which = name + "'s entry " + std::to_string(e + 1);
    if (entry.master < 1 || entry.master > def_.masterCount) {
      return Problem{which + " names master record " + std::to_string(entry.master) +
                     ", the database has " + std::to_string(def_.masterCount)};
    }
    if (entry.detail != -1 && (entry.detail < 1 || entry.detail > highest)) {
      return Problem{which + " names detail record " + std::to_string(entry.detail) +
                     ", which detail file " + std::to_string(x.detailFile) + " does not have"};
    }
  }
  return Status::Done();
}

// The engine is opened last, so an earlier refusal leaves no database to close. A lookup table
// ignores the chosen character set and is reported as PC.
Status Run::Check() {
  counts_.charset =
      choices_.charset.empty() ? std::string(DefaultCharset(link_.format)) : choices_.charset;
  if (counts_.charset.empty() || link_.format == kFormatTable) counts_.charset = "PC";
  Result<ExportCharset> charset = ExportCharset::Open(counts_.charset);
  if (!charset) return Problem{charset.problem()};
  if (link_.format != kFormatTable) charset_ = charset.value();
  if (link_.format == kFormatTable) {
    if (choices_.source == RecordSource::kFileOrder) {
      return Problem{
          "a lookup table is written in key order or from an extract, not in file order"};
    }
    // The first column is the table's key. Key order means the order of field 1, so for another
    // key only an extract sorted on it can put the rows in sequence.
    const int key = link_.columns.front().code;
    if (choices_.source == RecordSource::kKeyOrder && key != 1) {
      return Problem{
          "a lookup table keyed on another column than field 1 is written from an "
          "extract sorted on that field"};
    }
    if (extractSource() && choices_.extract.sortField != key) {
      return Problem{"the extract is not sorted on the lookup table's key field"};
    }
  }
  if (Status tables = CheckTables(); !tables) return tables;
  if (extractSource()) {
    if (Status extract = CheckExtract(); !extract) return extract;
  }
  if (def_.modifiedFlag == "1") {
    return Problem{"the database " + db_.databaseName +
                   " was changed and not closed; recover it first"};
  }
  switch (engine_.Open()) {
    case OpenStatus::Opened: break;
    default: return Problem{"the database " + db_.databaseName + " is in use by another program"};
  }
  return Status::Done();
}

// A link on a detail file with 250 records over 100 masters gives 250 in file order, although
// empty chains may add rows and consolidation or the row limit may take some away. FixDifCount
// needs the same value again, so this must depend on nothing that changes during the run.
int Run::RowEstimate() const {
  int estimate = def_.masterCount;
  if (link_.detailFile > 0)
    estimate = def_.detail[static_cast<size_t>(link_.detailFile)].detailCount;
  if (choices_.source == RecordSource::kExtractByEntry ||
      (choices_.source == RecordSource::kExtractByMaster && link_.detailFile == 0 &&
       choices_.extract.detailFile == 0)) {
    estimate = static_cast<int>(choices_.extract.entries.size());
  }
  return estimate;
}

void Run::Flush() {
  if (buffer_.empty()) return;
  if (charset_.keepsPcBytes()) {
    output_->Write(buffer_);
  } else {
    converted_.clear();
    counts_.replaced += static_cast<int>(charset_.Convert(buffer_, converted_));
    output_->Write(converted_);
  }
  buffer_.clear();
}

// Record 1 was written as blanks to hold the place, since the header carries the row count, known
// only at the end. The output must be closed before this reopens the same file by records and
// fills it in.
void Run::FinishTable() {
  const int length = rows_.tableRecordLength();
  std::vector<int> widths;
  for (const LinkColumn& column : link_.columns) widths.push_back(ColumnWidth(column, def_));
  std::unique_ptr<RecordFile> table = dos_.OpenRecords(work_, length);
  table->Write(1, TableHeader(widths, length, counts_.rows));
  table->Flush();
}

void Run::ReadMaster(int16_t record) {
  if (record < 1 || record > def_.masterCount) {
    RaiseOnFile(kDeviceError, place::kLinkRecordNumber, db_.File(kMasterExtension),
                "the key index names master record " + std::to_string(record));
  }
  engine_.ReadMaster(record);
  if (counting()) return;
  ++counts_.masters;
  detailsOfMaster_ = 0;
  progress_.Master(engine_.FieldBytes(1), counts_.masters);
}

std::string_view Run::BreakValue(bool noDetail) {
  const FieldDef& fd = def_.fields[static_cast<size_t>(breakField_)];
  // A break field from a detail file has no value when the master has no detail record; blanks of
  // the field's stored width stand for it, so such records in a row form one group.
  if (fd.fileNumber != 0 && noDetail) {
    blanks_.assign(static_cast<size_t>(StorageWidth(fd)), ' ');
    return blanks_;
  }
  return engine_.FieldBytes(breakField_);
}

void Run::Poll() {
  if (progress_.StopAsked()) counts_.stopped = true;
}

void Run::WriteRow(bool noDetail, const Totals* totals) {
  rows_.WriteRow(buffer_, counts_.rows, engine_, noDetail, totals);
  ++counts_.rows;
  if (buffer_.size() >= kFlushAt) Flush();
  progress_.Row(counts_.rows);
  // The limit is met by the row just written: with 252 allowed, the 252nd row sets the flag and
  // the next record is the first left out.
  if (counts_.rows >= format_.rowLimit) atLimit_ = true;
}

void Run::Emit(bool noDetail) {
  if (counting()) {
    ++counts_.leftOut;
    return;
  }
  if (choices_.consolidate) {
    const std::string_view value = BreakValue(noDetail);
    // A change of value closes the group before it. For the values A, A, B the third record first
    // writes the row for A, then starts the totals of B; WriteRows writes B after the loop. If A's
    // row used up the limit, the third record is left out, as its group could get no row.
    if (!totals_.empty() && value != previousBreak_) {
      WriteRow(lastNoDetail_, &totals_);
      totals_.Reset();
      if (counting()) {
        ++counts_.leftOut;
        return;
      }
    }
    previousBreak_.assign(value);
    totals_.Add(engine_, !noDetail);
    lastNoDetail_ = noDetail;
  } else {
    WriteRow(noDetail, nullptr);
  }
  Poll();
}

void Run::WalkChain() {
  const int k = link_.detailFile;
  engine_.FirstDetail(k);
  if (engine_.detail(k).status == StatusChainEmpty) {
    if (link_.masterColumnsPresent) Emit(true);
    return;
  }
  while (engine_.detail(k).valid() && !stop()) {
    if (!counting()) {
      ++detailsOfMaster_;
      ++counts_.details;
      progress_.Detail(detailsOfMaster_, counts_.details);
    }
    Emit(false);
    if (stop()) break;
    engine_.NextDetail(k);
  }
}

std::string Run::DriveOf(std::string_view name) const {
  if (name.size() >= 2 && name[1] == ':') return std::string(name.substr(0, 2));
  return dos_.defaultDrive();
}

// A work file of its own on the output's drive, after deleting those a
// killed run left there.
void Run::PickWorkFile() {
  work_ = NewWorkFile(dos_, DriveOf(choices_.output));
  ownWork_ = true;
}

// The DIF header's tuple count, written as an estimate, becomes the count
// of tuples written (the rows and the three heading tuples).
void Run::FixDifCount() {
  std::string estimate;
  DifCounts(estimate, static_cast<int>(link_.columns.size()), DifTupleEstimate(RowEstimate()));
  std::string written;
  DifCounts(written, static_cast<int>(link_.columns.size()), counts_.rows + kDifHeadingTuples);
  if (!charset_.keepsPcBytes()) {
    std::string converted;
    charset_.Convert(estimate, converted);
    estimate.swap(converted);
    converted.clear();
    charset_.Convert(written, converted);
    written.swap(converted);
  }
  // The file holds converted text, so both strings are converted before they are compared. Writing
  // in place works only while the lengths match, since another length would disturb the bytes
  // after it; when they differ, the estimate stays.
  if (written == estimate || written.size() != estimate.size()) return;
  std::unique_ptr<RecordFile> file = dos_.OpenRecords(work_, static_cast<int>(written.size()));
  file->Write(1, written);
  file->Flush();
}

void Run::WriteRows() {
  output_ = dos_.OpenOutput(work_, false);
  buffer_.reserve(kFlushAt + 4096);
  if (link_.format == kFormatTable) {
    buffer_.assign(static_cast<size_t>(rows_.tableRecordLength()), ' ');
  } else {
    WriteHeader(buffer_, link_, def_, {db_.databaseName, choices_.dateHeading, RowEstimate()});
  }
  if (choices_.consolidate) {
    breakField_ = BreakField(choices_.source, choices_.extract);
    totals_.Reset();
  }
  const int k = link_.detailFile;
  if (k > 0) engine_.OpenDetail(k);
  switch (choices_.source) {
    case RecordSource::kFileOrder:
      for (int m = 1; m <= def_.masterCount && !stop(); ++m) {
        ReadMaster(static_cast<int16_t>(m));
        if (k > 0) {
          WalkChain();
        } else {
          Emit(false);
        }
      }
      break;
    case RecordSource::kKeyOrder:
      for (KeyPosition at = engine_.FirstKey(); !at.atEnd && !stop(); at = engine_.NextKey()) {
        ReadMaster(at.record);
        if (k > 0) {
          WalkChain();
        } else {
          Emit(false);
        }
      }
      break;
    case RecordSource::kExtractByEntry: {
      int16_t previous = 0;
      for (const ExtractEntries::Entry& entry : choices_.extract.entries) {
        if (stop()) break;
        // previous starts at 0, a number CheckExtract lets no entry have, so the first entry
        // differs from it. With a detail file and master columns in the link, entries (5,2),
        // (5,7), (9,-1) read masters 5 and 9 once each; unconsolidated they give three rows, the
        // last with blank detail columns.
        if (entry.master != previous && link_.masterColumnsPresent) ReadMaster(entry.master);
        previous = entry.master;
        const bool detail = entry.detail != -1 && k > 0;
        if (detail) {
          engine_.ReadDetailRecord(k, entry.detail);
          if (!counting()) {
            ++detailsOfMaster_;
            ++counts_.details;
            progress_.Detail(detailsOfMaster_, counts_.details);
          }
        }
        if (detail || link_.masterColumnsPresent) Emit(!detail);
      }
      break;
    }
    case RecordSource::kExtractByMaster: {
      int16_t previous = 0;
      for (const ExtractEntries::Entry& entry : choices_.extract.entries) {
        if (stop()) break;
        // Just neighbours are compared: masters 5, 5, 9, 5 are exported as 5, 9, 5.
        if (entry.master == previous) continue;
        previous = entry.master;
        ReadMaster(entry.master);
        if (k > 0) {
          WalkChain();
        } else if (link_.masterColumnsPresent) {
          Emit(false);
        }
      }
      break;
    }
  }
  // The last group has no following record to close it, so it is written here, also after a stop.
  if (choices_.consolidate && !totals_.empty() && !counting()) {
    WriteRow(lastNoDetail_, &totals_);
  }
  // Filling the limit exactly with the last record leaves nothing out and does not count as
  // reaching it.
  counts_.limitReached = counts_.leftOut > 0;
  if (link_.format != kFormatTable) WriteTrailer(buffer_, link_);
  Flush();
  output_->Close();
  output_.reset();
  if (link_.format == kFormatTable) FinishTable();
  if (link_.format == kFormatDif) FixDifCount();
}

// After an error: the work file goes, so that no part of the export is
// left under any name. A failure to delete it is not the error to report.
void Run::DiscardWorkFile() {
  try {
    if (output_) output_->Close();
  } catch (const RunTimeError&) {
  }
  output_.reset();
  try {
    if (dos_.Exists(work_)) dos_.Delete(work_);
  } catch (const RunTimeError&) {
  }
}

// The engine is closed before the output is replaced, so an error in closing still leaves the old
// output alone. A work file named by the caller is not moved. On an exception the work file goes
// first, then the engine is closed and the same exception travels on.
ExportCounts Run::Go() {
  try {
    if (choices_.workFile.empty()) {
      PickWorkFile();
    } else {
      work_ = choices_.workFile;
    }
    WriteRows();
    engine_.Close();
    if (ownWork_) dos_.Replace(work_, choices_.output);
  } catch (...) {
    DiscardWorkFile();
    engine_.Close();
    throw;
  }
  return counts_;
}

}  // namespace

// For a link on detail file 2, an extract of file 2 gives whole chains by master, and one of
// master records goes by entry. One of file 1 also goes by entry and is then refused by
// CheckExtract.
RecordSource ExtractSourceFor(const LinkSpec& link, const ExtractEntries& extract) {
  return link.detailFile == 0 || extract.detailFile == link.detailFile
             ? RecordSource::kExtractByMaster
             : RecordSource::kExtractByEntry;
}

// Groups need equal break values next to each other. File order promises none, and by master the
// chains are walked whole, which does not follow a sort on a detail field.
bool ConsolidationOffered(RecordSource source, const ExtractEntries& extract,
                          const DatabaseDefinition& def) {
  if (source == RecordSource::kFileOrder) return false;
  if (source == RecordSource::kExtractByMaster && extract.sortField >= 1 &&
      extract.sortField <= def.fieldCount &&
      def.fields[static_cast<size_t>(extract.sortField)].fileNumber != 0) {
    return false;
  }
  return true;
}

int BreakField(RecordSource source, const ExtractEntries& extract) {
  if ((source == RecordSource::kExtractByEntry || source == RecordSource::kExtractByMaster) &&
      extract.sortField > 0) {
    return extract.sortField;
  }
  return 1;
}

ExtractEntries EntriesOf(const Extract& extract) {
  ExtractEntries out;
  out.detailFile = extract.header.detailFile;
  out.sortField = extract.header.sortField;
  out.entries.reserve(extract.entries.size());
  for (const ExtractEntry& e : extract.entries) out.entries.push_back({e.master, e.detail});
  return out;
}

// The sort key must cover the field from its first character to its end: a character field of
// width 20 needs a key length of 20, a date 3, other types 8. A link without columns gives key 0
// and does not fit.
bool ExtractFitsTable(const LinkSpec& link, const ExtractHeader& header,
                      const DatabaseDefinition& def) {
  const int key = link.columns.empty() ? 0 : link.columns.front().code;
  if (key < 1 || key > def.fieldCount || header.sortField != key) return false;
  const FieldDef& fd = def.fields[static_cast<size_t>(key)];
  const int length = fd.type == 'C' ? fd.width : (fd.type == 'D' ? 3 : 8);
  if (header.keyLength != length || header.firstKeyCharacter() != 1 || header.descending()) {
    return false;
  }
  return fd.type != 'C' || header.compareMode() == 2;
}

std::string_view OutputExtension(int format) { return FormatOf(format).extension; }

std::string WorkFilePattern(std::string_view drive) {
  return std::string(drive) + std::string(kWorkPrefix) + "?????" + std::string(kWorkExtension);
}

// The five digits written here must match the five question marks of WorkFilePattern, or leftovers
// would not be found. The remainder of 100000 has at most five digits, which keeps the padding
// count from going below zero: 42 becomes 00042.
std::string NewWorkFile(Dos& dos, std::string_view drive) {
  const std::string d(drive);
  for (const std::string& left : dos.List(WorkFilePattern(d))) dos.Delete(d + left);
  std::random_device random;
  std::string name;
  do {
    std::string number = std::to_string(random() % 100000);
    number.insert(0, 5 - number.size(), '0');
    name = d + std::string(kWorkPrefix) + number + std::string(kWorkExtension);
  } while (dos.Exists(name));
  return name;
}

Result<ExportCounts> RunExport(Dos& dos, const DatabaseRef& db, const ExportChoices& choices,
                               ExportProgress* progress) {
  Run run(dos, db, choices, progress);
  if (Status ready = run.Check(); !ready) return Problem{ready.problem()};
  return run.Go();
}

}  // namespace vko::exporting
