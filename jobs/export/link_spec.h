// The link specification (".LNK"): what an export writes. A sequential text
// file of items (commas or line ends between them, texts bare or quoted):
//
//   1  database name      the database the link belongs to
//   2  format code        1..11 (export_format.h)
//   3  trim flag          nonzero: values without padding
//   4  detail file        0: master records only; n: each master record with
//                         its records in detail file n
//   5  column count       then that many triples:
//        column code      n > 0 field n; -1 today's date; n < -1 -n-1 blanks;
//                         0 a lookup column
//        caption          read and not used
//        expression       for a lookup column: two characters, then the
//                         lookup expression (lookup_expression.h)
//
// This system writes the items as one line of the five head items and one
// line a column, texts quoted, the expression of a lookup column after "L:".
//
// Reading checks the whole file against the database before anything is
// exported: the items are all there and are numbers where numbers belong,
// the format and the detail file exist, the column count is at most
// kMaxLinkColumns, every field column names a master field or a field of
// the link's detail file, every lookup expression is sound, and a lookup
// table link (format 8) has at most five value columns and widths its
// header can hold. A SYLK link (format 4) keeps its first 63 columns. A
// lookup table link gets a column of 15 blanks inserted as column 2, the
// filler between the key and the values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/result.h"
#include "values/database_definition.h"

namespace vko::exporting {

inline constexpr std::string_view kLinkExtension = "LNK";
inline constexpr std::string_view kTableExtension = "TBL";
inline constexpr int kMaxLinkColumns = 255;
inline constexpr int kMaxSylkColumns = 63;
inline constexpr int kDateColumn = -1;
inline constexpr int kLookupColumn = 0;
inline constexpr int kTableFillerWidth = 15;
inline constexpr int kMaxTableValueColumns = 5;

struct LinkColumn {
  int code = 0;
  std::string caption;
  std::string expression;  // as stored, its two leading characters included
  // A lookup column's parsed expression.
  int lookupField = 0;
  std::string lookupTable;
  int lookupValueColumn = 1;
};

struct LinkSpec {
  std::string databaseName;
  int format = 1;
  bool trim = false;
  int detailFile = 0;
  std::vector<LinkColumn> columns;
  // Some column is not a detail field: a master record without detail
  // records still gives a row.
  bool masterColumnsPresent = false;
};

// Reads the link specification `name` (a DOS name, "B:SALES.LNK") and checks
// it against `def`; `name` is what a problem names. Raises 53 when the file
// does not exist. The database name is not compared: the caller says which
// link belongs to another database.
Result<LinkSpec> ReadLinkSpec(Dos& dos, std::string_view name, const DatabaseDefinition& def);
// The same over items already opened.
Result<LinkSpec> ParseLinkSpec(TextReader& items, std::string_view name,
                               const DatabaseDefinition& def);

// The same over the text of a file.
Result<LinkSpec> ParseLinkSpecText(std::string_view text, std::string_view name,
                                   const DatabaseDefinition& def);

// The text of a link specification with exactly the columns of `link`.
std::string LinkSpecText(const LinkSpec& link);
// The text of a link specification as read: the filler column reading
// inserted into a table link is left out again.
std::string EncodeLinkSpec(const LinkSpec& link);

// Whether the link names the database `databaseName`, compared as the
// database names of the system are: blanks after the name do not count.
bool LinkBelongsTo(const LinkSpec& link, std::string_view databaseName);

// The file names ("B:RATES.TBL") of the lookup tables the link's lookup
// columns read, each once, on `dataDrive`.
std::vector<std::string> LookupTableFiles(const LinkSpec& link, std::string_view dataDrive);

// A column's width: a field's width, 10 for the date column, the blanks of
// a blank column, the source field's width for a lookup column.
int ColumnWidth(const LinkColumn& column, const DatabaseDefinition& def);

}  // namespace vko::exporting
