// The eleven export formats. A format is seven strings the row writer puts
// around the values (row prefix, value prefix and suffix for numeric and
// for character values, column separator, row terminator), a row limit, a
// file extension and whether it has a header or a trailer of its own:
//
//   code  ext  limit  use
//   1     MRG  32767  quoted values, comma-separated, CR LF rows
//   2     MRG  32767  quoted values, CR between values and after rows
//   3     MRG  32767  one value a line, an empty line after each row
//   4     MRG    252  SYLK cells (sylk_writer.h)
//   5     DIF   2045  DIF tuples (dif_writer.h)
//   6     PRN   2045  text quoted, numbers bare, two heading lines first
//   7     PRN   2045  text quoted, numbers bare
//   8     TBL  32767  a lookup table (lookup_table.h)
//   9     MRG  32767  bare values, CR between values and after rows
//   10    MRG  32767  a number line "N=A" before each row, text opened by a quote
//   11    MWP  32767  one value a line, text after "' ", "E" after each row,
//                     the database title first
//
// In the delimited formats (1, 2, 6, 7) a double quote inside a quoted
// value is written twice, as CSV readers take it (the copy module reads it
// back as one), so that a text holding one keeps the columns after it.
#pragma once

#include <string>
#include <string_view>

namespace vko::exporting {

inline constexpr int kFormatSylk = 4;
inline constexpr int kFormatDif = 5;
inline constexpr int kFormatPrintHeadings = 6;
inline constexpr int kFormatTable = 8;
inline constexpr int kFormatNumberLines = 10;
inline constexpr int kFormatWordProcessor = 11;
inline constexpr int kFormatCount = 11;

struct ExportFormat {
  int code = 1;
  std::string_view extension;  // without the point
  int rowLimit = 32767;
  std::string_view rowPrefix;
  std::string_view numericPrefix;
  std::string_view characterPrefix;
  std::string_view numericSuffix;
  std::string_view characterSuffix;
  std::string_view separator;
  std::string_view rowEnd;
  bool doublesQuotes = false;  // a quote in a quoted value is written twice
};

// The format `code` (1..11).
const ExportFormat& FormatOf(int code);

// The character set a format's texts are written in when the user names
// none (as iconv names it; empty for the PC set): the one the spreadsheet
// programs read with their accents as a new user has them set up. Gnumeric
// and LibreOffice read CSV and the other text formats as UTF-8, LibreOffice
// reads SYLK as UTF-8 (Gnumeric only as WINDOWS-1252), and Gnumeric reads
// DIF as WINDOWS-1252 (LibreOffice asks, and reads DIF numbers only in an
// English locale). A lookup table is read by this system: the PC set.
std::string_view DefaultCharset(int code);

// The two heading lines of a column: `text` (a field's stored name, its
// trailing "." dropped by the caller, or the heading of a column without a
// field) split to fit `width`: at its first blank when that lies within
// width + 1, else after min(length / 2, width) characters; line 2 is cut to
// `width`.
struct Heading {
  std::string line1;
  std::string line2;
};
Heading SplitHeading(std::string_view text, int width);

}  // namespace vko::exporting
