/*
 * Turns the cell lines of a SYLK text into input records, one vector of column texts at a time.
 * Next asks NextDataCell for cells until one of another row turns up; that cell is kept in
 * pending_ and opens the following record, so a call to Next depends on what the call before left
 * behind. ParseCell keeps state too: row_ carries the row from one cell line to the next, heading
 * lines included.
 */
#include "jobs/import/sylk_reader.h"

#include <optional>

#include "platform/run_time_error.h"

namespace vko::importing {
namespace {

constexpr int kHeadingRows = 3;

struct Cell {
  int row = 0;
  int column = 0;
  std::string text;
};

// The leading digits of `text` as a number (capped, never overflowing).
int LeadingNumber(std::string_view text) {
  // Once n has seven digits further ones are dropped: "12345678" gives 1234567. A text without a
  // leading digit gives 0.
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    n = n < 1000000 ? n * 10 + (c - '0') : n;
  }
  return n;
}

class SylkInput final : public CopyInput {
 public:
  SylkInput(std::unique_ptr<TextReader> in, const CopySpec& spec)
      : in_(std::move(in)), read_(ColumnsRead(spec)) {}

  bool Next(std::vector<std::string>& texts) override {
    if (!pending_) pending_ = NextDataCell();
    if (!pending_) return false;
    // Emptied first, so a column without a cell in this row comes out as an empty text.
    texts.assign(read_.size(), std::string());
    const int row = pending_->row;
    Put(*pending_, texts);
    pending_.reset();
    while (std::optional<Cell> cell = NextDataCell()) {
      if (cell->row != row) {
        pending_ = std::move(cell);
        break;
      }
      Put(*cell, texts);
    }
    return true;
  }

 private:
  void Put(const Cell& cell, std::vector<std::string>& texts) const {
    if (cell.column < 1 || cell.column > static_cast<int>(read_.size())) return;
    const auto i = static_cast<size_t>(cell.column - 1);
    if (read_[i]) texts[i] = cell.text;
  }

  // The next cell below the heading rows; nullopt at the end of the file.
  std::optional<Cell> NextDataCell() {
    for (;;) {
      if (ended_ || in_->AtEnd()) {
        // Set for good, so that a further Next does not read past the end again.
        ended_ = true;
        return std::nullopt;
      }
      std::string line;
      try {
        line = in_->ReadLine();
      } catch (const RunTimeError& e) {
        if (e.number != kInputPastEnd) throw;
        ended_ = true;
        return std::nullopt;
      }
      if (line.empty() || line[0] != 'C') continue;
      Cell cell = ParseCell(line);
      if (cell.row > kHeadingRows) return cell;
    }
  }

  Cell ParseCell(std::string_view line) {
    Cell cell;
    bool haveRow = false, haveColumn = false, haveText = false;
    size_t at = line.find(';');
    while (at != std::string_view::npos && at + 1 < line.size()) {
      const char field = line[at + 1];
      size_t from = at + 2;
      size_t end;
      std::string_view value;
      // A ";" inside the quotes belongs to the value: C;Y4;X2;K"a;b" gives row 4, column 2 and the
      // text a;b. The search for the next field starts at the closing quote.
      if (field == 'K' && from < line.size() && line[from] == '"') {
        end = line.find('"', from + 1);
        value = line.substr(from + 1, end == std::string_view::npos ? end : end - from - 1);
        end = end == std::string_view::npos ? end : line.find(';', end);
      } else {
        end = line.find(';', from);
        value = line.substr(from, end == std::string_view::npos ? end : end - from);
      }
      // The first field of a letter counts; a repeated one is passed over.
      if (field == 'Y' && !haveRow) {
        haveRow = true;
        const int row = LeadingNumber(value);
        if (row > 0) row_ = row;
      } else if (field == 'X' && !haveColumn) {
        haveColumn = true;
        cell.column = LeadingNumber(value);
      } else if (field == 'K' && !haveText) {
        haveText = true;
        cell.text = std::string(value);
      }
      at = end;
    }
    cell.row = row_;
    return cell;
  }

  std::unique_ptr<TextReader> in_;
  std::vector<bool> read_;
  std::optional<Cell> pending_;
  int row_ = 0;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<CopyInput> MakeSylkInput(std::unique_ptr<TextReader> in, const CopySpec& spec) {
  return std::make_unique<SylkInput>(std::move(in), spec);
}

}  // namespace vko::importing
