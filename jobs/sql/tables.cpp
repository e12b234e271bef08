/*
 * Derives the SQL side of a database from its definition: MakeTables lays out tables and columns,
 * ColumnType declares them, and the literal functions and TextConverter turn stored field bytes
 * into cell texts. Failures that belong to a single cell come back as flags or false, which leaves
 * the caller to decide; UnconvertibleText words the message for a refused text.
 */
#include "jobs/sql/tables.h"

#include <algorithm>
#include <cstdio>

#include "jobs/sql/names.h"
#include "values/dates.h"
#include "values/format_number.h"
#include "values/mbf.h"
#include "values/value_codec.h"

namespace vko::sql {

std::vector<Table> MakeTables(const DatabaseRef& db) {
  const DatabaseDefinition& def = db.definition;
  std::vector<Table> tables(static_cast<size_t>(def.detailFileCount) + 1);
  const std::string base = SqlName(db.databaseName);
  for (int k = 0; k <= def.detailFileCount; ++k) {
    Table& t = tables[static_cast<size_t>(k)];
    t.name = k == 0 ? base : base + "_" + std::to_string(k);
    t.file = k;
    // Master fields are numbered from 1, while a detail file's fields start at its own firstField
    // in the same def.fields array.
    const int first = k == 0 ? 1 : def.detail[k].firstField;
    const int count = k == 0 ? def.masterFieldCount : def.detail[k].detailFieldCount;
    std::vector<std::string> names;
    for (int f = first; f < first + count; ++f) names.push_back(def.fields[f].name);
    // The names of the fixed columns are handed over as taken, because the field columns share the
    // table with them.
    const std::vector<std::string> taken =
        k == 0 ? std::vector<std::string>{"rec"} : std::vector<std::string>{"rec", "master", "seq"};
    const std::vector<std::string> columnNames = SqlColumnNames(names, taken);
    for (int f = first; f < first + count; ++f) {
      const FieldDef& fd = def.fields[f];
      // Names count from 0 but fields from first: with first 9, field 11 takes columnNames[2].
      t.columns.push_back(
          {f, columnNames[static_cast<size_t>(f - first)], fd.type, fd.width, kNumericDigits});
    }
  }
  return tables;
}

std::string ColumnType(const Column& c) {
  // A width below 1 is declared as 1.
  if (c.type == 'C') return "VARCHAR(" + std::to_string(std::max(c.width, 1)) + ")";
  if (c.type == 'D') return "DATE";
  // For a number field the type character is itself the count of decimals: type '2' with 15 digits
  // gives NUMERIC(15, 2).
  return "NUMERIC(" + std::to_string(c.digits) + ", " + std::to_string(c.type - '0') + ")";
}

std::string NumberLiteral(std::string_view stored, int decimals) {
  std::string text = NumberText(DecodeMbf(stored), decimals);
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "0" : text.substr(first);
}

int IntegerDigits(const std::string& literal) {
  int digits = 0;
  // Signs and blanks are not counted: "-12.50" has 2 digits, "0" has 1.
  for (char c : literal) {
    if (c == '.') break;
    if (c >= '0' && c <= '9') ++digits;
  }
  return digits;
}

std::string DateLiteral(std::string_view stored, bool& notADate) {
  notADate = false;
  // Tested before unpacking, so that a date left empty returns with notADate still false.
  if (stored == EmptyDate()) return {};
  const DateParts p = UnpackDate(stored);
  // The month is checked first, so DaysInMonth is asked only about months 1 to 12.
  if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > DaysInMonth(p.month, p.year)) {
    notADate = true;
    return {};
  }
  char text[40];
  // Years are stored counting from 1900: 95 is written as 1995.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year + 1900, p.month, p.day);
  return text;
}

// The converter keeps a reference, so charset must outlive it. The probe runs once here, and
// Convert relies on its result for each text.
TextConverter::TextConverter(const ExportCharset& charset) : charset_(charset) {
  // Printable ASCII passes unchanged through most sets; where it does, a
  // text of nothing else is taken as it is instead of through iconv.
  std::string ascii;
  for (char c = ' '; c <= '~'; ++c) ascii += c;
  std::string converted;
  plainAscii_ = charset.Convert(ascii, converted) == 0 && converted == ascii;
}

bool TextConverter::Convert(std::string_view stored, std::string& text) {
  stored = TrimRight(stored);
  bool plain = plainAscii_;
  for (size_t i = 0; plain && i < stored.size(); ++i) {
    // A zero byte counts as plain because it becomes a blank below, which the probe covered.
    plain = stored[i] == '\0' || (stored[i] >= ' ' && stored[i] <= '~');
  }
  text.clear();
  if (plain) {
    text.assign(stored);
    std::replace(text.begin(), text.end(), '\0', ' ');
    return true;
  }
  pc_.assign(stored);
  std::replace(pc_.begin(), pc_.end(), '\0', ' ');
  return charset_.Convert(pc_, text) == 0;
}

std::string UnconvertibleText(const DatabaseDefinition& def, int table, int record, int field,
                              const std::string& charset) {
  const std::string where =
      table == 0 ? "master record " + std::to_string(record)
                 : "record " + std::to_string(record) + " of detail file " + std::to_string(table);
  const std::string& name = def.fields[field].name;
  // Trailing dots and blanks are cut from the name: "CITY...." shows as CITY. If nothing else is
  // in it, npos + 1 wraps to 0 and the name is empty.
  return where + ": field " + name.substr(0, name.find_last_not_of(". ") + 1) +
         " holds a character that " + charset + " cannot hold";
}

}  // namespace vko::sql
