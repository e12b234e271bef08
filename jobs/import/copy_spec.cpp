/*
 * Reads, checks and writes import specifications. DecodeCopySpec pulls the items in their fixed
 * order through ItemSource and tests what can be judged without a database; CheckCopySpec then
 * measures the result against the open database and fills in the column roles, so it has to run
 * before those roles are used. EncodeCopySpec writes the items in the order the decoder takes
 * them. Refusals travel as Problem values that name the item concerned.
 */
#include "jobs/import/copy_spec.h"

#include <charconv>
#include <optional>

#include "platform/run_time_error.h"
#include "values/left_behind.h"
#include "values/text.h"

namespace vko::importing {
namespace {

// A whole item as an integer: an optional sign and digits, blanks around.
std::optional<long> IntegerItem(std::string_view item) {
  item = Trim(item);
  // std::from_chars accepts a minus sign but no plus, so a leading plus is taken off first.
  if (!item.empty() && item.front() == '+') item.remove_prefix(1);
  // Nine characters hold at most 999999999, which fits a 32-bit int, so the casts in
  // DecodeCopySpec lose nothing. A minus sign counts towards the nine.
  if (item.empty() || item.size() > 9) return std::nullopt;
  long value = 0;
  const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
  // The whole item must be used up: "12x" parses as 12 but stops before the x and is refused.
  if (ec != std::errc() || end != item.data() + item.size()) return std::nullopt;
  return value;
}

// Keeps only a reference to the reader, which must outlive it. Each call consumes one item, so the
// order of the calls is the order of the file.
class ItemSource {
 public:
  explicit ItemSource(TextReader& in) : in_(in) {}

  // The next item, or a refusal naming `what` when the file has ended.
  Result<std::string> Text(const std::string& what) {
    if (in_.AtEnd()) return Problem{"the specification ends before " + what};
    try {
      return in_.ReadItem();
    } catch (const RunTimeError&) {
      return Problem{"the specification ends before " + what};
    }
  }

  Result<long> Number(const std::string& what) {
    Result<std::string> item = Text(what);
    // A missing item keeps the message from Text, so an early end is not reported as a bad number.
    if (!item) return Problem{item.problem()};
    const std::optional<long> n = IntegerItem(item.value());
    if (!n) return Problem{what + " is no whole number: \"" + item.value() + "\""};
    return *n;
  }

