/*
 * Reads a mask file into a checked Mask and writes one back in the same item order. ReadMaskHead
 * comes first and leaves the reader just after the password; ReadMaskBody goes on from there with
 * the same reader, and should follow only a head that fits, since the other outcomes stop earlier
 * in the file. Both pull items through ItemSource, which keeps the first problem and turns later
 * reads into no-ops, so a run of reads needs one check at its end. The body is analysed once it
 * has been read completely: page use, window slots, then placements.
 */
#include "jobs/mask/mask.h"

#include <charconv>
#include <optional>

#include "platform/run_time_error.h"
#include "values/format_number.h"
#include "values/text.h"

namespace vko::mask {

namespace {

// Reads the items of one mask, turning the end of the file into a problem
// that names what was being read.
class ItemSource {
 public:
  explicit ItemSource(TextReader& in) : in_(in) {}

  bool failed() const { return problem_.has_value(); }
  // The damage found, or done.
  Status status() const { return failed() ? Status(Problem{*problem_}) : Status::Done(); }
  Problem problem() const { return Problem{problem_.value_or(std::string())}; }

  void Fail(std::string text) {
    if (failed()) return;
    problem_ = std::move(text);
  }

  std::string Text(const std::string& what) {
    if (failed()) return {};
    try {
      return in_.ReadItem();
    } catch (const RunTimeError& e) {
      // Errors other than the end of the file are passed on to the caller as exceptions, not as a
      // Problem.
      if (e.number != kInputPastEnd) throw;
      Fail("the file ends before " + what);
      return {};
    }
  }

  // An integer item within lo..hi.
  int Integer(const std::string& what, int lo, int hi) {
    const std::string item = Text(what);
    if (failed()) return 0;
    int value = 0;
    const char* end = item.data() + item.size();
    // The whole item must be the number: "12x" stops early and fails, as do a leading plus sign or
    // blank and a value beyond int, which sets ec.
    const auto [ptr, ec] = std::from_chars(item.data(), end, value);
    if (item.empty() || ec != std::errc() || ptr != end) {
      Fail(what + " is not a number: \"" + item.substr(0, 20) + "\"");
      return 0;
    }
    if (value < lo || value > hi) {
      Fail(what + " is " + std::to_string(value) + ", outside " + std::to_string(lo) + " to " +
           std::to_string(hi));
      return 0;
    }
    return value;
  }

  std::string Line(const std::string& what) {
    if (failed()) return {};
    try {
      return in_.ReadLine();
    } catch (const RunTimeError& e) {
      if (e.number != kInputPastEnd) throw;
      Fail("the file ends before " + what);
      return {};
    }
  }

