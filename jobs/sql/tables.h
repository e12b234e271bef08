// The SQL tables of a database and the values of their cells, as both the
// script of vkotool sql and the SQLite extension give them.
//
// The master table is named after the database: "rec" (the master record
// number), then one column per master field. Detail file k is the table
// <database>_<k>: "rec" (the detail record number), "master" (the rec of
// its master), "seq" (the position in the master's chain, from 1), then the
// file's fields. Column names come from names.h.
//
// Values: a character field is its text without trailing blanks (a zero
// byte becomes a blank, which SQL texts cannot hold), converted from the PC
// character set; a number field is the value rounded to its decimals as the
// system shows it; a date field is YYYY-MM-DD, or none (NULL) for no date
// and for bytes that are no calendar date.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/export_charset.h"
#include "platform/result.h"
#include "values/database_ref.h"

namespace vko::sql {

inline constexpr int kNumericDigits = 15;

struct Column {
  int field = 0;  // the field number in the definition
  std::string name;
  char type = 'C';
  int width = 0;
  int digits = kNumericDigits;  // NUMERIC precision, widened by the values
};

struct Table {
  std::string name;
  int file = 0;                 // 0 the master file, k detail file k
  std::vector<Column> columns;  // the fields, after rec (and master, seq)
};

// Table 0 is the master table, table k detail file k's.
std::vector<Table> MakeTables(const DatabaseRef& db);

// The declared type of a field's column: VARCHAR(width), DATE or
// NUMERIC(digits, decimals).
std::string ColumnType(const Column& c);

// The number as the system shows it, rounded to `decimals`, without the
// sign position's blank ("-12.50", "0").
std::string NumberLiteral(std::string_view stored, int decimals);

// The digits before the point of a number literal.
int IntegerDigits(const std::string& literal);

// YYYY-MM-DD, or "" for no date and for bytes that are no calendar date
// (`notADate` then tells which).
std::string DateLiteral(std::string_view stored, bool& notADate);

// The texts of character fields in the chosen character set.
class TextConverter {
 public:
  explicit TextConverter(const ExportCharset& charset);
  // The text of a stored field without its trailing blanks, zero bytes as
  // blanks; false when the set cannot hold one of its characters.
  bool Convert(std::string_view stored, std::string& text);

 private:
  const ExportCharset& charset_;
  bool plainAscii_ = false;
  std::string pc_;
};

// The problem "FIELD ... holds a character that SET cannot hold" of a text
// refused in `table` at record `record`.
std::string UnconvertibleText(const DatabaseDefinition& def, int table, int record, int field,
                              const std::string& charset);

}  // namespace vko::sql
