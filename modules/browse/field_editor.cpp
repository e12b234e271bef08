/*
 * Converts field values between their stored bytes and their screen text, and runs the key loop
 * that changes them. Edit walks the list: it draws an item, then either passes the shown text
 * straight through CheckEntry or hands the item to EditOne. EditOne works on a blank-padded
 * buffer, which Check turns into the new item.value or refuses. ShowChecked then redraws the
 * field, and the way it was left picks the next index. The methods share the kernel's cursor and
 * highlight, so the order of those calls matters.
 */
#include "modules/browse/field_editor.h"

#include <algorithm>

#include "frame/common_block.h"
#include "frame/date_entry.h"
#include "frame/module_frame.h"
#include "modules/browse/browse_messages.h"
#include "platform/kernel.h"
#include "platform/keys.h"
#include "values/format_number.h"
#include "values/mbf.h"
#include "values/number_text.h"

namespace vko::browse {

namespace {

constexpr char kBell[] = "\x07";

bool NumericType(char type) { return type >= '0' && type <= '4'; }

std::string Fit(std::string text, int width) {
  text.resize(static_cast<size_t>(width < 0 ? 0 : width), ' ');
  return text;
}

// The scan of a typed number: blanks before it, a "-" before any digit or
// point, one point, digits; a blank after the number ends it.
std::optional<std::string_view> ScanNumber(std::string_view text) {
  // In "12 x.y" the blank after the digits stops the scan before the x is seen, while "- 5" is
  // refused at its blank. A text of blanks only, or an empty one, passes.
  bool digit = false, point = false, sign = false;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') {
      if (digit || point) break;
      if (sign) return std::nullopt;
    } else if (c == '-') {
      if (sign || digit || point) return std::nullopt;
      sign = true;
    } else if (c == '.') {
      if (point) return std::nullopt;
      point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      return std::nullopt;
    }
  }
  return text.substr(0, i);
}

// Takes an unsigned char because a signed plain char would make the codes above 127 negative, and
// all of them would fall under c < 32.
bool Refused(unsigned char c) { return c < 32 || c == 34 || c == 127 || c == 223 || c >= 254; }

}  // namespace

std::string EditKeysOf(const SharedArea& shared) {
  std::string keys;
  for (int i = 0; i < 15; ++i) keys += static_cast<char>(shared.bytes[SharedArea::kEditKeys + i]);
  return keys + '\r';
}

std::string FormatForDisplay(std::string_view value, char type, int width,
                             const CommonBlock& common, bool zeroAsBlank) {
  if (type == 'C') return std::string(value);
  if (type == 'D') {
    const std::string stored = value.empty() ? EmptyDate() : std::string(value);
    // Ten characters whatever the width says, so a date field eight wide gets "24-12-26  " and the
    // callers in FieldEditor cut it to the field.
    return Fit(FormatDate(stored, common), 10);
  }
  const double number = value.empty() ? 0.0 : DecodeMbf(value);
  // These blanks set the room: FormatNumber is given no width apart from the length of out, and
  // returns true when the number does not fit.
  std::string out(static_cast<size_t>(width), ' ');
  if (zeroAsBlank && number == 0.0) return out;
  // A number that does not fit is never shown cut.
  if (FormatNumber(number, type - '0', out)) out.assign(static_cast<size_t>(width), '*');
  return out;
}

std::optional<std::string> CheckEntry(std::string_view text, char type, int width,
                                      const CommonBlock& common) {
  if (type == 'C') return std::string(text);
  if (type == 'D') {
    std::string digits;
    for (const char c : text) {
      if (c != '-') digits += c;
    }
    const DateEntry entry = ParseDate(digits, common);
    if (entry.result == kDateInvalid) return std::nullopt;
    return entry.stored;
  }
  if (!NumericType(type)) return std::nullopt;
  const std::optional<std::string_view> number = ScanNumber(text);
  if (!number) return std::nullopt;
  // "2.675" with type '2' is formatted as "2.68", and reading that text back gives the value to
  // store. "12345" in a field of four does not fit and is refused.
  std::string shown(static_cast<size_t>(width), ' ');
  if (FormatNumber(TextToNumber(*number), type - '0', shown)) return std::nullopt;
  // The stored value is the one shown, so it holds the type's decimals only.
  return EncodeMbf(TextToNumber(shown));
}

