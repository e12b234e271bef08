// The screen mask file (".MSK" on the data drive): how the browse module
// lays one database out on the screen. The file is in the item form of
// platform/text_file.h (items separated by commas or line ends, texts bare
// or quoted), followed by plain text lines. In reading order:
//
//   group  items                   meaning
//   1      2 integers              screen columns, screen rows the mask was made for
//   2      1 text                  database name
//   3      2 texts                 a note of the mask's maker (kept, not used);
//                                  the password in scrambled form, "" = none
//   4      16 integers             first row, last row of windows 1..8;
//                                  first row 255 = window not used
//   5      6 integers              kEditMasterItem: master records may be edited
//                                  (not 0 = yes), kEditDetailItem: detail records
//                                  may; the others kept
//   6      7 integers              kept
//   7      167 x 4 items           placement of field codes 1..167: row, column,
//                                  flags, text (its first character the display
//                                  type "C", "D" or a digit 0..4); row, column and
//                                  flags adding up to 0 = not placed
//   8      1 integer c, c integers the input order: field codes in the order they
//                                  are shown and edited
//   9      2P text lines           background text of mask rows 1..2P
//
// P, the page height, is screen rows - 2, at most 50. Mask rows 1..P are page
// 0 and P+1..2P page 1, each shown on screen rows 0..P-1; the two rows below
// stay for the prompt area. Columns count from 0. Field codes 1..127 are the
// database fields, 128..159 the module's one scratch number (width 16),
// 160..167 the detail counts of detail files 1..8 (width 6). Placement flags:
// 1 always highlighted, 2 protected, 4 letters put into upper case.
//
// The password is stored with every character code raised by
// kPasswordScrambleOffset. A password is 8 characters from blank to "z"
// without "!", so the stored form never holds a double quote. The scramble
// only keeps the password from being read at a glance; it is no protection.
//
// ReadMask refuses a mask that would make the screen code write outside the
// screen or read past its tables: a short file, an item that is no number or
// lies out of its range, a placement on no row of the two pages, running
// past the right edge or showing more decimals than its width holds, a
// window outside the two pages or across both, a detail field outside the
// first slot of its file's window: a problem naming what is wrong. A
// placed database field that no longer is what its placement was made for
// (the database has no such field, it is of another kind, it runs past the
// right edge, it belongs to another file) means the database's layout
// changed since: the mask's otherLayout says how. A mask made for another
// database or screen size reads as a head that says so.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/result.h"
#include "values/database_definition.h"

namespace vko::mask {

inline constexpr int kPasswordScrambleOffset = 1;
inline constexpr int kPasswordLength = 8;

inline constexpr int kFieldCodes = 167;
inline constexpr int kFirstScratchCode = 128;
inline constexpr int kLastScratchCode = 159;
inline constexpr int kFirstCountCode = 160;
inline constexpr int kLastDatabaseCode = 127;
inline constexpr int kScratchWidth = 16;
inline constexpr int kCountWidth = 6;
inline constexpr int kMaxPageHeight = 50;
inline constexpr int kUnusedWindow = 255;
inline constexpr int kWindows = 8;

// Positions within group 5.
inline constexpr int kEditMasterItem = 2;
inline constexpr int kEditDetailItem = 3;
inline constexpr int kPermissionItems = 6;
inline constexpr int kKeptItems = 7;

inline constexpr int kFlagHighlight = 1;
inline constexpr int kFlagProtected = 2;
inline constexpr int kFlagUpperCase = 4;

struct Placement {
  int row = 0;  // mask row 1..2P
  int column = 0;
  int flags = 0;
  std::string text;  // the display type first
  bool placed() const { return row + column + flags != 0; }
  char displayType() const { return text.empty() ? 'C' : text[0]; }
};

struct MaskWindow {
  int firstRow = kUnusedWindow;
  int lastRow = kUnusedWindow;
  int height = 0;  // template height; 0 for an unused window
  int slots = 0;
  bool used() const { return firstRow != kUnusedWindow; }
};

struct Mask {
  int columns = 80;
  int rows = 25;
  std::string databaseName;
  std::string makerNote;
  std::string password;                            // scrambled; empty = none
  std::array<MaskWindow, kWindows + 1> windows{};  // 1..8
  std::array<int, kPermissionItems> permissions{};
  std::array<int, kKeptItems> kept{};
  std::array<Placement, kFieldCodes + 1> placements{};  // 1..167
  std::vector<int> inputOrder;
  std::vector<std::string> lines;  // mask rows 1..2P, each screen columns wide
  bool secondPage = false;
  // Set when reading refused the mask because a database field no longer
  // fits its placement: what changed, "field 13 is now a number".
  std::string otherLayout;

  int pageHeight() const { return PageHeightFor(rows); }
  bool editMaster() const { return permissions[kEditMasterItem] != 0; }
  bool editDetail() const { return permissions[kEditDetailItem] != 0; }
  // The page (0 or 1) a mask row lies on.
  int PageOf(int row) const { return (row - 1) / pageHeight(); }
  // The first window holding mask row `row`, or 0.
  int WindowAt(int row) const;

  static int PageHeightFor(int screenRows) {
    return screenRows - 2 < kMaxPageHeight ? screenRows - 2 : kMaxPageHeight;
  }
};

// Width on the screen of field code `code` (0 for a code that is no field).
int CodeWidth(int code, const DatabaseDefinition& def);

// The first three groups, read before the password is asked for. A mask
// for another screen size or another database is told with messages of its
// own: reading stops there, `fit` saying which, the groups read so far kept.
struct MaskHead {
  enum Fit { kFits, kOtherScreen, kOtherDatabase } fit = kFits;
  int columns = 0;
  int rows = 0;
  std::string databaseName;
  std::string makerNote;
  std::string password;
};

// Reads groups 1 to 3 and checks them against the screen and the database;
// a problem describes damage.
Result<MaskHead> ReadMaskHead(TextReader& in, int screenRows, int screenColumns,
                              const std::string& databaseName);
// Reads the rest of the mask after its head; `mask` takes the head's items.
Status ReadMaskBody(TextReader& in, const MaskHead& head, const DatabaseDefinition& def,
                    Mask& mask);

// Writes `mask` in the file form (texts quoted, lines ended by CR LF).
void WriteMask(TextWriter& out, const Mask& mask);

// The stored form of a typed password: every code raised by the offset.
std::string ScramblePassword(std::string_view typed);
// True for a key a password may hold.
bool PasswordKey(unsigned char key);

}  // namespace vko::mask
