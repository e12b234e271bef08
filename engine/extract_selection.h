// The kept selection of an extract: NAME.SEL beside NAME.EXT, written with
// every extract this system makes, so that it can be made again in one step.
// A text file in the PC character set, one item a line (LF or CR LF):
//
//   database CUSTOMER       the database it selects from
//   layout 3f09a1c2d4       the layout of the database's fields it was kept
//                           for (SelectionLayout); one kept for another is
//                           refused, since its field numbers may name
//                           other fields now
//   sort 2                  the number of the sort field
//   order ascending         or "descending"
//   compare 3               comparison form of text keys: 3 keeps national
//                           letters after Z, 2 sorts accents as base letters
//   dates 5                 the date format (0..5) of dates in conditions
//   where 11 > 1000         a condition, one line each, all of which must
//                           hold: a field number, an operator (= <> < <= >
//                           >= starts) and the value as typed, which is the
//                           rest of the line without the blanks around it
//
// Every item but "where" comes once, in any order; "#" starts a comment
// line, and blank lines are ignored. Fields are named by number only, so a
// change of the database's layout can rewrite them.
#pragma once

#include <string>
#include <string_view>

#include "engine/extract.h"
#include "engine/extract_builder.h"
#include "platform/dos.h"
#include "platform/result.h"
#include "values/database_ref.h"

namespace vko {

inline constexpr std::string_view kSelectionExtension = "SEL";
inline constexpr std::string_view kSelectionWorkExtension = "SE$";

// The text of the selection file for `request` on the database
// `databaseName` whose fields have the layout `layout`.
std::string EncodeSelection(std::string_view databaseName, std::string_view layout,
                            const ExtractRequest& request);

struct KeptSelection {
  std::string databaseName;
  std::string layout;
  ExtractRequest request;
};

// The layout line's value for `def`: ten hexadecimal digits, a digest of
// the field table (each field's file, type, width and name).
std::string SelectionLayout(const DatabaseDefinition& def);

// The selection a selection file's text describes, for the extract `name`;
// `style` gives today's date and the month names, the file the date format.
// A problem names the line that is wrong (`file` names the file).
Result<KeptSelection> DecodeSelection(std::string_view file, std::string_view text,
                                      std::string_view name, const DateStyle& style);

// NAME.SEL of the extract `name` (a base name, "BYNAME") beside `db`.
std::string SelectionFile(const DatabaseRef& db, std::string_view name);

// Whether the extract `name` of `db` has a kept selection.
bool HasSelection(Dos& dos, const DatabaseRef& db, std::string_view name);

// The kept selection of the extract `name`, checked to be for `db` and the
// layout of its fields.
Result<ExtractRequest> ReadSelection(Dos& dos, const DatabaseRef& db, std::string_view name,
                                     const DateStyle& style);

// Writes the selection file of `request` beside `db`, in one step.
void WriteSelection(Dos& dos, const DatabaseRef& db, const ExtractRequest& request);

// The vkotool command that makes an extract with the header `h` again
// (sort field, order and comparison form; its conditions are not known),
// naming the database as `databaseShown` and the extract as `name`.
std::string ExtractCommandFor(const ExtractHeader& h, const DatabaseDefinition& def,
                              std::string_view databaseShown, std::string_view name);

}  // namespace vko
