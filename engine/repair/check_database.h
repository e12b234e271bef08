// Integrity check of a database, done by reading its files directly.
//
// The checker is an independent oracle: it decodes the definition, master,
// detail and key index files by their byte layouts and does not use the
// engine's own traversal, so that an engine fault is not mirrored here. Every
// walk is bounded (visited marks, record ranges, a depth limit), so damaged
// files produce problems, never a loop or a crash.
//
// What is checked:
// - definition: counts and flags in range, field and detail file tables
//   consistent, record lengths matching the fields;
// - master file: records 1..masterCount live, the record after them marked
//   "D" (or beyond the end of the file);
// - key index: header, B-tree shape (real keys first and in order, empty
//   slots with the high-value key, children in range, one level for all
//   leaves, every node reached once), every master record's key present
//   exactly once, pointing at its record;
// - chains: doubly linked from head to tail, in the file's chain order, with
//   the right owners and counts; free lists of "D" records; every record up
//   to highestRecord either in one chain or on the free list; detailCount.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace vko {

struct CheckOptions {
  // The modified flag "1" is a problem ("marked in use") unless expected.
  bool modifiedExpected = false;
};

struct CheckReport {
  // Each in plain words. After the first 200 a last line says how many more
  // were found; `unlisted` counts them.
  std::vector<std::string> problems;
  int unlisted = 0;
  bool clean() const { return problems.empty(); }
  int problemCount() const {
    return static_cast<int>(problems.size()) - (unlisted > 0 ? 1 : 0) + unlisted;
  }

  // What was found, as far as the files could be read.
  int masterRecords = 0;
  std::vector<int> detailRecords;  // live records reached in chains, per detail file 1..n
  int indexNodes = 0;              // nodes reached from the root
  int indexLevels = 0;
};

// Checks the database `name` (a base name of 1..8 characters) on `drive`
// ("B:" or "B"; empty for the default drive).
CheckReport CheckDatabase(Dos& dos, std::string_view drive, std::string_view name,
                          const CheckOptions& options = {});

}  // namespace vko
