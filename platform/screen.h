// The virtual screen: rows x columns cells, each a PC character byte with a
// highlight flag, and a cursor.
//
// Invariants: the cursor always lies on the screen. Writing a character into
// the last column leaves the cursor there with a pending wrap; the next
// character goes to column 0 of the next row, and a wrap or new line from the
// last row scrolls the screen up by one row. Every change bumps the
// generation number of the rows it touches, so displays redraw only what
// changed; a scroll is counted so that they can scroll too. A row no
// character was written to since it was last blanked is known to be blank,
// so that clearing the screen blanks only the rows in use.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vko {

struct Cell {
  unsigned char ch = ' ';
  bool highlight = false;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  Screen(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }

  // Moves the cursor; positions off the screen are clamped onto it.
  void SetCursor(int row, int column);
  // Writes one character at the cursor and advances it.
  void Put(unsigned char ch, bool highlight);
  // Writes the characters of `text` as Put does, one by one, a row at a time,
  // except that a word the end of a row would cut is moved to the next row
  // whole, the rest of the row blanked (a word longer than the row is cut).
  void PutText(std::string_view text, bool highlight);
  // Cursor to column 0 of the next row, scrolling at the bottom.
  void NewLine();
  void Clear();
  // Blanks the cursor's row from the cursor on; the cursor stays.
  void ClearToEndOfLine();

  Cell cell(int row, int column) const {
    const size_t i = Index(row, column);
    return Cell{chars_[i], highlights_[i] != 0};
  }
  // The characters of one row, all columns.
  std::string RowText(int row) const;
  // The whole screen, one line per row with trailing blanks removed, each
  // line ended by '\n'. PC character bytes.
  std::string Text() const;

  // Changes with every modification of the row.
  uint64_t rowGeneration(int row) const { return std::max(rowGeneration_[row], allTouchedAt_); }
  // How many rows the screen has scrolled up since it was made; lets a
  // display scroll its own copy instead of redrawing every row.
  uint64_t scrollCount() const { return scrollCount_; }

 private:
  size_t Index(int row, int column) const { return static_cast<size_t>(row) * columns_ + column; }
  void Touch(int row) { rowGeneration_[row] = ++generation_; }
  void MarkInUse(int row) {
    if (rowInUse_[row]) return;
    rowInUse_[row] = 1;
    rowsInUse_.push_back(row);
  }
  void ScrollUp();

  int rows_;
  int columns_;
  int row_ = 0;
  int column_ = 0;
  bool pendingWrap_ = false;
  // The cells, row after row, as two planes: each is written with one
  // memcpy or memset per run of text.
  std::vector<unsigned char> chars_;
  std::vector<unsigned char> highlights_;
  std::vector<char> rowInUse_;  // a character was written since the row was blanked
  std::vector<int> rowsInUse_;  // the rows marked in rowInUse_, in no order
  std::vector<uint64_t> rowGeneration_;
  uint64_t generation_ = 0;
  uint64_t allTouchedAt_ = 0;  // the generation of the last Clear or scroll, which touch every row
  uint64_t scrollCount_ = 0;
};

}  // namespace vko
