/*
 * Asks on the prompter for a field's name, type, width and decimals, and repeats the name, width
 * and decimals questions until the entry passes the checks of the field rules or equals the escape
 * marker. EnterNewField runs them in a fixed order, because the type decides whether a width is
 * asked at all and the width limits the decimals. An empty optional from one step abandons the
 * whole field. The definition is only read here, so storing the result is left to the caller.
 */
#include "frame/field_entry.h"

#include "frame/common_block.h"
#include "frame/field_rules.h"
#include "platform/kernel.h"
#include "platform/message_numbers.h"
#include "values/text.h"

namespace vko {
namespace {

// EnterNewField indexes this with the answer's place less one, so its order must match the letters
// it passes to WaitEscOrLetters.
constexpr const char* kTypeKinds = "CDN";  // in the order of the type letters

bool IsEscape(Prompter& prompter, std::string_view entry) {
  return entry == prompter.common().escapeMarker;
}

// A whole number typed in mode "N", or nullopt when it is none.
std::optional<int> WholeNumber(std::string_view entry) {
  const std::string_view digits = Trim(entry);
  if (digits.empty()) return std::nullopt;
  int value = 0;
  for (const char c : digits) {
    // Testing the value before it grows keeps it at 10009 or less, so a long run of digits cannot
    // overflow. A sign or a point is refused as well.
    if (c < '0' || c > '9' || value > 1000) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// An unset character becomes NUL, so CheckFieldName can still compare it with each typed
// character.
char FirstOf(const std::string& text) { return text.empty() ? '\0' : text[0]; }

}  // namespace

std::optional<std::string> AskFieldName(Prompter& prompter, const DatabaseDefinition& def, int self,
                                        int prompt, const std::string& current, bool blankKeeps,
                                        const FieldEntryMessages& messages) {
  Kernel& k = prompter.kernel();
  const CommonBlock& common = prompter.common();
  for (;;) {
    k.NewLine();
    prompter.ShowMessage(prompt);
    if (!current.empty()) k.ShowText(current + " ");
    const std::string entry = prompter.InputLine(kFieldNameWidth, 'L');
    // Esc is tested first, since the marker would otherwise be checked as a name.
    if (IsEscape(prompter, entry)) return std::nullopt;
    // The current name goes back as it was passed, neither checked nor padded.
    if (blankKeeps && IsBlank(entry)) return current;
    switch (CheckFieldName(entry, def, self, FirstOf(common.formulaChar),
                           FirstOf(common.wildcardChar))) {
      case NameCheck::Ok: return PadFieldName(entry);
      case NameCheck::Invalid:
        k.NewLine();
        prompter.ShowMessage(messages.invalidName);
        break;
      case NameCheck::Duplicate:
        k.NewLine();
        prompter.ShowMessage(messages.duplicateName);
        break;
    }
  }
}

std::optional<int> AskFieldWidth(Prompter& prompter, char kind, bool blankKeeps, int current,
                                 const FieldEntryMessages& messages) {
  const WidthRange range = WidthRangeOf(kind);
  for (;;) {
    prompter.kernel().NewLine();
    prompter.ShowMessage(messages.width);
    prompter.kernel().ShowText(RangeText(range) + " ");
    const std::string entry = prompter.InputLine(3, 'N');
    if (IsEscape(prompter, entry)) return std::nullopt;
    if (blankKeeps && IsBlank(entry)) return current;
    const std::optional<int> width = WholeNumber(entry);
    // A refused width gets no message of its own; the question returns with its range.
    if (width && WidthFits(kind, *width)) return width;
  }
}

std::optional<int> AskFieldDecimals(Prompter& prompter, int width, bool blankKeeps, int current,
                                    const FieldEntryMessages& messages) {
  for (;;) {
    prompter.kernel().NewLine();
    prompter.ShowMessage(messages.decimals);
    const std::string entry = prompter.InputLine(2, 'N');
    if (IsEscape(prompter, entry)) return std::nullopt;
    // A kept value is still checked against the width: 3 decimals kept for a width of 5 are
    // refused, as only 2 fit.
    const std::optional<int> decimals =
        IsBlank(entry) ? std::optional<int>(blankKeeps ? current : 0) : WholeNumber(entry);
    if (decimals && DecimalsFit(*decimals, width)) return decimals;
    prompter.kernel().NewLine();
    prompter.ShowMessage(messages.badDecimals);
  }
}

std::optional<FieldDef> EnterNewField(Prompter& prompter, const DatabaseDefinition& def,
                                      const FieldEntryMessages& messages) {
  const std::optional<std::string> name =
      AskFieldName(prompter, def, 0, messages.newName, {}, false, messages);
  if (!name) return std::nullopt;
  prompter.kernel().NewLine();
  prompter.ShowMessage(messages.type);
  const int place = prompter.WaitEscOrLetters(prompter.GetMessage(msg::kInKeyOrder).second);
  // Besides ending the entry, this keeps the index below within the three kinds.
  if (place <= 0 || place > 3) return std::nullopt;
  const char kind = kTypeKinds[place - 1];
  if (kind == 'D') return FieldDef{0, kDateWidth, 'D', *name};
  const std::optional<int> width = AskFieldWidth(prompter, kind, false, 0, messages);
  if (!width) return std::nullopt;
  if (kind == 'C') return FieldDef{0, *width, 'C', *name};
  const std::optional<int> decimals = AskFieldDecimals(prompter, *width, false, 0, messages);
  if (!decimals) return std::nullopt;
  // A number has no 'N' in its definition: its type is the decimals digit, so 2 decimals give '2'.
  // DecimalsFit holds it to one digit.
  return FieldDef{0, *width, static_cast<char>('0' + *decimals), *name};
}

}  // namespace vko
