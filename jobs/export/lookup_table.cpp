/*
 * Builds table headers, reads them back with checks, and finds rows by key for lookup columns.
 * Lookup answers a repeat of the last question from memory; otherwise SlotFor finds or opens the
 * table, Search brings the stored value into the form its type compares in, and ReadRow loads one
 * row at a time into row_ for Compare. A match is copied to found_, from which ValueColumn cuts
 * its text. Search has to set number_ or text_ before Compare runs, and ValueColumn speaks of the
 * latest Lookup only.
 */
#include "jobs/export/lookup_table.h"

#include <algorithm>
#include <charconv>

#include "jobs/export/link_spec.h"
#include "platform/compare_form.h"
#include "platform/error_places.h"
#include "platform/run_time_error.h"
#include "values/text.h"
#include "values/value_codec.h"

namespace vko::exporting {
namespace {

constexpr char kNewLayoutMark = '\x01';
constexpr int kOldKey = 0;
constexpr int kOldBound = 15;
constexpr int kOldValue = 30;
constexpr int kOldKeyWidth = 15;
constexpr int kOldValueWidth = 40;
constexpr int kCompareWidth = 80;
constexpr int kDateTextWidth = 10;

// The result has exactly `width` characters whatever the value, so the header fields after it keep
// their offsets. 25 in 3 characters gives a blank and 25; a longer number keeps only its last
// digits.
std::string RightAligned(int value, size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() >= width) return digits.substr(digits.size() - width);
  return std::string(width - digits.size(), ' ') + digits;
}

// A decimal number from `text`: blanks skipped, read up to the first
// character that is no part of a number; 0 when there is none.
int ParseField(std::string_view text, bool& ok) {
  // The whole text has to be a number once the blanks around it are gone: "12x" or blanks alone
  // clear ok. A minus sign is accepted, so callers test for negative values themselves.
  text = Trim(text);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  ok = !text.empty() && ec == std::errc() && end == text.data() + text.size();
  return value;
}

// Unlike ParseField this accepts text after the number: "+12 kg" gives 12. from_chars takes no
// leading plus sign, which is why it is removed first, and it leaves value at 0 when it finds no
// number.
double ReadNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  return value;
}

std::string CompareText(std::string_view text) {
  std::string out =
      PadText(text.substr(0, std::min<size_t>(text.size(), kCompareWidth)), kCompareWidth);
  ApplyCompareForm(out, 2);
  return out;
}

Problem Damaged(std::string_view file, const std::string& what) {
  return Problem{std::string(file) + ": " + what};
}

}  // namespace

std::string TableHeader(const std::vector<int>& widths, int recordLength, int rows) {
  std::string header(1, kNewLayoutMark);
  header += static_cast<char>('0' + static_cast<int>(widths.size()) - 1);
  header += RightAligned(recordLength, 3);
  header += RightAligned(rows, 5);
  for (int w : widths) header += RightAligned(w, 2);
  // The fixed fields take 10 bytes and each width 2, so seven widths fill the 24 bytes exactly;
  // fewer are followed by blanks.
  header.resize(kTableHeaderBytes, ' ');
  return header;
}

