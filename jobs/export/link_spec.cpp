/*
 * Turns the items of a link file into a checked LinkSpec and back into text. ReadLinkSpec and
 * ParseLinkSpecText only supply a reader; ParseLinkSpec pulls the items through Items, stops at
 * the first problem and returns it as a result. Field numbers are checked before they index the
 * definition, so code that takes a parsed link can index by them. EncodeLinkSpec takes out the
 * filler that reading puts into table links, and LinkSpecText writes the items.
 */
#include "jobs/export/link_spec.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "jobs/export/export_format.h"
#include "jobs/export/lookup_expression.h"
#include "platform/run_time_error.h"
#include "platform/text_file.h"
#include "values/left_behind.h"
#include "values/text.h"

namespace vko::exporting {
namespace {

constexpr int kDateWidth = 10;
constexpr int kMaxTableColumnWidth = 99;

// Items read in order; a problem names the file and the item.
class Items {
 public:
  Items(TextReader& reader, std::string_view file) : reader_(reader), file_(file) {}

  bool Text(std::string& out, std::string_view what) {
    // Counted before the read, so that a failed read names the missing item: after three good
    // items the message says item 4.
    ++count_;
    try {
      out = reader_.ReadItem();
      return true;
    } catch (const RunTimeError& e) {
      // Only the end of the file becomes a problem text; other run-time errors pass on to the
      // caller.
      if (e.number != kInputPastEnd) throw;
      problem_ = file_ + ": the file ends where item " + std::to_string(count_) + " (" +
                 std::string(what) + ") should be";
      return false;
    }
  }

  bool Number(int& out, std::string_view what) {
    std::string text;
    if (!Text(text, what)) return false;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes a minus sign but no plus, so the plus is skipped by hand.
    if (first != last && *first == '+') ++first;
    long value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // The test of the end refuses "12x", the range test 99999. Staying within 16 bits also keeps
    // -code - 1 in ColumnWidth from overflowing.
    if (first == last || ec != std::errc() || end != last || value < -32768 || value > 32767) {
      problem_ = file_ + ": item " + std::to_string(count_) + " (" + std::string(what) + ") is \"" +
                 text + "\", not a whole number";
      return false;
    }
    out = static_cast<int>(value);
    return true;
  }

  Problem Fault(const std::string& text) const { return Problem{file_ + ": " + text}; }
  Problem Failed() const { return Problem{problem_}; }

 private:
  TextReader& reader_;
  std::string file_;
  std::string problem_;
  int count_ = 0;
};

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // A quote inside the text would end the quoted item early, so it is dropped; the text written
    // can differ from the one held.
    if (c != '"') out += c;
  }
  out += '"';
  return out;
}

}  // namespace

int ColumnWidth(const LinkColumn& column, const DatabaseDefinition& def) {
  if (column.code == kDateColumn) return kDateWidth;
  // Code -6 gives 5 blanks, and the filler's code -16 gives 15.
  if (column.code < kDateColumn) return -column.code - 1;
  const int field = column.code == kLookupColumn ? column.lookupField : column.code;
  // Also covers a lookup column whose expression has not been parsed, since its lookupField is
  // still 0.
  if (field < 1 || field > def.fieldCount) return 0;
  return def.fields[static_cast<size_t>(field)].width;
}

