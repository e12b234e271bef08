/*
 * Holds the punctuation of each format in one constant table, picks a format's default character
 * set and splits column headings into two lines.
 */
#include "jobs/export/export_format.h"

#include <algorithm>
#include <array>

namespace vko::exporting {
namespace {

constexpr std::string_view kQ = "\"";
constexpr std::string_view kCrLf = "\r\n";

// FormatOf indexes by position, so the entries must stay in code order without gaps.
constexpr std::array<ExportFormat, kFormatCount> kFormats = {{
    {1, "MRG", 32767, "", kQ, kQ, kQ, kQ, ",", kCrLf, true},
    {2, "MRG", 32767, "", kQ, kQ, kQ, kQ, "\r", "\r", true},
    {3, "MRG", 32767, "", "", "", "", "", kCrLf, "\r\n\r\n", false},
    {4, "MRG", 252, "C;Y", ";K", ";K\"", "", kQ, "\r\nC;X", kCrLf, false},
    {5, "DIF", 2045, "-1,0\r\nBOT\r\n", "0,", "1,0\r\n\"", "\r\nV\r\n", "\"\r\n", "", "", false},
    {6, "PRN", 2045, "", "", kQ, "", kQ, ",", kCrLf, true},
    {7, "PRN", 2045, "", "", kQ, "", kQ, ",", kCrLf, true},
    {8, "TBL", 32767, "", "", "", "", "", "", "", false},
    {9, "MRG", 32767, "", "", "", "", "", "\r", "\r", false},
    {10, "MRG", 32767, "", "", kQ, "", "", kCrLf, kCrLf, false},
    {11, "MWP", 32767, "", "", "' ", "", "", kCrLf, "\r\nE\r\n", false},
}};

}  // namespace

const ExportFormat& FormatOf(int code) {
  // Codes outside the range are pulled to the nearest end instead of failing: 0 gives format 1, 40
  // gives format 11.
  return kFormats[static_cast<size_t>(std::clamp(code, 1, kFormatCount) - 1)];
}

std::string_view DefaultCharset(int code) {
  switch (code) {
    case kFormatTable: return "";
    case kFormatDif: return "WINDOWS-1252";
    default: return "UTF-8";
  }
}

Heading SplitHeading(std::string_view text, int width) {
  const size_t w = static_cast<size_t>(std::max(width, 0));
  Heading h;
  if (text.size() <= w) {
    h.line1 = text;
    return h;
  }
  const size_t blank = text.find(' ');
  // With width 8, "Customer name" has its blank at 8, and 8 + 1 <= 9 splits it there. "Telephone"
  // at width 6 has none: min(9 / 2, 6) = 4 gives "Tele" and "phone".
  if (blank != std::string_view::npos && blank + 1 <= w + 1) {
    h.line1 = text.substr(0, blank);
    h.line2 = text.substr(blank + 1);
  } else {
    const size_t cut = std::min(text.size() / 2, w);
    h.line1 = text.substr(0, cut);
    h.line2 = text.substr(cut);
  }
  if (h.line2.size() > w) h.line2.resize(w);
  return h;
}

}  // namespace vko::exporting
