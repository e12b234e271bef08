// The copy specification (".CPY"): what an import reads and what it does
// with each input record. A sequential text file read item by item (items
// separated by commas or line ends, texts bare or in double quotes), in this
// order:
//
//   1  database name        text     must be the open database's name
//   2  input format         0..5     0 fixed-width, 1-3 delimited, 4 SYLK, 5 DIF
//   3  detail file          0..8     0: master records only
//   4  master found         1..4     the master action when the key is found
//   5  master not found     1..4     ... when it is not
//   6  detail found         1..4     the detail action when the detail is found
//   7  detail not found     1..4     ... when it is not
//   8  input date format    0..10    as the system's date formats; 6..10 read as 1..5
//   9  column count n       1..90
//   then per column:
//      target field         0..90    0: the column is read and ignored
//      operation            text     "=" "?" "+" "-" "*" "/"
//      width                1..      format 0 only: the column's width in bytes
//
// Actions: 1 update the found record, 2 add a new one, 3 nothing, 4 report.
//
// WriteCopySpec lays the items out as the header on three lines (name,
// format and detail file; the four actions; date format and column count)
// and one line per column; the reader takes any layout of the same items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/result.h"
#include "values/database_definition.h"

namespace vko::importing {

inline constexpr int kMaxCopyColumns = 90;

enum CopyAction : int { kActionUpdate = 1, kActionAdd = 2, kActionNothing = 3, kActionReport = 4 };

struct CopyColumn {
  int target = 0;  // field number; 0 read and ignored
  char op = '=';   // one of = ? + - * /
  int width = 0;   // input format 0 only
};

struct CopySpec {
  std::string databaseName;
  int format = 1;
  int detailFile = 0;
  int masterFound = kActionUpdate;
  int masterNotFound = kActionAdd;
  int detailFound = kActionUpdate;
  int detailNotFound = kActionAdd;
  int dateFormat = 0;  // 0..5 after the reduction
  std::vector<CopyColumn> columns;

  // Column roles, by index into `columns` (-1: none), set by CheckCopySpec.
  int keyColumn = -1;                 // the column whose target is field 1
  int identifyingColumn = -1;         // the first with a target above 1 and "?"
  int detailKeyColumn = -1;           // the column whose target is the detail file's first field
  bool masterColumnsPresent = false;  // a target in 2..masterFieldCount

  // Sum of the column widths (input format 0).
  int RecordLength() const;
};

// Reads the items of a specification. A file that ends early, an item that
// is no number where a number belongs or an operation that is none of the
// six is refused, naming the item. The database name is not compared here.
Result<CopySpec> DecodeCopySpec(TextReader& in);

// Checks the specification against the open database and sets the column
// roles: formats, detail file, actions, date format and column count within
// their ranges, every target a field of the master record or of the
// specification's detail file, a column for the key field, "?" only on a
// master field. The refusal names the item.
Status CheckCopySpec(CopySpec& spec, const DatabaseDefinition& def);

// Reads and decodes the file `name` (a DOS name); raises 53 when missing.
Result<CopySpec> LoadCopySpec(Dos& dos, std::string_view name);

// The items of `spec` as file bytes, in the layout described above.
std::string EncodeCopySpec(const CopySpec& spec);

}  // namespace vko::importing
