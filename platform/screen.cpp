#include "platform/screen.h"

#include <algorithm>

namespace vko {

Screen::Screen(int rows, int columns)
    : rows_(std::max(rows, 1)),
      columns_(std::max(columns, 1)),
      cells_(static_cast<size_t>(rows_) * columns_),
      rowInUse_(rows_, 0),
      rowGeneration_(rows_, 0) {}

void Screen::SetCursor(int row, int column) {
  row_ = std::clamp(row, 0, rows_ - 1);
  column_ = std::clamp(column, 0, columns_ - 1);
  pendingWrap_ = false;
}

void Screen::Put(unsigned char ch, bool highlight) {
  if (pendingWrap_) NewLine();
  cells_[Index(row_, column_)] = Cell{ch, highlight};
  rowInUse_[row_] = 1;
  Touch(row_);
  if (column_ + 1 < columns_) {
    ++column_;
  } else {
    pendingWrap_ = true;
  }
}

void Screen::PutText(std::string_view text, bool highlight) {
  size_t at = 0;
  while (at < text.size()) {
    if (pendingWrap_) NewLine();
    const size_t count = std::min(static_cast<size_t>(columns_ - column_), text.size() - at);
    Cell* cells = &cells_[Index(row_, column_)];
    for (size_t i = 0; i < count; ++i) {
      cells[i] = Cell{static_cast<unsigned char>(text[at + i]), highlight};
    }
    rowInUse_[row_] = 1;
    Touch(row_);
    at += count;
    if (column_ + static_cast<int>(count) < columns_) {
      column_ += static_cast<int>(count);
    } else {
      column_ = columns_ - 1;
      pendingWrap_ = true;
    }
  }
}

void Screen::NewLine() {
  pendingWrap_ = false;
  column_ = 0;
  if (row_ + 1 < rows_) {
    ++row_;
  } else {
    ScrollUp();
  }
}

void Screen::ScrollUp() {
  std::move(cells_.begin() + columns_, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns_, cells_.end(), Cell{});
  std::move(rowInUse_.begin() + 1, rowInUse_.end(), rowInUse_.begin());
  rowInUse_.back() = 0;
  for (int r = 0; r < rows_; ++r) Touch(r);
  ++scrollCount_;
}

void Screen::Clear() {
  for (int r = 0; r < rows_; ++r) {
    if (rowInUse_[r]) {
      std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(Index(r, 0)), columns_, Cell{});
      rowInUse_[r] = 0;
    }
    Touch(r);
  }
  row_ = 0;
  column_ = 0;
  pendingWrap_ = false;
}

void Screen::ClearToEndOfLine() {
  // With a wrap pending the cursor still stands on the last column.
  std::fill(cells_.begin() + Index(row_, column_), cells_.begin() + Index(row_, 0) + columns_,
            Cell{});
  Touch(row_);
}

std::string Screen::RowText(int row) const {
  std::string text(columns_, ' ');
  for (int c = 0; c < columns_; ++c) text[c] = static_cast<char>(cell(row, c).ch);
  return text;
}

std::string Screen::Text() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    std::string line = RowText(r);
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace vko