 private:
  TextReader& in_;
};

std::string ColumnName(size_t i) { return "column " + std::to_string(i + 1); }

bool IsOperation(std::string_view op) {
  // The length is tested first, so op[0] is never read from an empty item, and "==" is refused.
  return op.size() == 1 && std::string_view("=?+-*/").find(op[0]) != std::string_view::npos;
}

// Both bounds are allowed values. A format of 6 against 0 to 5 gives "item 2 (the input format) is
// 6, not 0 to 5".
Status InRange(long value, long low, long high, const std::string& what) {
  if (value < low || value > high) {
    return Problem{what + " is " + std::to_string(value) + ", not " + std::to_string(low) + " to " +
                   std::to_string(high)};
  }
  return Status::Done();
}

}  // namespace

int CopySpec::RecordLength() const {
  int sum = 0;
  for (const CopyColumn& c : columns) sum += c.width;
  return sum;
}

Result<CopySpec> DecodeCopySpec(TextReader& in) {
  ItemSource items(in);
  CopySpec spec;
  Result<std::string> name = items.Text("item 1 (the database name)");
  if (!name) return Problem{name.problem()};
  // No database name holds a double quote; refused here, such a name could
  // not be written back either.
  if (name.value().find('"') != std::string::npos) {
    return Problem{"item 1 (the database name) holds a double quote: " + name.value()};
  }
  if (const std::optional<std::string> why = LeftBehindReason(name.value())) {
    return Problem{LeftBehindRefusal(*why)};
  }
  spec.databaseName = name.value();

  struct Header {
    int* into;
    const char* what;
  };
  int columnCount = 0;
  // The rows stand in file order and the loop below reads one item per row, so moving a row would
  // store items in the wrong members.
  const Header header[] = {
      {&spec.format, "item 2 (the input format)"},
      {&spec.detailFile, "item 3 (the detail file)"},
      {&spec.masterFound, "item 4 (the master action when found)"},
      {&spec.masterNotFound, "item 5 (the master action when not found)"},
      {&spec.detailFound, "item 6 (the detail action when found)"},
      {&spec.detailNotFound, "item 7 (the detail action when not found)"},
      {&spec.dateFormat, "item 8 (the date format)"},
      {&columnCount, "item 9 (the column count)"},
  };
  for (const Header& h : header) {
    Result<long> n = items.Number(h.what);
    if (!n) return Problem{n.problem()};
    // Checked against its range by CheckCopySpec; kept within an int here.
    *h.into = static_cast<int>(n.value());
  }
  // Checked here and not left to CheckCopySpec because the count drives the loop below: a negative
  // one would turn into a huge size_t.
  if (Status s = InRange(columnCount, 1, kMaxCopyColumns, "item 9 (the column count)"); !s) {
    return Problem{s.problem()};
  }
  for (size_t i = 0; i < static_cast<size_t>(columnCount); ++i) {
    CopyColumn column;
    Result<long> target = items.Number("the target field of " + ColumnName(i));
    if (!target) return Problem{target.problem()};
    // Only the general limit is tested here; whether the open database has the field is settled in
    // CheckCopySpec.
    if (Status s = InRange(target.value(), 0, kMaxFields, "the target field of " + ColumnName(i));
        !s) {
      return Problem{s.problem()};
    }
    column.target = static_cast<int>(target.value());
    Result<std::string> op = items.Text("the operation of " + ColumnName(i));
    if (!op) return Problem{op.problem()};
    if (!IsOperation(op.value())) {
      return Problem{"the operation of " + ColumnName(i) + " is \"" + op.value() +
                     "\", not one of = ? + - * /"};
    }
    column.op = op.value()[0];
    // The format was stored by the header loop, so it already decides how many items a column has:
    // three for format 0, two otherwise. Reading a width in another format would swallow the next
    // column's target. A format out of range passes here as one without widths and is refused by
    // CheckCopySpec.
    if (spec.format == 0) {
      Result<long> width = items.Number("the width of " + ColumnName(i));
      if (!width) return Problem{width.problem()};
      if (Status s = InRange(width.value(), 1, 32767, "the width of " + ColumnName(i)); !s) {
        return Problem{s.problem()};
      }
      column.width = static_cast<int>(width.value());
    }
    spec.columns.push_back(column);
  }
  return spec;
}

// Also serves specifications built in code, which is why ranges the decoder has tested are tested
// again. It changes spec: the date format is reduced and the roles are set. After a refusal the
// roles may be unset or only partly filled, so they count only when the status is good.
Status CheckCopySpec(CopySpec& spec, const DatabaseDefinition& def) {
  if (Status s = InRange(spec.format, 0, 5, "item 2 (the input format)"); !s) return s;
  if (Status s = InRange(spec.detailFile, 0, 8, "item 3 (the detail file)"); !s) return s;
  if (spec.detailFile > def.detailFileCount) {
    return Problem{"item 3 names detail file " + std::to_string(spec.detailFile) +
                   ", which the database does not have"};
  }
  const struct {
    int value;
    const char* what;
  } actions[] = {
      {spec.masterFound, "item 4 (the master action when found)"},
      {spec.masterNotFound, "item 5 (the master action when not found)"},
      {spec.detailFound, "item 6 (the detail action when found)"},
      {spec.detailNotFound, "item 7 (the detail action when not found)"},
  };
  for (const auto& a : actions) {
    if (Status s = InRange(a.value, 1, 4, a.what); !s) return s;
  }
  if (Status s = InRange(spec.dateFormat, 0, 10, "item 8 (the date format)"); !s) return s;
  // 6 becomes 1, 8 becomes 3 and 10 becomes 5; 0 to 5 stay, so a second check changes nothing.
  if (spec.dateFormat > 5) spec.dateFormat -= 5;
  if (spec.columns.empty() || spec.columns.size() > kMaxCopyColumns) {
    return Problem{"item 9 (the column count) is " + std::to_string(spec.columns.size()) +
                   ", not 1 to 90"};
  }
  // Tests only the lower bound; a single width above 32767 is caught by the sum below.
  for (size_t i = 0; spec.format == 0 && i < spec.columns.size(); ++i) {
    if (spec.columns[i].width < 1) {
      return Problem{"the width of " + ColumnName(i) + " is " +
                     std::to_string(spec.columns[i].width) + ", not 1 to 32767"};
    }
  }
  if (spec.format == 0 && spec.RecordLength() > 32767) {
    return Problem{"the column widths add up to more than 32767 bytes"};
  }
  const int firstDetailField = spec.detailFile > 0 ? def.detail[spec.detailFile].firstField : 0;
  // Clears roles left by an earlier check, since the loop fills a role only while it is still -1.
  spec.keyColumn = spec.identifyingColumn = spec.detailKeyColumn = -1;
  spec.masterColumnsPresent = false;
  for (size_t i = 0; i < spec.columns.size(); ++i) {
    const CopyColumn& c = spec.columns[i];
    const int column = static_cast<int>(i);
    // An ignored column gets no field or operation check and no role, but its width still counts
    // in RecordLength.
    if (c.target == 0) continue;
    // Must come before def.fields is indexed with the target.
    if (c.target > def.fieldCount) {
      return Problem{ColumnName(i) + " names field " + std::to_string(c.target) +
                     ", which the database does not have"};
    }
    const int file = def.fields[c.target].fileNumber;
    if (file != 0 && file != spec.detailFile) {
      return Problem{ColumnName(i) + " names field " + std::to_string(c.target) +
                     ", which belongs to detail file " + std::to_string(file) +
                     (spec.detailFile == 0 ? ", but item 3 names no detail file"
                                           : ", not to the one item 3 names")};
    }
    if (c.op == '?' && file != 0) {
      return Problem{ColumnName(i) + " identifies by field " + std::to_string(c.target) +
                     ", which is no master field"};
    }
    // The first matching column wins: with field 1 named by columns 1 and 3, keyColumn is 0. The
    // two roles below follow the same rule.
    if (c.target == 1 && spec.keyColumn < 0) spec.keyColumn = column;
    if (c.target > 1 && c.op == '?' && spec.identifyingColumn < 0) spec.identifyingColumn = column;
    if (file != 0 && c.target == firstDetailField && spec.detailKeyColumn < 0) {
      spec.detailKeyColumn = column;
    }
    // The operation does not matter here, so an identifying "?" column on a master field counts
    // too.
    if (file == 0 && c.target >= 2 && c.target <= def.masterFieldCount) {
      spec.masterColumnsPresent = true;
    }
  }
  if (spec.keyColumn < 0) return Problem{"no column names field 1, the key field"};
  return Status::Done();
}

Result<CopySpec> LoadCopySpec(Dos& dos, std::string_view name) {
  const std::unique_ptr<TextReader> in = dos.OpenInput(name);
  return DecodeCopySpec(*in);
}

// Writes neither the roles nor any escape for quotes in the name; DecodeCopySpec refuses names
// that hold one. The date format goes out as it stands, so after CheckCopySpec an 8 is written as
// 3. A fixed-width column gives a line such as 1,"=",4.
std::string EncodeCopySpec(const CopySpec& spec) {
  std::string out = "\"" + spec.databaseName + "\"," + std::to_string(spec.format) + "," +
                    std::to_string(spec.detailFile) + "\r\n";
  out += std::to_string(spec.masterFound) + "," + std::to_string(spec.masterNotFound) + "," +
         std::to_string(spec.detailFound) + "," + std::to_string(spec.detailNotFound) + "\r\n";
  out += std::to_string(spec.dateFormat) + "," + std::to_string(spec.columns.size()) + "\r\n";
  for (const CopyColumn& c : spec.columns) {
    out += std::to_string(c.target) + ",\"" + std::string(1, c.op) + "\"";
    if (spec.format == 0) out += "," + std::to_string(c.width);
    out += "\r\n";
  }
  return out;
}

}  // namespace vko::importing