Result<TableShape> ReadTableShape(RecordFile& table, std::string_view file) {
  std::string head;
  table.Read(1, head);
  const int64_t size = table.Size();
  TableShape shape;
  if (size > 0 && head[0] == kNewLayoutMark) {
    shape.newLayout = true;
    const int columns = head[1] - '0' + 1;
    bool ok = false;
    shape.recordLength = ParseField(std::string_view(head).substr(2, 3), ok);
    if (!ok || shape.recordLength < kTableHeaderBytes) {
      return Damaged(file, "the header gives no record length of 24 to 999");
    }
    shape.rows = ParseField(std::string_view(head).substr(5, 5), ok);
    if (!ok || shape.rows < 0) return Damaged(file, "the header gives no row count");
    if (columns < 2 || columns > 2 + kMaxTableValueColumns) {
      return Damaged(file, "the header gives no column count of 2 to 7");
    }
    int total = 0;
    for (int c = 0; c < columns; ++c) {
      const size_t at = 10 + 2 * static_cast<size_t>(c);
      const int w =
          at + 2 <= kTableHeaderBytes ? ParseField(std::string_view(head).substr(at, 2), ok) : 0;
      if (at + 2 <= kTableHeaderBytes && (!ok || w < 0)) {
        return Damaged(file, "the header gives no width for column " + std::to_string(c + 1));
      }
      // The filler counts as 15 whatever the header says, because ValueColumn adds the same
      // constant when it works out offsets.
      shape.widths.push_back(c == 1 ? kTableFillerWidth : w);
      total += shape.widths.back();
    }
    if (shape.widths[0] < 1 || total > shape.recordLength) {
      return Damaged(file, "its column widths do not fit its record length");
    }
  } else {
    shape.widths = {kOldKeyWidth, kOldKeyWidth, kOldValueWidth};
    head.resize(kOldTableRecord, ' ');
    std::string_view count = std::string_view(head).substr(kOldValue);
    while (!count.empty() && (count.back() == ' ' || count.back() == '\0')) count.remove_suffix(1);
    bool ok = false;
    shape.rows = count.empty() ? 0 : ParseField(count, ok);
    if (!count.empty() && (!ok || shape.rows < 0)) {
      return Damaged(file, "its first record gives no row count");
    }
  }
  // The added one is the header record, and the division counts whole records only: 280 bytes in
  // records of 70 are 4 records, enough for 3 rows. An empty file is refused even with a count of
  // 0.
  if (int64_t{shape.rows} + 1 > size / shape.recordLength) {
    return Damaged(file, "the header counts " + std::to_string(shape.rows) +
                             " rows, more than the file holds");
  }
  return shape;
}

Result<TableShape> ReadTableShape(Dos& dos, std::string_view file) {
  // The newer header lies in the first 24 bytes, so a record of 70 bytes shows it whichever layout
  // the file has.
  const std::unique_ptr<RecordFile> table = dos.OpenExistingRecords(file, kOldTableRecord);
  return ReadTableShape(*table, file);
}

LookupTables::Slot& LookupTables::SlotFor(std::string_view file) {
  for (Slot& slot : slots_) {
    if (slot.table && slot.file == file) return slot;
  }
  // With no free slot the last one is reused, so the first two tables loaded stay open and all
  // further ones take turns in the third slot.
  Slot* chosen = &slots_[kTableSlots - 1];
  for (Slot& slot : slots_) {
    if (!slot.table) {
      chosen = &slot;
      break;
    }
  }
  chosen->table.reset();
  chosen->file = file;
  std::unique_ptr<RecordFile> header = dos_.OpenExistingRecords(file, kOldTableRecord);
  Result<TableShape> shape = ReadTableShape(*header, file);
  if (!shape) RaiseOnFile(kDeviceError, place::kLinkTableRead, std::string(file), shape.problem());
  chosen->shape = shape.value();
  // The first open served only to reach the header; rows can be addressed only with the record
  // length found there.
  chosen->table = dos_.OpenExistingRecords(file, chosen->shape.recordLength);
  ++opens_;
  return *chosen;
}

void LookupTables::ReadRow(Slot& slot, int row) {
  slot.table->Read(row + 1, row_);
  ++rowReads_;
}

// For a range row 1 just means no match and gives no direction. That is enough, since ranges occur
// only in the older layout, which Search reads row by row.
int LookupTables::Compare(const Slot& slot, char type) {
  const std::vector<int>& w = slot.shape.widths;
  const std::string_view row(row_);
  const std::string_view key = slot.shape.newLayout ? row.substr(0, static_cast<size_t>(w[0]))
                                                    : row.substr(kOldKey, kOldKeyWidth);
  const std::string_view bound =
      slot.shape.newLayout ? std::string_view() : row.substr(kOldBound, kOldKeyWidth);
  const bool range = !slot.shape.newLayout && !IsBlank(bound);
  const bool lower = !range || !IsBlank(key);
  auto order = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
  if (type >= '0' && type <= '4') {
    const double k1 = ReadNumber(key);
    if (!range) return order(k1, number_);
    const double k2 = ReadNumber(bound);
    return (!lower || k1 <= number_) && number_ <= k2 ? 0 : 1;
  }
  if (type == 'D') {
    const DateEntry k1 = ParseDate(key.substr(0, kDateTextWidth), dates_);
    if (k1.result == kDateInvalid) return 2;
    if (!range) return order(k1.stored, text_);
    const DateEntry k2 = ParseDate(bound.substr(0, kDateTextWidth), dates_);
    if (k2.result == kDateInvalid) return 2;
    return (!lower || k1.stored <= text_) && text_ <= k2.stored ? 0 : 1;
  }
  const std::string k1 = CompareText(key);
  if (!range) return order(k1, text_);
  const std::string k2 = CompareText(bound);
  return (!lower || k1 <= text_) && text_ <= k2 ? 0 : 1;
}

