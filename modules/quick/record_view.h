// Showing and entering field values, shared by the record dialogues and the
// quick list.
//
// Shown form of a value: a character field as stored (its full width); a
// date in the user's date format, left-aligned in 10 characters; a number
// right-aligned in the field's width with the decimals of its type (a
// positive number may use the sign position), or the width filled with "*"
// when its digits do not fit, so that a cut number is never shown.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "frame/module_frame.h"

namespace vko::quick {

std::string ValueText(const FieldDef& field, std::string_view stored, const CommonBlock& common);
// The same appended to `out`.
void AppendValueText(std::string& out, const FieldDef& field, std::string_view stored,
                     const CommonBlock& common);
// Sets fields first..last of the buffers to their empty values.
void ClearFields(Engine& engine, int first, int last);
// A field name as shown: padded with "." to 16 characters.
std::string ShownName(const FieldDef& field);
// The same without a string of its own, and its label: the name and ":".
class ShownNameCells {
 public:
  explicit ShownNameCells(const FieldDef& field);
  std::string_view name() const { return {cells_.data(), cells_.size() - 1}; }
  std::string_view label() const { return {cells_.data(), cells_.size()}; }

 private:
  std::array<char, 17> cells_;
};

// Title lines of a shown master and detail record.
std::string MasterTitle(ModuleFrame& frame, Engine& engine);
std::string DetailTitle(ModuleFrame& frame, Engine& engine);
// Clears the screen and shows fields first..last under `title`, two blanks
// between values, wrapping rows and waiting for the space bar when the
// screen is full.
void ShowRecord(ModuleFrame& frame, Engine& engine, const std::string& title, int first, int last);

// Tells that the field chosen (the key field, or a detail file's ordering
// field) cannot be changed, before the field is asked for again.
void SayFieldIsFixed(ModuleFrame& frame);

struct FieldInput {
  bool escape = false;
  std::string value;  // storage form
};
// Asks for a value of field f in the prompt area. A date entry that is not
// a date, an entry that is not one number, or a number that does not fit
// the field is asked again. A refusal (a message number, 0 for none) is
// said highlighted before the question: the reason it is asked again.
// When a value is changed, `current` holds the field's stored value: it is
// shown on the row above the entry, and the entry area is shown highlighted
// over the field's width.
FieldInput InputFieldValue(ModuleFrame& frame, int f, int refusal = 0,
                           const std::string* current = nullptr);

}  // namespace vko::quick
