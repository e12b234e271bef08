/*
 * Turns the current record, or the totals of a group, into one output row of a link's format.
 * Totals gathers a value per column: Reset starts a group, Add takes in a record, and WriteRow
 * reads the result when it is handed a Totals. WriteRow calls Render for each column; Render
 * leaves the text in value_ and returns whether it is to be written as a number, which selects the
 * prefix and suffix around it. Columns, widths_, tableFiles_ and the totals all share one column
 * index.
 */
#include "jobs/export/row_writer.h"

#include <algorithm>
#include <charconv>

#include "values/format_number.h"
#include "values/text.h"
#include "values/value_codec.h"

namespace vko::exporting {
namespace {

constexpr int kDateRenderWidth = 10;

bool IsNumberType(char type) { return type >= '0' && type <= '4'; }

void AppendNumber(std::string& out, int n) {
  char digits[12];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  (void)ec;
  out.append(digits, end);
}

void DropTrailingBlanks(std::string& s) { s.resize(TrimRight(s).size()); }

}  // namespace

Totals::Totals(const LinkSpec& link, const DatabaseDefinition& def)
    : link_(link), def_(def), numbers_(link.columns.size()), texts_(link.columns.size()) {}

void Totals::Reset() {
  std::fill(numbers_.begin(), numbers_.end(), 0.0);
  for (size_t c = 0; c < texts_.size(); ++c) {
    const int code = link_.columns[c].code;
    texts_[c].clear();
    // A date column that no record reaches still hands three bytes to FormatDate instead of an
    // empty string. The constructor only sizes the vectors, so this takes effect from the first
    // Reset on.
    if (code > 0 && def_.fields[static_cast<size_t>(code)].type == 'D') {
      texts_[c].assign(3, '\0');
    }
  }
  empty_ = true;
}

void Totals::Add(const ReadOnlyEngine& engine, bool detail) {
  for (size_t c = 0; c < texts_.size(); ++c) {
    const LinkColumn& column = link_.columns[c];
    const int field = column.code == kLookupColumn ? column.lookupField : column.code;
    if (field <= 0) continue;
    const FieldDef& fd = def_.fields[static_cast<size_t>(field)];
    // Without a detail record its fields are passed over, and the column keeps what earlier
    // records of the group gave it.
    if (fd.fileNumber != 0 && !detail) continue;
    // Only a number field named directly is summed. Texts, dates and the source of a lookup
    // column, even a numeric one, keep the bytes of the last record added, so the lookup is made
    // with a real key and not with a sum.
    if (column.code > 0 && IsNumberType(fd.type)) {
      numbers_[c] += GetNumber(engine.FieldBytes(field), 0);
    } else {
      texts_[c].assign(engine.FieldBytes(field));
    }
  }
  empty_ = false;
}

RowWriter::RowWriter(const LinkSpec& link, const DatabaseDefinition& def, const DateStyle& dates,
                     LookupTables* tables, std::string_view dataDrive)
    : link_(link), def_(def), dates_(dates), format_(FormatOf(link.format)), tables_(tables) {
  int total = 0;
  for (const LinkColumn& column : link.columns) {
    widths_.push_back(ColumnWidth(column, def));
    total += widths_.back();
    // Other columns get an empty name, so that the list can be indexed by column.
    tableFiles_.push_back(column.code == kLookupColumn
                              ? std::string(dataDrive) + column.lookupTable + "." +
                                    std::string(kTableExtension)
                              : std::string());
  }
  // Record 1 has to hold the whole header, so narrow tables still get records of 24 bytes.
  tableLength_ = std::max(total, kTableHeaderBytes);
  value_.reserve(256);
}

void RowWriter::RenderDate(std::string_view stored) {
  value_ = FormatDate(stored, dates_);
  if (!link_.trim) {
    // A date of 8 characters gains two blanks, and one of 10 is cut back to 10, so the column has
    // the same width in either date style.
    value_ += "  ";
    value_.resize(kDateRenderWidth);
  }
}

bool RowWriter::Render(size_t c, const ReadOnlyEngine& engine, bool noDetail,
                       const Totals* totals) {
  const LinkColumn& column = link_.columns[c];
  if (column.code == kDateColumn) {
    RenderDate(dates_.today);
    return false;
  }
  if (column.code < kDateColumn) {
    // The code carries the width: -11 gives 10 blanks. The trim flag does not shorten them.
    value_.assign(static_cast<size_t>(-column.code - 1), ' ');
    return false;
  }
  if (column.code == kLookupColumn) {
    const FieldDef& source = def_.fields[static_cast<size_t>(column.lookupField)];
    const std::string_view stored =
        totals != nullptr ? totals->Bytes(c) : engine.FieldBytes(column.lookupField);
    if (tables_ != nullptr && tables_->Lookup(stored, source.type, tableFiles_[c])) {
      value_.assign(tables_->ValueColumn(column.lookupValueColumn));
    } else {
      // A miss shows as asterisks in the width of the source field, also when there are no tables
      // to search; trimming leaves them in place.
      value_.assign(static_cast<size_t>(source.width), '*');
    }
    if (link_.trim) DropTrailingBlanks(value_);
    return false;
  }
  const FieldDef& fd = def_.fields[static_cast<size_t>(column.code)];
  if (fd.fileNumber != 0 && noDetail) {
    value_.assign(link_.trim ? 0 : static_cast<size_t>(fd.width), ' ');
    // Returns false for number fields too, so an empty detail value gets the character prefix and
    // suffix.
    return false;
  }
  if (fd.type == 'D') {
    RenderDate(totals != nullptr ? totals->Bytes(c) : engine.FieldBytes(column.code));
    return false;
  }
  if (fd.type == 'C') {
    value_.assign(totals != nullptr ? totals->Bytes(c) : engine.FieldBytes(column.code));
    if (link_.trim) DropTrailingBlanks(value_);
    return false;
  }
  const double number =
      totals != nullptr ? totals->Number(c) : GetNumber(engine.FieldBytes(column.code), 0);
  value_.assign(static_cast<size_t>(fd.width), ' ');
  FormatNumber(number, fd.type - '0', value_);
  // A text of blanks alone gives npos, which min turns into the full length, so that everything is
  // erased.
  if (link_.trim) value_.erase(0, std::min(value_.find_first_not_of(' '), value_.size()));
  return IsNumberType(fd.type);
}

void RowWriter::WriteRow(std::string& out, int rowsWritten, const ReadOnlyEngine& engine,
                         bool noDetail, const Totals* totals) {
  const size_t rowStart = out.size();
  out += format_.rowPrefix;
  if (link_.format == kFormatSylk) {
    AppendNumber(out, rowsWritten + 4);
    out += ";X";
  } else if (link_.format == kFormatNumberLines) {
    AppendNumber(out, rowsWritten + 1);
    out += "=A\r\n";
  }
  const size_t count = link_.columns.size();
  for (size_t c = 0; c < count; ++c) {
    const bool numeric = Render(c, engine, noDetail, totals);
    if (link_.format == kFormatSylk) AppendNumber(out, static_cast<int>(c) + 1);
    if (link_.format == kFormatNumberLines) std::replace(value_.begin(), value_.end(), '&', '+');
    // Trimming may have shortened the value; each column is brought back to its full width,
    // because a reader of the table finds columns by offset.
    if (link_.format == kFormatTable) value_.resize(static_cast<size_t>(widths_[c]), ' ');
    out += numeric ? format_.numericPrefix : format_.characterPrefix;
    // A value such as 5" PIPE is written as 5"" PIPE, so that the quote does not end the field
    // early.
    if (format_.doublesQuotes && value_.find('"') != std::string::npos) {
      for (const char ch : value_) {
        out += ch;
        if (ch == '"') out += '"';
      }
    } else {
      out += value_;
    }
    out += numeric ? format_.numericSuffix : format_.characterSuffix;
    if (c + 1 < count) out += format_.separator;
  }
  out += format_.rowEnd;
  // Counted from rowStart because `out` may already hold earlier rows. Every record gets the same
  // length, which the lookup needs to reach a row by its number.
  if (link_.format == kFormatTable) out.resize(rowStart + static_cast<size_t>(tableLength_), ' ');
}

}  // namespace vko::exporting
