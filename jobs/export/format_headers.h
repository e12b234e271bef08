// The headers and trailers of the formats that have them.
//
// Format 4, SYLK (CR LF after every record): "ID;P" and the database name;
// "F;DG0G10"; per column that is not the date column a width record
// "F;W" c " " c "  " w " " (w = the column's width + 1, at least 8) and, for
// a number field, "F;FF" type "D;C" c; "F;FD0C;R1" and "F;FD0C;R2"; the
// bounds "B;Y" rows ";X" columns (rows = the row estimate + 3, at most 255);
// the two heading cells of each column, "C;Y1;X" c ";K" and "C;Y2;X" c ";K"
// with the quoted heading lines (width + 1, at least 6). Trailer "E".
//
// Format 5, DIF: the items TABLE 0,1; VECTORS 0,columns; TUPLES
// 0,tuples (right-aligned in 4 places: the estimate + 3, at most 2048, and
// once the rows are written the count of tuples written, which takes the
// estimate's place in the file); DATA 0,0, each with a line of two quotes;
// then three heading tuples: heading lines 1, heading lines 2 (empty for
// the date column), empty strings (headings 9 wide). Trailer "-1,0" "EOD".
//
// Format 6: the heading lines 1 and 2 (9 wide) as quoted values, then a
// line of two quotes. Format 11: the database title and CR LF.
//
// The heading of a field column is the field's name without its trailing
// "." characters; of the date and blank columns a text of the caller's; of a
// lookup column its table's name.
#pragma once

#include <string>
#include <string_view>

#include "jobs/export/link_spec.h"
#include "values/database_definition.h"

namespace vko::exporting {

struct HeaderFacts {
  std::string_view databaseName;
  std::string_view dateHeading;  // heading of the date and blank columns
  int rowEstimate = 0;           // rows expected, before the 3 heading rows
};

void WriteHeader(std::string& out, const LinkSpec& link, const DatabaseDefinition& def,
                 const HeaderFacts& facts);
void WriteTrailer(std::string& out, const LinkSpec& link);

// The three heading tuples of a DIF file.
inline constexpr int kDifHeadingTuples = 3;
// The tuple count a DIF header starts with: the estimate and the heading
// tuples, at most 2048.
int DifTupleEstimate(int rowEstimate);
// The first bytes of a DIF file: the items TABLE, VECTORS and TUPLES, the
// same length for every count up to 9999.
void DifCounts(std::string& out, int columns, int tuples);

// The heading text of column `column`.
std::string HeadingText(const LinkColumn& column, const DatabaseDefinition& def,
                        std::string_view dateHeading);

}  // namespace vko::exporting
