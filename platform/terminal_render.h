// Drawing the virtual screen on a terminal with as few bytes as it takes.
//
// The renderer keeps a copy of what the terminal shows. Each Render brings
// the terminal up to date with the screen: rows whose generation has not
// changed are skipped, a changed row is redrawn from its first to its last
// differing cell, and a scroll of the screen is done by the terminal (a line
// feed at the bottom of the scroll region) before the rows are compared.
// Highlighted cells are drawn in reverse video. Characters are sent in
// UTF-8, control bytes as their glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace vko {

class TerminalRenderer {
 public:
  // The escape sequences that bring the terminal from what it shows to
  // `screen`, ending with the terminal cursor on the screen's cursor.
  std::string Render(const Screen& screen);
  // The terminal's content is unknown (after a resume or a resize): the next
  // Render clears it and draws everything.
  void Invalidate() { valid_ = false; }

 private:
  void Reset(const Screen& screen, std::string& out);
  void DrawSpan(const Screen& screen, int row, int from, int to, std::string& out);

  bool valid_ = false;
  int rows_ = 0;
  int columns_ = 0;
  std::vector<Cell> shown_;
  std::vector<uint64_t> shownGeneration_;
  uint64_t shownScrolls_ = 0;
  bool reverse_ = false;  // the terminal's current video attribute
  int cursorRow_ = -1;
  int cursorColumn_ = -1;
};

}  // namespace vko
