#include "platform/screen.h"

#include <algorithm>
#include <cstring>

namespace vko {

Screen::Screen(int rows, int columns)
    : rows_(std::max(rows, 1)),
      columns_(std::max(columns, 1)),
      chars_(static_cast<size_t>(rows_) * columns_, ' '),
      highlights_(static_cast<size_t>(rows_) * columns_, 0),
      rowInUse_(rows_, 0),
      rowGeneration_(rows_, 0) {
  rowsInUse_.reserve(static_cast<size_t>(rows_));
}

void Screen::SetCursor(int row, int column) {
  row_ = std::clamp(row, 0, rows_ - 1);
  column_ = std::clamp(column, 0, columns_ - 1);
  pendingWrap_ = false;
}

void Screen::Put(unsigned char ch, bool highlight) {
  // A character in the bottom right cell therefore does not scroll the screen until another one
  // follows it.
  if (pendingWrap_) NewLine();
  chars_[Index(row_, column_)] = ch;
  highlights_[Index(row_, column_)] = highlight ? 1 : 0;
  MarkInUse(row_);
  Touch(row_);
  if (column_ + 1 < columns_) {
    ++column_;
  } else {
    pendingWrap_ = true;
  }
}

void Screen::PutText(std::string_view text, bool highlight) {
  const size_t n = text.size();
  if (n == 0) return;
  if (!pendingWrap_ && n < static_cast<size_t>(columns_ - column_)) {
    // Within the row, short of its last column: no wrap to come.
    const size_t i = Index(row_, column_);
    std::memcpy(&chars_[i], text.data(), n);
    std::memset(&highlights_[i], highlight ? 1 : 0, n);
    MarkInUse(row_);
    Touch(row_);
    column_ += static_cast<int>(n);
    return;
  }
  size_t at = 0;
  while (at < text.size()) {
    if (pendingWrap_) NewLine();
    size_t count = std::min(static_cast<size_t>(columns_ - column_), text.size() - at);
    // A word the row end would cut goes to the next row whole: the row is
    // filled with blanks from the last blank on, and the text goes on after it.
    if (at + count < text.size() && text[at + count - 1] != ' ' && text[at + count] != ' ') {
      const size_t blank = text.substr(at, count).find_last_of(' ');
      if (blank != std::string_view::npos) {
        const size_t i = Index(row_, column_);
        std::memcpy(&chars_[i], text.data() + at, blank + 1);
        std::memset(&chars_[i + blank + 1], ' ', count - blank - 1);
        std::memset(&highlights_[i], highlight ? 1 : 0, blank + 1);
        std::memset(&highlights_[i + blank + 1], 0, count - blank - 1);
        MarkInUse(row_);
        Touch(row_);
        at += blank + 1;
        NewLine();
        continue;
      }
    }
    const size_t i = Index(row_, column_);
    std::memcpy(&chars_[i], text.data() + at, count);
    std::memset(&highlights_[i], highlight ? 1 : 0, count);
    MarkInUse(row_);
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
  const size_t row = static_cast<size_t>(columns_);
  const size_t rest = chars_.size() - row;
  std::memmove(chars_.data(), chars_.data() + row, rest);
  std::memmove(highlights_.data(), highlights_.data() + row, rest);
  std::memset(chars_.data() + rest, ' ', row);
  std::memset(highlights_.data() + rest, 0, row);
  // Row r + 1 is now row r; row 0 went off the top, the new last row is blank.
  std::memmove(rowInUse_.data(), rowInUse_.data() + 1, rowInUse_.size() - 1);
  rowInUse_.back() = 0;
  size_t kept = 0;
  // Compacts the list in place: `kept` never overtakes the entry being read. Rows 0, 2, 5 become
  // 1, 4.
  for (const int r : rowsInUse_) {
    if (r > 0) rowsInUse_[kept++] = r - 1;
  }
  rowsInUse_.resize(kept);
  allTouchedAt_ = ++generation_;  // every row changed
  ++scrollCount_;
}

void Screen::Clear() {
  // Only listed rows are blanked, so any code that writes cells must mark its row or its text
  // would survive a clear.
  for (const int r : rowsInUse_) {
    std::memset(&chars_[Index(r, 0)], ' ', static_cast<size_t>(columns_));
    std::memset(&highlights_[Index(r, 0)], 0, static_cast<size_t>(columns_));
    rowInUse_[r] = 0;
  }
  rowsInUse_.clear();
  allTouchedAt_ = ++generation_;  // every row changed
  row_ = 0;
  column_ = 0;
  pendingWrap_ = false;
}

void Screen::ClearToEndOfLine() {
  // With a wrap pending the cursor still stands on the last column. A row
  // not in use is blank already.
  if (rowInUse_[row_]) {
    const size_t from = Index(row_, column_);
    const size_t count = static_cast<size_t>(columns_ - column_);
    std::memset(&chars_[from], ' ', count);
    std::memset(&highlights_[from], 0, count);
  }
  Touch(row_);
}

std::string Screen::RowText(int row) const {
  const auto* first = &chars_[Index(row, 0)];
  return std::string(reinterpret_cast<const char*>(first), static_cast<size_t>(columns_));
}

std::string Screen::Text() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    std::string line = RowText(r);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace vko
