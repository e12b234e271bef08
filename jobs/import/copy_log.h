// The log of an import: what happened to each input record, as a line in
// the words of the log (the module's messages, or English by default), and
// the closing lines with the counts. Every text the log shows is put
// together here.
//
// Master lines: "WORD KEY ID TAIL", the key and the identifying text
// trimmed and the identifying text with its blank left out when empty;
// detail lines the same without it; a report line ends in " ****".
// A value not taken: "Input record R, column C: WORDS TEXT", R counting the
// input records from 1 and C the columns of the specification from 1.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vko::importing {

enum class CopyLogKind {
  MasterAdded,
  MasterUpdated,
  MasterUnchanged,  // action 1 without master columns, or a detail report un-marked it
  MasterNotFound,   // action 1 for a key not found
  MasterReport,     // action 4; `found` says which
  DetailAdded,
  DetailUpdated,
  DetailNotFound,  // action 1 for a detail not found
  DetailReport,    // action 4
  DetailFileFull,  // the detail file holds its most records: the detail is left out
  MasterFileFull,  // the master file holds its most records: the record is left out
  NoKey,           // a blank key, or one no record can have: the record is left out
  BadDate,         // `text` is no date; the field is left as it was
  BadNumber,       // `text` is not one number; the field is left as it was
  NumberTooLarge,  // `text` (field `field`) does not fit; the field gets 0
  DiskFull,        // the run stops
};

struct CopyLogLine {
  explicit CopyLogLine(CopyLogKind k, std::string keyText = {}, std::string idText = {})
      : kind(k), key(std::move(keyText)), id(std::move(idText)) {}
  CopyLogKind kind;
  std::string key;  // master lines: the key column's text; detail lines: the detail key's
  std::string id;   // master lines: the identifying column's text (or empty)
  bool found = false;
  // BadDate, BadNumber, NumberTooLarge: the input text, the input record
  // (from 1) and the column (from 1); NumberTooLarge also the field.
  std::string text;
  int record = 0;
  int column = 0;
  int field = 0;
};

// The words of the log, by default in English; the module takes them from
// its messages.
struct CopyWords {
  std::string master = "Master record";
  std::string detail = "Detail record";
  std::string added = "added.";
  std::string updated = "updated.";
  std::string unchanged = "left unchanged.";
  std::string exists = "already exists.";
  std::string notFound = "was not found.";
  std::string detailFileFull = "not added: the detail file is full.";
  std::string masterFileFull = "not added: the master file is full.";
  std::string noKey = "An input record without a usable key was left out.";
  std::string badDate = "This date cannot be read:";
  std::string badNumber = "This is not one number, the field keeps its value:";
  std::string inputRecord = "Input record";
  std::string column = "column";
  std::string tooLarge = "This number does not fit its field (0 stored):";
  std::string diskFull = "The disk is full on drive";
  std::string done = "Done.";
  std::string recordsRead = "Input records read";
  std::string addedCount = "Added";
  std::string updatedCount = "Updated";
  std::string notTaken = "Values not taken";
};

std::string RenderLogLine(const CopyLogLine& line, const CopyWords& words,
                          const std::string& dataDrive);

struct CopyCounts {
  int read = 0;
  int mastersAdded = 0;
  int mastersUpdated = 0;
  int detailsAdded = 0;
  int detailsUpdated = 0;
  int valuesNotTaken = 0;  // values logged as unread or too large
};

// The closing lines of a run: the words' "done" and the six counts.
std::vector<std::string> RenderCounts(const CopyCounts& counts, const CopyWords& words);

}  // namespace vko::importing