Result<LinkSpec> ParseLinkSpec(TextReader& reader, std::string_view name,
                               const DatabaseDefinition& def) {
  Items items(reader, name);
  LinkSpec link;
  int trim = 0;
  int count = 0;
  if (!items.Text(link.databaseName, "the database name") ||
      !items.Number(link.format, "the format code") || !items.Number(trim, "the trim flag") ||
      !items.Number(link.detailFile, "the detail file") ||
      !items.Number(count, "the column count")) {
    return items.Failed();
  }
  if (const std::optional<std::string> why = LeftBehindReason(link.databaseName)) {
    return items.Fault(LeftBehindRefusal(*why));
  }
  link.trim = trim != 0;
  if (link.format < 1 || link.format > kFormatCount) {
    return items.Fault("format " + std::to_string(link.format) + " is not one of 1 to 11");
  }
  if (link.detailFile < 0 || link.detailFile > def.detailFileCount) {
    return items.Fault("detail file " + std::to_string(link.detailFile) +
                       " is not a file of the database, which has " +
                       std::to_string(def.detailFileCount));
  }
  if (count < 1 || count > kMaxLinkColumns) {
    return items.Fault("a column count of " + std::to_string(count) + " is not within 1 to " +
                       std::to_string(kMaxLinkColumns));
  }
  for (int c = 1; c <= count; ++c) {
    LinkColumn column;
    const std::string what = "of column " + std::to_string(c);
    if (!items.Number(column.code, "the code " + what) ||
        !items.Text(column.caption, "the caption " + what) ||
        !items.Text(column.expression, "the expression " + what)) {
      return items.Failed();
    }
    const std::string where = "column " + std::to_string(c);
    if (column.code > def.fieldCount) {
      return items.Fault(where + " names field " + std::to_string(column.code) +
                         ", but the database has " + std::to_string(def.fieldCount) + " fields");
    }
    if (column.code > 0) {
      // File 0 holds the master fields, which any link may use; with detailFile 0 every detail
      // field is refused.
      const int file = def.fields[static_cast<size_t>(column.code)].fileNumber;
      if (file != 0 && file != link.detailFile) {
        return items.Fault(where + " names field " + std::to_string(column.code) +
                           " of detail file " + std::to_string(file) +
                           ", which the link does not read");
      }
    }
    if (column.code == kLookupColumn) {
      // The two leading characters are skipped unread, so "L:QTY(RATES:2)" gives "QTY(RATES:2)".
      // The min keeps substr from throwing on a shorter text, which becomes an empty expression.
      // The view points into column.expression and must not be used after the column is moved
      // below.
      const std::string_view text =
          std::string_view(column.expression).substr(std::min<size_t>(2, column.expression.size()));
      const LookupExpression e = ParseLookupExpression(text, def, link.detailFile);
      if (e.fault != 0) {
        return items.Fault(where + " has the lookup \"" + std::string(text) +
                           "\": " + std::string(LookupFaultText(e.fault)));
      }
      column.lookupField = e.field;
      column.lookupTable = e.table;
      column.lookupValueColumn = e.valueColumn;
    }
    // Columns past the 63rd are still read and checked, so a bad one fails the link even though it
    // would be dropped.
    if (link.format == kFormatSylk && c > kMaxSylkColumns) continue;
    link.columns.push_back(std::move(column));
  }
  for (const LinkColumn& column : link.columns) {
    // Date, blank and lookup columns have codes of 0 or less and count as well. This runs before
    // the filler goes in, whose code -16 would otherwise set the flag for a table link of detail
    // fields alone.
    if (column.code <= def.masterFieldCount) link.masterColumnsPresent = true;
  }
  if (link.format == kFormatTable) {
    if (link.columns.size() > static_cast<size_t>(kMaxTableValueColumns) + 1) {
      return items.Fault("a lookup table holds a key and at most five value columns, not " +
                         std::to_string(link.columns.size() - 1));
    }
    LinkColumn filler;
    filler.code = -kTableFillerWidth - 1;
    // The column count is at least 1, so begin() + 1 is valid even for a lone key.
    link.columns.insert(link.columns.begin() + 1, filler);
    // Five value columns of at most 99 characters keep the row within the
    // 999 characters the header can give.
    for (const LinkColumn& column : link.columns) {
      const int width = ColumnWidth(column, def);
      if (width > kMaxTableColumnWidth) {
        return items.Fault("a lookup table column may be at most 99 characters wide, not " +
                           std::to_string(width));
      }
    }
  }
  return link;
}

Result<LinkSpec> ReadLinkSpec(Dos& dos, std::string_view name, const DatabaseDefinition& def) {
  const std::unique_ptr<TextReader> reader = dos.OpenInput(name);
  return ParseLinkSpec(*reader, name, def);
}

Result<LinkSpec> ParseLinkSpecText(std::string_view text, std::string_view name,
                                   const DatabaseDefinition& def) {
  size_t at = 0;
  // The reader calls back for more text and gets 0 bytes at the end. The callback holds `at` by
  // reference, so `at` is declared first and outlives the reader.
  const std::unique_ptr<TextReader> reader =
      MakeItemReader([text, &at](char* buffer, size_t size) -> size_t {
        const size_t n = std::min(size, text.size() - at);
        std::copy_n(text.data() + at, n, buffer);
        at += n;
        return n;
      });
  return ParseLinkSpec(*reader, name, def);
}

std::string LinkSpecText(const LinkSpec& link) {
  std::string out = Quoted(link.databaseName) + "," + std::to_string(link.format) + "," +
                    (link.trim ? "1" : "0") + "," + std::to_string(link.detailFile) + "," +
                    std::to_string(link.columns.size()) + "\r\n";
  for (const LinkColumn& column : link.columns) {
    // The expression goes out as stored; a change to lookupField or lookupTable alone does not
    // reach the text.
    out += std::to_string(column.code) + "," + Quoted(column.caption) + "," +
           Quoted(column.expression) + "\r\n";
  }
  return out;
}

std::string EncodeLinkSpec(const LinkSpec& link) {
  if (link.format != kFormatTable || link.columns.size() < 2) return LinkSpecText(link);
  LinkSpec stored = link;
  // Column 2 is removed without a look at its code, so a table link passed in must have the filler
  // there, as reading leaves it.
  stored.columns.erase(stored.columns.begin() + 1);
  return LinkSpecText(stored);
}

bool LinkBelongsTo(const LinkSpec& link, std::string_view databaseName) {
  return TrimRight(link.databaseName) == TrimRight(databaseName);
}

std::vector<std::string> LookupTableFiles(const LinkSpec& link, std::string_view dataDrive) {
  std::vector<std::string> files;
  for (const LinkColumn& column : link.columns) {
    if (column.code != kLookupColumn) continue;
    std::string file =
        std::string(dataDrive) + column.lookupTable + "." + std::string(kTableExtension);
    // Two columns that read RATES give one name, at the place of the first.
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
  }
  return files;
}

}  // namespace vko::exporting