FieldEditor::FieldEditor(Prompter& prompter, std::string editKeys, std::string helpLine)
    : prompter_(prompter), editKeys_(std::move(editKeys)), helpLine_(std::move(helpLine)) {}

int FieldEditor::Action(char key) const {
  for (size_t i = 0; i < editKeys_.size(); ++i) {
    if (editKeys_[i] == key) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool FieldEditor::Check(EditItem& item, const std::string& buffer) {
  std::optional<std::string> value = CheckEntry(buffer, item.type, item.width, prompter_.common());
  Kernel& k = prompter_.kernel();
  // Why a value was refused is said on the first row of the prompt area,
  // above the help line, until a value checks.
  const int row = k.screenRows() - 2;
  if (!value || refusalShown_) {
    // The message is written on another row, so the cursor is put back afterwards. The highlight
    // stays off; EditOne switches it on again when it restarts after a refusal.
    const int cursorRow = k.cursorRow();
    const int cursorColumn = k.cursorColumn();
    k.HighlightOff();
    k.SetCursor(row, 0);
    k.ClearToEndOfLine();
    if (!value) {
      k.ShowText(kBell);
      prompter_.ShowMessage(item.type == 'D' ? browse_messages::kNotADate
                                             : browse_messages::kNotANumberThatFits);
    }
    // Stays set while the message stands, so the next accepted value enters this block once more
    // just to wipe the row.
    refusalShown_ = !value;
    k.SetCursor(cursorRow, cursorColumn);
  }
  if (!value) return false;
  item.value = std::move(*value);
  return true;
}

void FieldEditor::ShowChecked(const EditItem& item) {
  Kernel& k = prompter_.kernel();
  k.SetCursor(item.row, item.column);
  if ((item.flags & 1) != 0) {
    k.HighlightOn();
  } else {
    k.HighlightOff();
  }
  k.ShowText(
      Fit(FormatForDisplay(item.value, item.type, item.width, prompter_.common()), item.width));
  k.HighlightOff();
}

FieldEditor::Leave FieldEditor::EditOne(EditItem& item) {
  Kernel& k = prompter_.kernel();
  const CommonBlock& common = prompter_.common();
  std::string buffer;
  {
    std::string shown = FormatForDisplay(item.value, item.type, item.width, common, true);
    if (NumericType(item.type)) {
      const size_t first = shown.find_first_not_of(' ');
      shown = first == std::string::npos ? std::string() : shown.substr(first);
    }
    // From here on the buffer stays exactly width characters long: a deletion adds a blank at the
    // end, an insertion first drops one. An old number is typed over, not cleared, so "3.0" with
    // "12" typed becomes "120".
    buffer = Fit(shown, item.width);
  }
  const int width = item.width;
  for (;;) {
    // A refused text leads back here: the buffer is kept, the cursor returns to the first position
    // and the highlight comes on again.
    int pos = 1;
    k.SetCursor(item.row, item.column);
    k.HighlightOn();
    std::string key = common.noKeyMarker;
    for (;;) {
      // pos runs from 1 to width + 1. The highest value means the last place has been typed; the
      // cursor then stays on the last column.
      k.SetCursor(item.row, item.column + (pos <= width ? pos : width) - 1);
      key = k.ReadKey();
      if (key == common.escapeMarker) {
        if (Check(item, buffer)) return Leave::kEscape;
        break;
      }
      if (key.size() != 1) continue;
      const char c = key[0];
      const int action = Action(c);
      if (action == kKeyNext || action == kKeyTab || action == kKeyReturn) {
        if (Check(item, buffer)) return Leave::kNext;
        break;
      }
      if (action == kKeyPrevious || action == kKeyBackTab) {
        if (Check(item, buffer)) return Leave::kPrevious;
        break;
      }
      const size_t at = static_cast<size_t>(pos - 1);
      switch (action) {
        case kKeyLeft:
          if (pos > 1) --pos;
          continue;
        case kKeyRight:
          if (pos < width) ++pos;
          continue;
        case kKeyHome: pos = 1; continue;
        case kKeyEnd: {
          const size_t last = buffer.find_last_not_of(' ');
          // last counts from 0, so "ab    " gives last 1 and position 3. In a full field the cap
          // makes the next character replace the last one.
          pos = last == std::string::npos ? 1 : static_cast<int>(last) + 2;
          if (pos > width) pos = width;
          continue;
        }
        case kKeyDeleteLeft:
        case kKeyDelete: {
          const bool left = action == kKeyDeleteLeft;
          if (left && pos == 1) continue;
          if (!left && pos > width) continue;
          // At position 3 of "abcd  ", delete left removes index 1, which gives "acd   " and
          // position 2. At width + 1 it removes the last character.
          const size_t from = left ? at - 1 : at;
          buffer.erase(from, 1);
          buffer += ' ';
          if (left) --pos;
          k.SetCursor(item.row, item.column + static_cast<int>(from));
          k.ShowText(std::string_view(buffer).substr(from));
          continue;
        }
        case kKeyInsert:
          // Only a blank last place may be given up, so no text is pushed out. "abcd  " at
          // position 2 becomes "a bcd ", with the cursor still on the gap.
          if (pos <= width && buffer.back() == ' ') {
            buffer.pop_back();
            buffer.insert(at, 1, ' ');
            k.SetCursor(item.row, item.column + static_cast<int>(at));
            k.ShowText(std::string_view(buffer).substr(at));
          }
          continue;
        default: break;
      }
      // Catches table positions 12 to 15; without this line their codes could go on and be typed
      // into the field.
      if (action != 0) continue;     // a key with no action here
      if (c == keys::kClearToEnd) {  // blanks from the cursor to the end of the field
        if (pos <= width) {
          std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(at), buffer.end(), ' ');
          k.ShowText(std::string_view(buffer).substr(at));
        }
        continue;
      }
      if (Refused(static_cast<unsigned char>(c))) continue;
      if (pos > width) {
        k.ShowText(kBell);
        continue;
      }
      std::string typed(1, c);
      if (item.type == 'D' || (item.flags & 4) != 0) UpperCaseInPlace(typed);
      k.ShowText(typed);
      buffer[at] = typed[0];
      ++pos;
    }
    // The text did not check: the user stays in the field, as typed.
  }
}

EditEnd FieldEditor::Edit(std::vector<EditItem>& items, EditMode mode) {
  Kernel& k = prompter_.kernel();
  const bool edit = mode == EditMode::kEdit;
  if (edit) {
    prompter_.ClearPromptArea();
    k.NewLine();
    k.HighlightOn();
    k.ShowText(helpLine_);
    k.HighlightOff();
  }
  const auto isProtected = [&](const EditItem& item) { return !edit || (item.flags & 2) != 0; };
  const int n = static_cast<int>(items.size());
  int i = 0;
  while (i < n) {
    EditItem& item = items[static_cast<size_t>(i)];
    k.SetCursor(item.row, item.column);
    if (edit || (item.flags & 1) != 0) k.HighlightOn();
    {
      // EditOne draws only what changes, so in edit mode this first drawing has to match its
      // starting buffer: zero as blanks, numbers left-aligned.
      std::string shown =
          FormatForDisplay(item.value, item.type, item.width, prompter_.common(), edit);
      if (edit && NumericType(item.type)) {
        const size_t first = shown.find_first_not_of(' ');
        shown = first == std::string::npos ? std::string() : shown.substr(first);
      }
      k.ShowText(Fit(shown, item.width));
    }
    k.HighlightOff();
    Leave leave = Leave::kNext;
    const std::string shownText =
        Fit(FormatForDisplay(item.value, item.type, item.width, prompter_.common()), item.width);
    if (isProtected(item) &&
        CheckEntry(shownText, item.type, item.width, prompter_.common()).has_value()) {
      // The value of the shown text replaces the one that came in, in display-only mode too: 2.25
      // with type '1' is shown as 2.3 and becomes 2.3 in the list.
      item.value = *CheckEntry(shownText, item.type, item.width, prompter_.common());
    } else {
      // An editable field, or a stored value that does not check (it has to
      // be typed anew, even on a field that is only shown).
      leave = EditOne(item);
    }
    ShowChecked(item);
    if (leave == Leave::kEscape) return EditEnd::kEscape;
    if (leave == Leave::kNext) {
      ++i;
      continue;
    }
    // Back to the previous editable field; from the first, nothing happens.
    if (i == 0) continue;
    int j = i - 1;
    while (j > 0 && isProtected(items[static_cast<size_t>(j)])) --j;
    // With no editable item before this one, the walk runs forward from index 1. If items 0 and 1
    // are protected, going back from item 2 gives 1, which passes on to 2 again.
    i = (j == 0 && isProtected(items[0])) ? 1 : j;
  }
  return EditEnd::kDone;
}

}  // namespace vko::browse
