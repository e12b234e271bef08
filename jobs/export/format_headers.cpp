/*
 * Appends a format's header or trailer to the caller's string. WriteHeader and WriteTrailer choose
 * by the link's format and leave the string as it was for formats without such text. Headings pass
 * from HeadingText through SplitHeading into two lines, and the SYLK and DIF headers both add
 * three heading rows to the row estimate. DifCounts stands apart from the rest of the DIF header,
 * so the opening items can be produced again, at the same length, with another tuple count.
 */
#include "jobs/export/format_headers.h"

#include <algorithm>

#include "jobs/export/export_format.h"

namespace vko::exporting {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr int kDifMaxTuples = 2048;
constexpr size_t kDifCountWidth = 4;
constexpr int kSylkMaxRows = 255;
constexpr int kHeadingRows = 3;
constexpr int kShortHeadingWidth = 9;

// Codes of 0 and below are no index into def.fields, so they are sorted out first; a lookup column
// is therefore never a number field here.
bool IsNumberField(const LinkColumn& column, const DatabaseDefinition& def) {
  if (column.code <= 0) return false;
  const char type = def.fields[static_cast<size_t>(column.code)].type;
  return type >= '0' && type <= '4';
}

void DifItem(std::string& out, std::string_view keyword, int number) {
  out += keyword;
  out += kCrLf;
  out += "0,";
  out += std::to_string(number);
  out += "\r\n\"\"\r\n";
}

void DifString(std::string& out, std::string_view text) {
  out += "1,0\r\n\"";
  out += text;
  out += "\"\r\n";
}

void DifHeader(std::string& out, const LinkSpec& link, const DatabaseDefinition& def,
               const HeaderFacts& facts) {
  DifCounts(out, static_cast<int>(link.columns.size()), DifTupleEstimate(facts.rowEstimate));
  DifItem(out, "DATA", 0);
  for (int line = 1; line <= 3; ++line) {
    out += "-1,0\r\nBOT\r\n";
    for (const LinkColumn& column : link.columns) {
      if (line == 3) {
        DifString(out, "");
        continue;
      }
      const Heading h =
          SplitHeading(HeadingText(column, def, facts.dateHeading), kShortHeadingWidth);
      // An empty string stands in for the date column's second line, so that each tuple keeps as
      // many values as VECTORS announces.
      DifString(out, line == 1 ? h.line1 : (column.code == kDateColumn ? "" : h.line2));
    }
  }
}

void SylkHeader(std::string& out, const LinkSpec& link, const DatabaseDefinition& def,
                const HeaderFacts& facts) {
  out += "ID;P";
  out += facts.databaseName;
  out += "\r\nF;DG0G10\r\n";
  const int count = static_cast<int>(link.columns.size());
  for (int c = 1; c <= count; ++c) {
    const LinkColumn& column = link.columns[static_cast<size_t>(c - 1)];
    if (column.code == kDateColumn) continue;
    const std::string n = std::to_string(c);
    // A field of width 4 gives 5 and is raised to 8; one of width 10 gives 11.
    const int width = std::max(ColumnWidth(column, def) + 1, 8);
    out += "F;W" + n + " " + n + "  " + std::to_string(width) + " \r\n";
    if (IsNumberField(column, def)) {
      out += "F;FF";
      out += def.fields[static_cast<size_t>(column.code)].type;
      out += "D;C" + n + "\r\n";
    }
  }
  out += "F;FD0C;R1\r\nF;FD0C;R2\r\n";
  // With an estimate of 2 the bounds say 5 rows; from an estimate of 252 on they stay at 255.
  out += "B;Y" + std::to_string(std::min(facts.rowEstimate + kHeadingRows, kSylkMaxRows)) + ";X" +
         std::to_string(count) + "\r\n";
  for (int c = 1; c <= count; ++c) {
    const LinkColumn& column = link.columns[static_cast<size_t>(c - 1)];
    // The minimum is 6 here, not the 8 of the width record, so a field of width 4 has its heading
    // split for 6 characters although its column is 8 wide.
    const Heading h = SplitHeading(HeadingText(column, def, facts.dateHeading),
                                   std::max(ColumnWidth(column, def) + 1, 6));
    const std::string n = std::to_string(c);
    out += "C;Y1;X" + n + ";K\"" + h.line1 + "\"\r\n";
    out += "C;Y2;X" + n + ";K\"" + h.line2 + "\"\r\n";
  }
}

void PrintHeadings(std::string& out, const LinkSpec& link, const DatabaseDefinition& def,
                   const HeaderFacts& facts) {
  const ExportFormat& f = FormatOf(link.format);
  for (int line = 1; line <= 2; ++line) {
    for (size_t c = 0; c < link.columns.size(); ++c) {
      const LinkColumn& column = link.columns[c];
      const Heading h =
          SplitHeading(HeadingText(column, def, facts.dateHeading), kShortHeadingWidth);
      out += f.characterPrefix;
      out += line == 1 ? h.line1 : (column.code == kDateColumn ? "" : h.line2);
      out += f.characterSuffix;
      // The separator stands only between values; the last one is followed by rowEnd alone.
      if (c + 1 < link.columns.size()) out += f.separator;
    }
    out += f.rowEnd;
  }
  out += f.characterPrefix;
  out += f.characterSuffix;
  out += kCrLf;
}

}  // namespace

int DifTupleEstimate(int rowEstimate) {
  return std::min(rowEstimate + kHeadingRows, kDifMaxTuples);
}

void DifCounts(std::string& out, int columns, int tuples) {
  DifItem(out, "TABLE", 1);
  DifItem(out, "VECTORS", columns);
  std::string count = std::to_string(tuples);
  // A count of 5 becomes three blanks and "5", while 2048 already fills the four places. A count
  // of five digits would lengthen the item, and it could no longer take the place of an earlier
  // one.
  if (count.size() < kDifCountWidth) count.insert(0, kDifCountWidth - count.size(), ' ');
  out += "TUPLES\r\n0,";
  out += count;
  out += "\r\n\"\"\r\n";
}

std::string HeadingText(const LinkColumn& column, const DatabaseDefinition& def,
                        std::string_view dateHeading) {
  // Takes in the date column and the blank columns, and keeps negative codes away from the field
  // index below.
  if (column.code < 0) return std::string(dateHeading);
  if (column.code == kLookupColumn) return column.lookupTable;
  std::string name = def.fields[static_cast<size_t>(column.code)].name;
  while (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

void WriteHeader(std::string& out, const LinkSpec& link, const DatabaseDefinition& def,
                 const HeaderFacts& facts) {
  switch (link.format) {
    case kFormatSylk: SylkHeader(out, link, def, facts); break;
    case kFormatDif: DifHeader(out, link, def, facts); break;
    case kFormatPrintHeadings: PrintHeadings(out, link, def, facts); break;
    case kFormatWordProcessor:
      out += def.databaseTitle;
      out += kCrLf;
      break;
    default: break;
  }
}

void WriteTrailer(std::string& out, const LinkSpec& link) {
  if (link.format == kFormatSylk) out += "E\r\n";
  if (link.format == kFormatDif) out += "-1,0\r\nEOD\r\n";
}

}  // namespace vko::exporting
