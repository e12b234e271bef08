// The export: the records of a database, in one of four orders, written as
// the rows of a link specification into an output file.
//
// Record sources:
//   file order       master records 1 .. masterCount
//   key order        the key index from its first entry to its end
//   extract by entry each entry in turn: its master record (read when it
//                    differs from the entry before and the link has master
//                    columns) with the entry's detail record, or without one
//   extract by master each entry's master record once (an entry repeating
//                    the master before it is skipped), with its whole chain
// With a detail file a master record gives one row per record of its chain;
// without detail records one row with blank detail columns, and that only
// when the link has master columns.
//
// Consolidation writes one row per group of consecutive records with the
// same value of the break field, from the group's totals (row_writer.h).
//
// Everything that could stop the run is looked at before the output file is
// opened, and refused with a problem naming the file: a lookup table that
// is missing, damaged or has fewer value columns than the link reads; an
// extract entry naming a master or detail record the database does not
// have; an extract made for another detail file than the link reads; an
// unknown export character set; a database in use or marked changed. Once
// writing has begun the run writes the header, the rows and the trailer; a
// stop asked for and the format's row limit only shorten the rows.
//
// The output appears whole or not at all: the run writes a work file
// ("VKOnnnnn.$$$") on the output's drive and puts it in the output's place
// in one step when the trailer is written, also when a stop or the row
// limit shortened the rows (the counts say so). A run-time error deletes
// the work file and travels on; the old output, if any, stays as it was.
// Work files left by a killed run are deleted when the next run starts.
// After the row limit the run goes on through the records without writing,
// to count those left out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/extract.h"
#include "jobs/export/link_spec.h"
#include "platform/dos.h"
#include "platform/result.h"
#include "values/database_ref.h"
#include "values/dates.h"

namespace vko::exporting {

enum class RecordSource {
  kFileOrder = 1,
  kKeyOrder = 2,
  kExtractByEntry = 3,
  kExtractByMaster = 4,
};

// The entries of an extract, as its reader gives them.
struct ExtractEntries {
  int detailFile = 0;  // the detail file it lists, 0 for master records
  int sortField = 0;
  struct Entry {
    int16_t master = 0;
    int16_t detail = -1;
  };
  std::vector<Entry> entries;
};

// The entries of an extract file read and checked by its reader.
ExtractEntries EntriesOf(const Extract& extract);

// Whether an extract can give the rows of a lookup table link: sorted on
// the table's key field, ascending, with the whole field as its key (8
// bytes for a number, 3 for a date) and character keys in comparison form
// mode 2, the form the table's search compares in.
bool ExtractFitsTable(const LinkSpec& link, const ExtractHeader& header,
                      const DatabaseDefinition& def);

struct ExportChoices {
  LinkSpec link;
  RecordSource source = RecordSource::kFileOrder;
  ExtractEntries extract;  // for the two extract sources
  bool consolidate = false;
  std::string output;  // the output file's DOS name
  // A work file the caller names and puts in place itself: the run writes
  // it and leaves it complete, or deletes it on an error; `output` is then
  // not used. Empty: the run makes its own beside `output`.
  std::string workFile;
  // The export character set as iconv names it ("PC" for the PC set);
  // empty: the format's own (DefaultCharset).
  std::string charset;
  DateStyle dates;          // the user's date form and today
  std::string dateHeading;  // heading of date and blank columns
};

// The source an extract gives for `link`: by master record when the link
// has no detail file or the extract lists the link's detail file, else by
// entry.
RecordSource ExtractSourceFor(const LinkSpec& link, const ExtractEntries& extract);
// Whether consolidation may be asked for, and on which field.
bool ConsolidationOffered(RecordSource source, const ExtractEntries& extract,
                          const DatabaseDefinition& def);
int BreakField(RecordSource source, const ExtractEntries& extract);
// The output file's extension for `format`, without the point.
std::string_view OutputExtension(int format);

struct ExportCounts {
  int masters = 0;            // master records read
  int details = 0;            // detail records read
  int rows = 0;               // rows written
  bool stopped = false;       // the progress asked to stop
  bool limitReached = false;  // the format's row limit left records out
  // Records that reached no row because of the row limit (each master or
  // detail record that would have given a row or joined a group's).
  int leftOut = 0;
  std::string charset;  // the character set written ("PC" for the PC set)
  // Characters of the texts the character set has no place for, each
  // written as "?".
  int replaced = 0;
};

// What the run tells while it goes; the dialogue shows it.
class ExportProgress {
 public:
  virtual ~ExportProgress() = default;
  virtual void Master(std::string_view firstField, int masters) {
    (void)firstField;
    (void)masters;
  }
  virtual void Detail(int ofMaster, int total) {
    (void)ofMaster;
    (void)total;
  }
  virtual void Row(int rows) { (void)rows; }
  // Asked after every row (and every record added to a group): true stops.
  virtual bool StopAsked() { return false; }
};

// The pattern of the export's work files on `drive` ("B:").
std::string WorkFilePattern(std::string_view drive);
// A work file name on `drive` that no file has, after deleting the work
// files killed runs left there.
std::string NewWorkFile(Dos& dos, std::string_view drive);

// Runs the export of `db` (its definition as it stands) into choices.output.
Result<ExportCounts> RunExport(Dos& dos, const DatabaseRef& db, const ExportChoices& choices,
                               ExportProgress* progress = nullptr);

}  // namespace vko::exporting
