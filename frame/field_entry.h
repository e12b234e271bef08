// Entering a field of a definition: its name, type, width and decimals, each
// asked until it keeps the field rules (frame/field_rules.h). Shared by the
// definition module and the menu's new database, which ask the same
// questions with messages of their own pages.
//
// Every question ends with Esc, which the caller takes as a way back.
#pragma once

#include <optional>
#include <string>

#include "frame/prompter.h"
#include "values/database_definition.h"

namespace vko {

// The messages of the questions and of the answers refused.
struct FieldEntryMessages {
  int newName;        // the name of a new field
  int invalidName;    // a name the rules refuse
  int duplicateName;  // the name of another field
  int type;           // the type question, answered by the type letters
  int width;          // the width question, followed by the range
  int decimals;       // the decimals question
  int badDecimals;    // decimals the width cannot take
};

// A name for field `self` of `def` (0: a new field), padded; asked after
// `prompt` (and `current` when not empty). A blank entry gives `current`
// when `blankKeeps`. Nullopt on Esc.
std::optional<std::string> AskFieldName(Prompter& prompter, const DatabaseDefinition& def, int self,
                                        int prompt, const std::string& current, bool blankKeeps,
                                        const FieldEntryMessages& messages);

// A width for a field of kind 'C' or 'N'; a blank entry keeps `current`
// when `blankKeeps`. Nullopt on Esc.
std::optional<int> AskFieldWidth(Prompter& prompter, char kind, bool blankKeeps, int current,
                                 const FieldEntryMessages& messages);

// Decimals for a number of `width`; a blank entry is `current` when
// `blankKeeps`, else 0. Nullopt on Esc.
std::optional<int> AskFieldDecimals(Prompter& prompter, int width, bool blankKeeps, int current,
                                    const FieldEntryMessages& messages);

// A whole new field (fileNumber left 0) for `def`; nullopt on Esc.
std::optional<FieldDef> EnterNewField(Prompter& prompter, const DatabaseDefinition& def,
                                      const FieldEntryMessages& messages);

}  // namespace vko
