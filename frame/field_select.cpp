// Field selection by number or name prefix.
#include "frame/field_select.h"

#include <algorithm>
#include <cmath>

#include "frame/common_block.h"
#include "frame/prompter.h"
#include "platform/kernel.h"
#include "platform/message_numbers.h"
#include "values/format_number.h"
#include "values/number_text.h"

namespace vko {

// Master fields pass under every filter, so a filter naming a detail file adds its fields to them.
bool PassesFieldFilter(const FieldDef& field, int filter) {
  return filter == kEveryField || field.fileNumber == 0 || field.fileNumber == filter;
}

int FieldNumberOfEntry(std::string_view entry, const DatabaseDefinition& definition) {
  for (char c : entry) {
    // Blanks, signs and points are below "9" and go on to the conversion, so "1.5" is a bad number
    // and not a name. The unsigned comparison sends national letters to the name search.
    if (static_cast<unsigned char>(c) > '9') return 0;
  }
  const double n = TextToNumber(entry);
  if (n == 0.0) return 0;
  // The range is tested before the cast, so a result above 0 can index the fields directly. With 6
  // fields, "7" gives -1.
  if (n != std::floor(n) || n < 1 || n > definition.fieldCount || n > kMaxFields) return -1;
  return static_cast<int>(n);
}

std::vector<int> FieldsNamedLike(std::string_view prefix, const DatabaseDefinition& definition,
                                 int filter, bool ignoreCase) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  auto same = [&](char a, char b) { return ignoreCase ? upper(a) == upper(b) : a == b; };
  std::vector<int> found;
  const int count = definition.fieldCount < kMaxFields ? definition.fieldCount : kMaxFields;
  for (int i = 1; i <= count; ++i) {
    const FieldDef& f = definition.fields[static_cast<size_t>(i)];
    // The length test must come first, because std::equal reads as many characters of the name as
    // the prefix has.
    if (f.name.size() >= prefix.size() &&
        std::equal(prefix.begin(), prefix.end(), f.name.begin(), same) &&
        PassesFieldFilter(f, filter)) {
      found.push_back(i);
    }
  }
  return found;
}

FieldChoice SelectField(Prompter& prompter, int filter) {
  Kernel& kernel = prompter.kernel();
  const CommonBlock& common = prompter.common();
  const DatabaseDefinition& definition = common.definition;
  FieldChoice choice;
  choice.entry = prompter.InputLine(16, 'L');
  const std::string& entry = choice.entry;
  if (entry == common.escapeMarker) return choice;
  auto beginsWith = [&](const std::string& lead) {
    // Only the first characters are compared; an empty entry matches neither lead, so it reaches
    // the name search as 0.
    return !lead.empty() && entry.compare(0, 1, lead, 0, 1) == 0;
  };
  if (beginsWith(common.wildcardChar) || beginsWith(common.secondLeadChar)) return choice;

  const int number = FieldNumberOfEntry(entry, definition);
  if (number > 0) {
    // A valid number outside the filter ends the selection with field 0 and is not tried as a
    // name.
    if (PassesFieldFilter(definition.fields[static_cast<size_t>(number)], filter)) {
      choice.field = number;
      return choice;
    }
    prompter.ClearPromptArea();
    prompter.ShowMessage(msg::kFieldNotInFile);
    kernel.NewLine();
    prompter.WaitSpace();
    prompter.ClearPromptArea();
    return choice;
  }
  // A name prefix; every name begins with an empty entry, so that offers
  // each field in turn (a way to step through them).
  if (number == 0) {
    // Names are typed in capitals; a field whose name has small letters (the
    // definition allows them) is found in either case when no name matches
    // byte for byte.
    std::vector<int> named = FieldsNamedLike(entry, definition, filter);
    // The wider search runs only when the exact one finds nothing. If exact matches exist but are
    // all declined, names in the other case are not offered.
    if (named.empty()) named = FieldsNamedLike(entry, definition, filter, true);
    for (int i : named) {
      prompter.ClearPromptArea();
      prompter.ShowMessage(msg::kDoYouMeanField);
      // The name fills its 16 places; a blank keeps the question apart from it.
      kernel.ShowText(definition.fields[static_cast<size_t>(i)].name + " ");
      if (prompter.AskYesNo(EscAnswers::kNo)) {
        choice.field = i;
        return choice;
      }
    }
  }
  // Reached with -1 from FieldNumberOfEntry, when no name matches, and when each offered field was
  // declined.
  prompter.ClearPromptArea();
  kernel.HighlightOn();
  prompter.ShowMessage(msg::kNoSuchField);
  kernel.HighlightOff();
  prompter.WaitSpace();
  prompter.ClearPromptArea();
  return choice;
}

int ChooseDetailFile(Prompter& prompter) {
  const int count = std::clamp(prompter.common().definition.detailFileCount, 0, kMaxDetailFiles);
  if (count == 0) return 0;
  prompter.ShowMessage(msg::kMasterOrDetailFile);
  prompter.kernel().ShowText("0 -" + NumberText(count, 0));
  std::string letters;
  for (int k = 0; k <= count; ++k) letters += static_cast<char>('0' + k);
  letters += '\r';
  // Places count from 1, so taking one off makes '0' the master record and Esc -1. With 2 detail
  // files the letters are "012" and Enter; Enter is place 4, gives 3, and being above the count
  // becomes 0.
  const int result = prompter.WaitEscOrLetters(letters) - 1;
  return result > count ? 0 : result;
}

}  // namespace vko
