// The field editor of the mask screen: shows a list of values at their
// places and, in edit mode, lets the user type new ones in place, checking
// each value as its field is left.
//
// Values travel in their stored form: a character field's bytes, a 3-byte
// stored date, an 8-byte number. The display type of an item ("C", "D", a
// digit 0..4 for a number with that many decimals) decides how the value is
// shown and how a typed text is checked.
//
// The editing keys come from the edit key table: the 15 key codes of the
// shared area (151h-15Fh) followed by a carriage return. Their positions
// fix their actions: 1 left, 2 next field, 3 previous field, 4 right,
// 5 delete left, 6 insert a blank, 7 to the first position, 8 behind the
// last character typed, 9 delete at the cursor, 10 next field, 11 previous
// field, 12-15 nothing, 16 (carriage return) next field. Leaving a field
// checks it; a text that does not check rings the bell and keeps the user
// in the field. Esc checks the field and ends the editing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/prompter.h"
#include "platform/shared_area.h"

namespace vko::browse {

// Positions (1-based) in the edit key table.
enum EditKeyAction : int {
  kKeyLeft = 1,
  kKeyNext = 2,
  kKeyPrevious = 3,
  kKeyRight = 4,
  kKeyDeleteLeft = 5,
  kKeyInsert = 6,
  kKeyHome = 7,
  kKeyEnd = 8,
  kKeyDelete = 9,
  kKeyTab = 10,
  kKeyBackTab = 11,
  kKeyReturn = 16,
};
inline constexpr int kEditKeyCount = 16;

struct EditItem {
  int row = 0;
  int column = 0;
  int flags = 0;  // 1 highlighted, 2 protected, 4 upper case
  char type = 'C';
  int width = 0;
  std::string value;  // stored form
};

enum class EditMode { kDisplayOnly, kEdit };
enum class EditEnd { kDone, kEscape };

// The 15 key codes of the shared area followed by a carriage return.
std::string EditKeysOf(const SharedArea& shared);

// The shown text of a stored value; numbers are right-aligned in `width`
// (filled with "*" when they do not fit), dates in the user's format.
// With `zeroAsBlank` a number 0 shows as blanks.
std::string FormatForDisplay(std::string_view value, char type, int width,
                             const CommonBlock& common, bool zeroAsBlank = false);

// The stored value of a typed text, or nothing when it does not check.
std::optional<std::string> CheckEntry(std::string_view text, char type, int width,
                                      const CommonBlock& common);

class FieldEditor {
 public:
  // `helpLine` is shown highlighted in the prompt area in edit mode.
  FieldEditor(Prompter& prompter, std::string editKeys, std::string helpLine);

  // Shows (display-only) or edits the items in order; their values become
  // what each field was left with.
  EditEnd Edit(std::vector<EditItem>& items, EditMode mode);

 private:
  enum class Leave { kNext, kPrevious, kEscape };
  // Edits one field until it is left with a value that checks.
  Leave EditOne(EditItem& item);
  bool Check(EditItem& item, const std::string& buffer);
  // Shows a checked value in its display form, highlighted only with flag 1.
  void ShowChecked(const EditItem& item);
  int Action(char key) const;

  Prompter& prompter_;
  std::string editKeys_;
  std::string helpLine_;
  bool refusalShown_ = false;  // the prompt area says why a value was refused
};

}  // namespace vko::browse
