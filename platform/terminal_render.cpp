/*
 * Builds the escape sequences that bring a terminal from what it shows to what a Screen holds, by
 * comparing cells with a copy of those last sent. Render starts from a blank copy when that is
 * invalid or the size changed, then scrolls, redraws changed spans and places the cursor last. The
 * copy is updated while the bytes are built, so the caller must write all of them, in order.
 */
#include "platform/terminal_render.h"

#include <algorithm>

#include "platform/pc_charset.h"

namespace vko {
namespace {

void MoveTo(int row, int column, std::string& out) {
  out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

}  // namespace

void TerminalRenderer::Reset(const Screen& screen, std::string& out) {
  rows_ = screen.rows();
  columns_ = screen.columns();
  shown_.assign(static_cast<size_t>(rows_) * columns_, Cell{});
  // Generations start at 0 and only grow, so every row compares as changed.
  shownGeneration_.assign(rows_, UINT64_MAX);
  shownScrolls_ = screen.scrollCount();
  // Normal video, scroll region = the screen's rows, blank terminal.
  out += "\x1b[0m\x1b[1;" + std::to_string(rows_) + "r\x1b[2J";
  reverse_ = false;
  valid_ = true;
}

void TerminalRenderer::DrawSpan(const Screen& screen, int row, int from, int to, std::string& out) {
  MoveTo(row, from, out);
  for (int c = from; c <= to; ++c) {
    const Cell& cell = screen.cell(row, c);
    // reverse_ outlives the span and the call, so a video sequence is sent only where the
    // highlight changes.
    if (cell.highlight != reverse_) {
      out += cell.highlight ? "\x1b[7m" : "\x1b[0m";
      reverse_ = cell.highlight;
    }
    out += PcGlyphToUtf8(cell.ch);
    shown_[static_cast<size_t>(row) * columns_ + c] = cell;
  }
}

std::string TerminalRenderer::Render(const Screen& screen) {
  std::string out;
  if (!valid_ || rows_ != screen.rows() || columns_ != screen.columns()) Reset(screen, out);

  uint64_t scrolled = screen.scrollCount() - shownScrolls_;
  // After Reset the difference is 0; a scroll of rows_ or more is left to the cell comparison
  // below.
  if (scrolled > 0 && scrolled < static_cast<uint64_t>(rows_)) {
    // Let the terminal scroll; new rows come in blank in normal video.
    if (reverse_) {
      out += "\x1b[0m";
      reverse_ = false;
    }
    // A line feed scrolls only from the bottom row of the scroll region.
    MoveTo(rows_ - 1, 0, out);
    out.append(scrolled, '\n');
    size_t shift = static_cast<size_t>(scrolled) * columns_;
    // With 80 columns and 2 scrolled rows, cell 160 moves to 0 and the last 160 cells become
    // blank.
    std::move(shown_.begin() + shift, shown_.end(), shown_.begin());
    std::fill(shown_.end() - shift, shown_.end(), Cell{});
    std::fill(shownGeneration_.begin(), shownGeneration_.end(), UINT64_MAX);
  }
  shownScrolls_ = screen.scrollCount();

  for (int r = 0; r < rows_; ++r) {
    if (shownGeneration_[r] == screen.rowGeneration(r)) continue;
    shownGeneration_[r] = screen.rowGeneration(r);
    const Cell* shownRow = &shown_[static_cast<size_t>(r) * columns_];
    int first = -1, last = -1;
    for (int c = 0; c < columns_; ++c) {
      if (!(screen.cell(r, c) == shownRow[c])) {
        if (first < 0) first = c;
        last = c;
      }
    }
    if (first >= 0) DrawSpan(screen, r, first, last, out);
  }
  // Drawing moves the terminal's cursor, so any output requires placing it again, even at an
  // unchanged position.
  if (!out.empty() || cursorRow_ != screen.cursorRow() || cursorColumn_ != screen.cursorColumn()) {
    MoveTo(screen.cursorRow(), screen.cursorColumn(), out);
    cursorRow_ = screen.cursorRow();
    cursorColumn_ = screen.cursorColumn();
  }
  return out;
}

}  // namespace vko
