// One output row: each column of the link rendered as a value text of a
// kind (numeric for fields of types "0" to "4", character for everything
// else) and put between the strings of the format (export_format.h).
//
// Rendering, with the link's trim flag t:
//   date column      today as a date field
//   blank column     its blanks, never trimmed
//   lookup column    the table's value column for the source field's value,
//                    or "*" as wide as the source field when no row matches;
//                    t drops trailing blanks
//   detail field of a master without detail records: blanks of the field's
//                    width; t makes it empty
//   date field       the user's date form; without t padded with two blanks
//                    and cut to 10 characters
//   character field  as stored; t drops trailing blanks
//   number field     right-aligned in the field's width with the type's
//                    decimals; t drops leading blanks
// SYLK rows carry their row number (rows written + 4) and each cell its
// column number; format 10 rows start with the line "N=A" (N = rows
// written + 1) and have every "&" of a value written as "+"; the delimited
// formats write a double quote in a quoted value twice. A lookup table
// row (format 8) writes every column in its width and so is exactly the
// table's record length.
//
// With consolidation the field columns come from the totals of the group:
// sums for numbers, the last record's value for dates and texts, and for
// lookup columns the last record's source value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/read_only.h"
#include "jobs/export/export_format.h"
#include "jobs/export/link_spec.h"
#include "jobs/export/lookup_table.h"
#include "values/database_definition.h"
#include "values/dates.h"

namespace vko::exporting {

// The totals of one consolidation group, one entry per column.
class Totals {
 public:
  explicit Totals(const LinkSpec& link, const DatabaseDefinition& def);
  void Reset();
  // Adds the record in `engine` (its detail fields only when `detail`).
  void Add(const ReadOnlyEngine& engine, bool detail);
  bool empty() const { return empty_; }
  double Number(size_t column) const { return numbers_[column]; }
  std::string_view Bytes(size_t column) const { return texts_[column]; }

 private:
  const LinkSpec& link_;
  const DatabaseDefinition& def_;
  std::vector<double> numbers_;
  std::vector<std::string> texts_;
  bool empty_ = true;
};

class RowWriter {
 public:
  // `dataDrive` is where lookup tables are found; `tables` may be null for a
  // link without lookup columns.
  RowWriter(const LinkSpec& link, const DatabaseDefinition& def, const DateStyle& dates,
            LookupTables* tables, std::string_view dataDrive);

  // Appends the row of the record in `engine` (or of `totals` when given)
  // to `out`; `rowsWritten` counts the rows before it.
  void WriteRow(std::string& out, int rowsWritten, const ReadOnlyEngine& engine, bool noDetail,
                const Totals* totals);

  // The record length of the table a format-8 link writes: the columns'
  // widths added, at least 24.
  int tableRecordLength() const { return tableLength_; }

 private:
  // Renders column c into value_; true when the value is numeric.
  bool Render(size_t c, const ReadOnlyEngine& engine, bool noDetail, const Totals* totals);
  void RenderDate(std::string_view stored);

  const LinkSpec& link_;
  const DatabaseDefinition& def_;
  const DateStyle& dates_;
  const ExportFormat& format_;
  LookupTables* tables_;
  std::vector<std::string> tableFiles_;  // per column, lookup columns only
  std::vector<int> widths_;              // per column
  int tableLength_ = kTableHeaderBytes;
  std::string value_;
};

}  // namespace vko::exporting