bool LookupTables::Search(Slot& slot, std::string_view stored, char type) {
  if (type >= '0' && type <= '4') {
    number_ = GetNumber(stored, 0);
  } else if (type == 'D') {
    text_ = DayNumberToDate(DateToDayNumber(stored));
  } else {
    text_ = CompareText(stored);
  }
  int lo = 1;
  int hi = slot.shape.rows;
  if (slot.shape.newLayout) {
    // Each step reads one row and keeps it inside the remaining span, as it may border the key.
    // 1000 rows give mid 500 and leave 500 or 501 rows; at most seven steps bring the span down to
    // 10 or fewer, which the loop below reads in turn. With more than 10 rows mid lies strictly
    // between lo and hi, so the span always shrinks.
    while (hi - lo + 1 > kLinearSearchRows) {
      const int mid = lo + (hi - lo + 1) / 2 - 1;
      ReadRow(slot, mid);
      const int c = Compare(slot, type);
      if (c == 0) return true;
      if (c == 1) {
        hi = mid;
      } else {
        // A date key that does not parse (2) is treated here like a key below the value.
        lo = mid;
      }
    }
  }
  for (int row = lo; row <= hi; ++row) {
    ReadRow(slot, row);
    if (Compare(slot, type) == 0) return true;
  }
  return false;
}

bool LookupTables::Lookup(std::string_view stored, char type, std::string_view file) {
  // haveLast_ keeps the very first call from matching the initial empty members. A miss is
  // remembered as well as a match, so repeating it reads no rows either.
  if (haveLast_ && stored == lastStored_ && type == lastType_ && file == lastFile_) {
    return lastFound_;
  }
  haveLast_ = true;
  lastStored_ = stored;
  lastType_ = type;
  lastFile_ = file;
  lastFound_ = false;
  Slot& slot = SlotFor(file);
  if (slot.shape.rows > 0 && Search(slot, stored, type)) {
    lastFound_ = true;
    // Copied because row_ is overwritten by the next ReadRow, while the views ValueColumn returns
    // point into found_ and hold until another search succeeds.
    found_ = row_;
    foundWidths_ = slot.shape.widths;
    foundNew_ = slot.shape.newLayout;
  }
  return lastFound_;
}

std::string_view LookupTables::ValueColumn(int column) const {
  if (!lastFound_) return {};
  const std::string_view row(found_);
  if (!foundNew_) return column == 1 ? row.substr(kOldValue, kOldValueWidth) : std::string_view();
  if (column < 1 || column + 1 >= static_cast<int>(foundWidths_.size())) return {};
  // With widths 4, 15, 10 and 8, value column 2 starts at 4 + 15 + 10 = 29 and is 8 long.
  size_t at = static_cast<size_t>(foundWidths_[0]) + kTableFillerWidth;
  for (int j = 1; j < column; ++j)
    at += static_cast<size_t>(foundWidths_[static_cast<size_t>(j + 1)]);
  const size_t width = static_cast<size_t>(foundWidths_[static_cast<size_t>(column + 1)]);
  return row.substr(std::min(at, row.size()), width);
}

std::array<std::string, kTableSlots> LookupTables::slots() const {
  std::array<std::string, kTableSlots> names;
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].table) names[i] = slots_[i].file;
  }
  return names;
}

}  // namespace vko::exporting