 private:
  // Held by reference, so the reader must outlive this object; the reading position stays in the
  // reader when the object is gone.
  TextReader& in_;
  std::optional<std::string> problem_;
};

bool SameName(std::string_view a, std::string_view b) {
  return Upper(TrimRight(a)) == Upper(TrimRight(b));
}

std::string CodeName(int code) { return "field code " + std::to_string(code); }

// A placed field that is no longer what the placement was made for.
void OtherLayout(ItemSource& src, Mask& mask, const std::string& what) {
  // Needed although Fail has the same test: without it otherLayout would be set for a file that
  // failed for another reason.
  if (src.failed()) return;
  mask.otherLayout = what;
  src.Fail("made for another layout of the database (" + what + ")");
}

// The placement of `code` fits the field, the screen and the windows.
void CheckPlacement(ItemSource& src, Mask& mask, const DatabaseDefinition& def, int code) {
  const Placement& p = mask.placements[code];
  if (!p.placed()) return;
  const int rows = 2 * mask.pageHeight();
  if (p.row < 1 || p.row > rows) {
    src.Fail(CodeName(code) + " is placed on row " + std::to_string(p.row) +
             ", beyond the two pages (rows 1 to " + std::to_string(rows) + ")");
    return;
  }
  if (p.flags < 0 || p.flags > 7) {
    src.Fail(CodeName(code) + " has flags " + std::to_string(p.flags) + " (0 to 7 allowed)");
    return;
  }
  const char type = p.displayType();
  const bool numeric = type >= '0' && type <= '4';
  if (type != 'C' && type != 'D' && !numeric) {
    src.Fail(CodeName(code) + " has the display type \"" + std::string(1, type) +
             "\" (C, D or 0 to 4)");
    return;
  }
  // 0 stands for master fields and for codes outside the database, which belong to no window.
  int file = 0;
  if (code <= kLastDatabaseCode) {
    if (code > def.fieldCount) {
      OtherLayout(src, mask, "the database has no field " + std::to_string(code) + " now");
      return;
    }
    const FieldDef& f = def.fields[code];
    const bool fieldNumeric = f.type >= '0' && f.type <= '4';
    // Compares the kind alone, so a change in decimals is accepted: display type 0 on a field of
    // type 2 passes.
    if ((f.type == 'C') != (type == 'C') || (f.type == 'D') != (type == 'D') ||
        fieldNumeric != numeric) {
      OtherLayout(src, mask,
                  "field " + std::to_string(code) + " is now " +
                      (f.type == 'C'   ? "text"
                       : f.type == 'D' ? "a date"
                                       : "a number"));
      return;
    }
    file = f.fileNumber;
  } else if (!numeric) {
    src.Fail(CodeName(code) + " holds a number but has the display type " + std::string(1, type));
    return;
  }
  const int width = CodeWidth(code, def);
  if (numeric) {
    // A width too small for zero with these decimals would make every value
    // of the field fail its check, so that merely showing it asks for typing.
    std::string zero(static_cast<size_t>(width), ' ');
    if (FormatNumber(0.0, type - '0', zero)) {
      src.Fail(CodeName(code) + ", " + std::to_string(width) + " wide, cannot show a number with " +
               std::string(1, type) + " decimals");
      return;
    }
  }
  // For a database field the width comes from the definition, so running past the edge counts as a
  // changed layout: 80 columns and width 10 allow column 70 but not 71. A negative column goes on
  // to the general check below.
  if (code <= kLastDatabaseCode && p.column >= 0 && p.column + width > mask.columns) {
    OtherLayout(src, mask,
                "field " + std::to_string(code) + " is now " + std::to_string(width) +
                    " wide and runs past the right edge at column " + std::to_string(p.column));
    return;
  }
  if (p.column < 0 || p.column + width > mask.columns) {
    src.Fail(CodeName(code) + " at column " + std::to_string(p.column) + ", " +
             std::to_string(width) + " wide, runs past the right edge (" +
             std::to_string(mask.columns) + " columns)");
    return;
  }
  if (file == 0) return;
  // Detail fields are drawn in the first slot and moved down slot by slot:
  // only a field within the first slot stays inside its window.
  const MaskWindow& w = mask.windows[file];
  if (mask.WindowAt(p.row) != file) {
    OtherLayout(
        src, mask,
        "field " + std::to_string(code) + " now belongs to detail file " + std::to_string(file));
    return;
  }
  // With a window of rows 7 to 10 and height 2, rows 7 and 8 are accepted.
  if (!w.used() || p.row < w.firstRow || p.row >= w.firstRow + w.height) {
    src.Fail(CodeName(code) + " of detail file " + std::to_string(file) +
             " lies outside the first slot of window " + std::to_string(file));
  }
}

}  // namespace

// Returns 0 for a row outside the windows in use. Where windows overlap, the lowest number wins.
int Mask::WindowAt(int row) const {
  for (int w = 1; w <= kWindows; ++w) {
    const MaskWindow& win = windows[w];
    if (win.used() && win.firstRow <= row && row <= win.lastRow) return w;
  }
  return 0;
}

// 0 means the code has no width: a database code beyond the field count, or a number outside the
// code ranges.
int CodeWidth(int code, const DatabaseDefinition& def) {
  if (code >= 1 && code <= kLastDatabaseCode) {
    return code <= def.fieldCount ? def.fields[code].width : 0;
  }
  if (code >= kFirstScratchCode && code <= kLastScratchCode) return kScratchWidth;
  if (code >= kFirstCountCode && code <= kFieldCodes) return kCountWidth;
  return 0;
}

// A wrong screen or database is no Problem: the head comes back with fit set and the items after
// the mismatch unread, so callers must look at fit before going on.
Result<MaskHead> ReadMaskHead(TextReader& in, int screenRows, int screenColumns,
                              const std::string& databaseName) {
  ItemSource src(in);
  MaskHead head;
  head.columns = src.Integer("the screen columns", 0, 32767);
  head.rows = src.Integer("the screen rows", 0, 32767);
  if (src.failed()) return src.problem();
  if (head.columns != screenColumns || head.rows != screenRows) {
    head.fit = MaskHead::kOtherScreen;
    return head;
  }
  head.databaseName = src.Text("the database name");
  if (src.failed()) return src.problem();
  if (!SameName(head.databaseName, databaseName)) {
    head.fit = MaskHead::kOtherDatabase;
    return head;
  }
  head.makerNote = src.Text("the note");
  head.password = src.Text("the password");
  if (src.failed()) return src.problem();
  if (!head.password.empty()) {
    // The item must have the padded length, and each character shifted back by the offset must be
    // one PasswordKey allows.
    bool sound = head.password.size() == kPasswordLength;
    for (const char c : head.password) {
      sound = sound && PasswordKey(static_cast<unsigned char>(c - kPasswordScrambleOffset));
    }
    if (!sound) src.Fail("the password item is not a scrambled password of 8 characters");
  }
  if (src.failed()) return src.problem();
  return head;
}

Status ReadMaskBody(TextReader& in, const MaskHead& head, const DatabaseDefinition& def,
                    Mask& mask) {
  ItemSource src(in);
  // Starts from an empty mask, so nothing of an earlier one in `mask` survives, not even when
  // reading fails.
  mask = Mask{};
  mask.columns = head.columns;
  mask.rows = head.rows;
  mask.databaseName = head.databaseName;
  mask.makerNote = head.makerNote;
  mask.password = head.password;
  const int rows = 2 * mask.pageHeight();
  if (mask.pageHeight() < 1 || mask.columns < 1) {
    src.Fail("the screen size is too small for a mask");
    return src.status();
  }

  for (int w = 1; w <= kWindows; ++w) {
    const std::string name = "window " + std::to_string(w);
    MaskWindow& win = mask.windows[w];
    win.firstRow = src.Integer("the first row of " + name, 0, kUnusedWindow);
    win.lastRow = src.Integer("the last row of " + name, 0, kUnusedWindow);
    // An unused window is exempt from the range checks; the slot loop below passes it over as
    // well.
    if (src.failed() || !win.used()) continue;
    if (win.firstRow < 1 || win.lastRow > rows || win.firstRow > win.lastRow) {
      src.Fail(name + " runs from row " + std::to_string(win.firstRow) + " to row " +
               std::to_string(win.lastRow) + ", beyond the two pages (rows 1 to " +
               std::to_string(rows) + ")");
    } else if (mask.PageOf(win.firstRow) != mask.PageOf(win.lastRow)) {
      src.Fail(name + " runs from row " + std::to_string(win.firstRow) + " to row " +
               std::to_string(win.lastRow) + ", across both pages");
    }
  }
  for (int& v : mask.permissions) v = src.Integer("a permission item", -32768, 32767);
  for (int& v : mask.kept) v = src.Integer("an item of group 6", -32768, 32767);
  for (int code = 1; code <= kFieldCodes; ++code) {
    Placement& p = mask.placements[code];
    const std::string name = "the placement of " + CodeName(code);
    p.row = src.Integer(name, -32768, 32767);
    p.column = src.Integer(name, -32768, 32767);
    p.flags = src.Integer(name, -32768, 32767);
    p.text = src.Text(name);
  }
  const int count = src.Integer("the length of the input order", 0, 4 * kFieldCodes);
  // Ends at the first failure; otherwise a broken list would be filled up with zeros, which
  // Integer returns from then on.
  for (int i = 0; i < count && !src.failed(); ++i) {
    mask.inputOrder.push_back(src.Integer("a code of the input order", 1, kFieldCodes));
  }
  for (int r = 1; r <= rows && !src.failed(); ++r) {
    std::string line = src.Line("text line " + std::to_string(r));
    // Control bytes would move the cursor or ring the bell: they show as blanks.
    for (char& c : line) {
      if (static_cast<unsigned char>(c) < 32) c = ' ';
    }
    // Pads a short line and cuts a long one to the screen width, so the trailing blanks WriteMask
    // leaves out come back.
    line.resize(static_cast<size_t>(mask.columns), ' ');
    mask.lines.push_back(std::move(line));
  }
  // The steps below index the text lines of both pages, which are complete only when nothing
  // failed.
  if (src.failed()) return src.status();

  // Page 1 counts as used when one of its text lines is not blank; placements do not enter into
  // it.
  for (int r = mask.pageHeight() + 1; r <= rows; ++r) {
    if (!IsBlank(mask.lines[r - 1])) mask.secondPage = true;
  }
  for (int w = 1; w <= kWindows; ++w) {
    MaskWindow& win = mask.windows[w];
    if (!win.used()) continue;
    // Height 1 stands for a window whose text lines are blank, and keeps the division below from
    // dividing by zero.
    win.height = 1;
    // The lowest line with text ends the first slot. Rows 7 to 16 with text down to row 9 give
    // height 3 and 3 slots; row 16 is left over.
    for (int r = win.lastRow; r >= win.firstRow; --r) {
      if (!IsBlank(mask.lines[r - 1])) {
        win.height = r - win.firstRow + 1;
        break;
      }
    }
    win.slots = (win.lastRow - win.firstRow + 1) / win.height;
  }
  // Comes after the window loop, because the placement check needs the window heights.
  for (int code = 1; code <= kFieldCodes && !src.failed(); ++code) {
    CheckPlacement(src, mask, def, code);
  }
  return src.status();
}

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

// The order must match ReadMaskHead and ReadMaskBody item by item, as items are told apart by
// position alone. For reading back, mask.lines needs one entry per row of both pages.
void WriteMask(TextWriter& out, const Mask& mask) {
  out.WriteLine(std::to_string(mask.columns) + "," + std::to_string(mask.rows));
  out.WriteLine(Quoted(mask.databaseName));
  out.WriteLine(Quoted(mask.makerNote) + "," + Quoted(mask.password));
  std::string windows;
  for (int w = 1; w <= kWindows; ++w) {
    if (w > 1) windows += ",";
    windows +=
        std::to_string(mask.windows[w].firstRow) + "," + std::to_string(mask.windows[w].lastRow);
  }
  out.WriteLine(windows);
  std::string line;
  for (const int v : mask.permissions) line += (line.empty() ? "" : ",") + std::to_string(v);
  out.WriteLine(line);
  line.clear();
  for (const int v : mask.kept) line += (line.empty() ? "" : ",") + std::to_string(v);
  out.WriteLine(line);
  for (int code = 1; code <= kFieldCodes; ++code) {
    const Placement& p = mask.placements[code];
    out.WriteLine(std::to_string(p.row) + "," + std::to_string(p.column) + "," +
                  std::to_string(p.flags) + "," + Quoted(p.text));
  }
  line = std::to_string(mask.inputOrder.size());
  for (const int code : mask.inputOrder) line += "," + std::to_string(code);
  out.WriteLine(line);
  for (const std::string& l : mask.lines) out.WriteLine(std::string(TrimRight(l)));
}

// Keeps the length and does no padding: for the result to be read back, the caller must pass
// kPasswordLength characters.
std::string ScramblePassword(std::string_view typed) {
  std::string out(typed);
  for (char& c : out) c = static_cast<char>(c + kPasswordScrambleOffset);
  return out;
}

// Covers the codes 32 to 122 without "!"; both a typed password and the unscrambled file item are
// held to this.
bool PasswordKey(unsigned char key) { return key >= ' ' && key <= 'z' && key != '!'; }

}  // namespace vko::mask
