// The lookup expression of a lookup column: SOURCE(TABLE) or
// SOURCE(TABLE:COLUMN), trailing blanks ignored, nothing after ")".
//
// SOURCE is a field number (digits only, 1..fieldCount) or a field name of
// at most 16 characters not ending in "."; a name is compared with the
// stored 16-character names after padding it with "." to 16 characters,
// case and all. The field must be a master field or a field of the link's
// detail file (detail file 99 allows any field). TABLE, upper-cased, is 1 to
// 8 characters, each an upper-case letter or a digit (not first); COLUMN is
// a value column 1..5, 1 when missing.
//
// A fault is returned as the number of the message describing it: 31 for
// the form (no "(" or ")", text after ")", an empty table part, ":" first
// or last, a column outside 1..5, a bad table name), 26 for the source ("("
// first, a name ending in ".", a non-digit in a number, an unknown name, a
// number out of range), 42 for a field of another detail file.
#pragma once

#include <string>
#include <string_view>

#include "values/database_definition.h"

namespace vko::exporting {

inline constexpr int kAnyDetailFile = 99;
inline constexpr int kExpressionForm = 31;
inline constexpr int kExpressionSource = 26;
inline constexpr int kExpressionOtherFile = 42;

struct LookupExpression {
  int field = 0;
  std::string table;
  int valueColumn = 1;
  int fault = 0;  // message number, 0 when the expression is correct
};

LookupExpression ParseLookupExpression(std::string_view text, const DatabaseDefinition& def,
                                       int detailFile);

// What a fault number means, in words.
std::string_view LookupFaultText(int fault);

}  // namespace vko::exporting
