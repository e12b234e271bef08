// Lookup tables (".TBL"): rows of a key and up to five value texts, read by
// the lookup columns of a link and written by a format-8 link.
//
// Layout written here (a record file of record length W, text blank-padded):
//   record 1, bytes 0..23 the header, bytes 24..W-1 blanks:
//     0      the byte 01h (marks this layout)
//     1      number of columns - 1, one digit (key, filler, value columns)
//     2..4   W, right-aligned
//     5..9   number of rows, right-aligned
//     10..   the column widths, two characters each, right-aligned: the key,
//            the filler (15), the value columns; cut after byte 23
//   records 2 .. rows + 1: the key, 15 blanks, the value columns, each in
//   its width. Rows are always exactly W bytes long, whatever the trim flag
//   says, and the row count is the number of rows written, so that every
//   table written here reads back.
//
// Older layout (read only), records of 70 bytes: bytes 0..14 the key (or a
// lower bound), 15..29 an upper bound (blank for a single key), 30..69 the
// one value column; record 1 holds the row count as text in bytes 30..69.
// A file is in this layout when its first byte is not 01h.
//
// A key matches by the source field's type: numbers as numbers (a key text
// read up to the first character that is no part of a number, an empty one
// as 0); texts in comparison form mode 2, padded to 80 characters; dates
// read from the key's first 10 characters in the user's date format. An
// older-layout row with an upper bound matches a range: key <= x <= bound,
// or x <= bound when the key is blank. Tables of the newer layout with more
// than 10 rows are searched by bisection (they are in ascending key order),
// all others row by row.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/result.h"
#include "values/dates.h"

namespace vko::exporting {

inline constexpr int kTableHeaderBytes = 24;
inline constexpr int kOldTableRecord = 70;
inline constexpr int kTableSlots = 3;
inline constexpr int kLinearSearchRows = 10;

// The header of a table of this layout: `widths` are the key's, the
// filler's and the value columns' (at most 7 fit).
std::string TableHeader(const std::vector<int>& widths, int recordLength, int rows);

// What the header of a table says, checked against the file's size.
struct TableShape {
  bool newLayout = false;
  int recordLength = kOldTableRecord;
  int rows = 0;
  std::vector<int> widths;  // key, filler, value columns; older layout: 15, 15, 40
  int valueColumns() const { return static_cast<int>(widths.size()) - 2; }
};
// `file` names the table in a problem. Refuses a header that does not
// describe the file (widths beyond the record, more rows than the file holds).
Result<TableShape> ReadTableShape(RecordFile& table, std::string_view file);
Result<TableShape> ReadTableShape(Dos& dos, std::string_view file);

// The three-slot table cache with the remembered last lookup.
class LookupTables {
 public:
  LookupTables(Dos& dos, DateStyle dates) : dos_(dos), dates_(std::move(dates)) {}

  // Looks `stored` (a field's stored bytes, of field type `type`) up in the
  // table file `file` ("B:RATES.TBL"). True when a row matches; its value
  // columns are then ValueColumn(1..).
  bool Lookup(std::string_view stored, char type, std::string_view file);
  // Value column `column` (1-based) of the row found last; empty beyond the
  // table's columns.
  std::string_view ValueColumn(int column) const;

  // Which table each slot holds (empty: none), and how many times a table
  // was opened.
  std::array<std::string, kTableSlots> slots() const;
  int opens() const { return opens_; }
  int rowReads() const { return rowReads_; }

 private:
  struct Slot {
    std::string file;
    std::unique_ptr<RecordFile> table;
    TableShape shape;
  };
  Slot& SlotFor(std::string_view file);
  bool Search(Slot& slot, std::string_view stored, char type);
  // -1, 0, 1 as the row's key is below, equal to or above x, or 2 when it
  // does not compare (a bad date); for range rows 0 means matched.
  int Compare(const Slot& slot, char type);
  void ReadRow(Slot& slot, int row);

  Dos& dos_;
  DateStyle dates_;
  std::array<Slot, kTableSlots> slots_;
  // The last lookup and its outcome.
  std::string lastStored_;
  char lastType_ = 0;
  std::string lastFile_;
  bool lastFound_ = false;
  bool haveLast_ = false;
  // The value being looked for, in the form its type compares in.
  double number_ = 0;
  std::string text_;
  std::string row_;
  std::string found_;
  std::vector<int> foundWidths_;
  bool foundNew_ = false;
  int opens_ = 0;
  int rowReads_ = 0;
};

}  // namespace vko::exporting
