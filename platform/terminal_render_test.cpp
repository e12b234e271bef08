/*
 * Checks the renderer by what its output does to a terminal, and in one case by the exact bytes
 * sent. MiniTerminal.Play interprets a rendered string and updates its own cells, cursor and
 * attribute; ExpectSame then compares these with the Screen. Since each render holds only
 * differences, a terminal must be played every string since the last full redraw, in order, or the
 * comparison means nothing.
 */
#include "platform/terminal_render.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/pc_charset.h"

namespace vko {
namespace {

// Just enough of a terminal to play back what the renderer sends: cursor
// moves, reverse video, scroll region, clear, line feed and UTF-8 text.
class MiniTerminal {
 public:
  MiniTerminal(int rows, int columns)
      : cells_(static_cast<size_t>(rows) * columns), columns_(columns) {}

  void Play(const std::string& out) {
    size_t i = 0;
    while (i < out.size()) {
      unsigned char c = static_cast<unsigned char>(out[i]);
      if (c == 0x1b) {
        ASSERT_LT(i + 1, out.size());
        ASSERT_EQ(out[i + 1], '[');
        size_t end = i + 2;
        while (end < out.size() && !(out[end] >= 0x40 && out[end] <= 0x7E)) ++end;
        ASSERT_LT(end, out.size());
        // For "\x1b[4;11H" the final byte is H and the parameters are "4;11", without the bracket.
        Csi(out.substr(i + 2, end - i - 2), out[end]);
        i = end + 1;
      } else if (c == '\n') {
        // The scroll region is taken to start at the top row. The bottom is row 0 until a region
        // sequence arrives, so that must come before any line feed. The column stays as it is
        // either way.
        if (row_ == bottom_) {
          std::move(cells_.begin() + columns_, cells_.begin() + (bottom_ + 1) * columns_,
                    cells_.begin());
          std::fill(cells_.begin() + bottom_ * columns_, cells_.begin() + (bottom_ + 1) * columns_,
                    Cell{});
        } else {
          ++row_;
        }
        i += 1;
      } else {
        ASSERT_GE(c, 0x20) << "control byte sent to the terminal";
        int len = Utf8SequenceLength(c);
        ASSERT_GT(len, 0);
        auto byte = Utf8CharToPc(out.substr(i, len));
        ASSERT_TRUE(byte.has_value());
        ASSERT_LT(column_, columns_) << "writing off the screen";
        cells_[static_cast<size_t>(row_) * columns_ + column_] = Cell{*byte, reverse_};
        // There is no wrapping: after the last cell the column equals the width, and another
        // character without a cursor move fails the check above.
        ++column_;
        i += len;
      }
    }
  }

  std::vector<Cell> cells_;
  int row_ = 0, column_ = 0;

 private:
  void Csi(const std::string& params, char final) {
    if (final == 'H') {
      size_t semi = params.find(';');
      // Positions are sent counting from 1 and kept counting from 0: "4;11" becomes row 3, column
      // 10.
      row_ = std::stoi(params.substr(0, semi)) - 1;
      column_ = std::stoi(params.substr(semi + 1)) - 1;
    } else if (final == 'm') {
      reverse_ = params == "7";
    } else if (final == 'r') {
      bottom_ = std::stoi(params.substr(params.find(';') + 1)) - 1;
      // Setting the region also homes the cursor, as on a real terminal, so a renderer relying on
      // its old position would be caught.
      row_ = column_ = 0;
    } else if (final == 'J') {
      std::fill(cells_.begin(), cells_.end(), Cell{});
    } else {
      FAIL() << "unexpected sequence " << params << final;
    }
  }
  int columns_;
  int bottom_ = 0;
  bool reverse_ = false;
};

void ExpectSame(const Screen& screen, const MiniTerminal& term) {
  for (int r = 0; r < screen.rows(); ++r) {
    for (int c = 0; c < screen.columns(); ++c) {
      Cell want = screen.cell(r, c);
      if (want.ch == 0) want.ch = ' ';  // byte 0 is drawn as a blank
      ASSERT_EQ(want, term.cells_[static_cast<size_t>(r) * screen.columns() + c])
          << "row " << r << " column " << c;
    }
  }
  EXPECT_EQ(term.row_, screen.cursorRow());
  EXPECT_EQ(term.column_, screen.cursorColumn());
}

TEST(TerminalRenderer, PlaybackMatchesTheScreenThroughRandomWork) {
  std::mt19937 random(7);
  Screen screen(6, 12);
  MiniTerminal term(6, 12);
  TerminalRenderer renderer;
  for (int step = 0; step < 400; ++step) {
    switch (random() % 6) {
      case 0: screen.SetCursor(random() % 6, random() % 12); break;
      case 1: screen.NewLine(); break;
      case 2: screen.ClearToEndOfLine(); break;
      case 3:
        if (random() % 10 == 0) screen.Clear();
        break;
      default:
        for (int n = random() % 15; n > 0; --n) {
          screen.Put(static_cast<unsigned char>(random() % 256), random() % 3 == 0);
        }
    }
    // Rendering on about one step in three lets several changes, scrolls included, pile up for a
    // single Render.
    if (random() % 3 == 0) {
      term.Play(renderer.Render(screen));
      ExpectSame(screen, term);
      // A failed ASSERT leaves only the helper it stands in, so the loop has to stop itself.
      if (HasFatalFailure()) return;
    }
  }
}

TEST(TerminalRenderer, SendsOnlyWhatChanged) {
  Screen screen(25, 80);
  TerminalRenderer renderer;
  renderer.Render(screen);
  EXPECT_EQ(renderer.Render(screen), "");
  screen.SetCursor(3, 10);
  screen.Put('X', false);
  EXPECT_EQ(renderer.Render(screen), "\x1b[4;11HX\x1b[4;12H");
}

TEST(TerminalRenderer, ScrollingIsLeftToTheTerminal) {
  Screen screen(25, 80);
  TerminalRenderer renderer;
  MiniTerminal term(25, 80);
  for (int r = 0; r < 25; ++r) {
    for (char c : "a full line of text, repeated for every row of the screen ....") {
      // The loop over a literal also visits its terminating zero, which must not be put on the
      // screen.
      if (c) screen.Put(static_cast<unsigned char>(c), false);
    }
    // No new line after the last row: the one sent after the first render is then what scrolls.
    if (r < 24) screen.NewLine();
  }
  term.Play(renderer.Render(screen));
  screen.NewLine();
  screen.Put('z', false);
  std::string out = renderer.Render(screen);
  EXPECT_LT(out.size(), 40u);  // a line feed and one character, not 24 rows
  term.Play(out);
  ExpectSame(screen, term);
}

TEST(TerminalRenderer, InvalidateRedrawsEverything) {
  Screen screen(3, 5);
  screen.Put('q', true);
  TerminalRenderer renderer;
  renderer.Render(screen);
  renderer.Invalidate();
  // This blank terminal never saw the first render, so only a full redraw can match.
  MiniTerminal term(3, 5);
  term.Play(renderer.Render(screen));
  ExpectSame(screen, term);
}

}  // namespace
}  // namespace vko
