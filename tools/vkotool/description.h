// The text description from which `vkotool create` makes a new database.
//
// One statement a line; "#" starts a comment; keywords in any case; the text
// is UTF-8 and is stored in the PC character set.
//
//   database NAME           base name of the files, 1 to 8 DOS characters
//   title TEXT              database title, up to 30 characters (optional);
//                           in double quotes it may hold "#" and outer blanks
//   field NAME TYPE [WIDTH] a field of the master record, or of the detail
//                           file declared last
//   detail ORDER            starts a detail file; ORDER is A (ascending by
//                           its first field), D (descending) or E (entry order)
//
// Fields follow the rules of the definition module: type C (width 1..80),
// D (width 10, may be left out) or a digit 0..4 giving the decimals of a
// number (width 2..14, and decimals at most width - 3). A field name has 1 to
// 16 characters, begins with a letter (or a character above "A"), holds no
// blank and none of + - * / = @ ( ), and does not end in "."; names are
// unique. The first master field is the key field and must be a character
// field. At most 90 fields and 8 detail files; each detail file has a field.
#pragma once

#include <string>
#include <string_view>

#include "values/database_definition.h"

namespace vko {

struct Description {
  std::string databaseName;  // upper case
  DatabaseDefinition definition;
};

struct DescriptionResult {
  bool ok = false;
  Description description;
  std::string error;  // "NAME line N: what is wrong" when !ok
};

// Parses a description. `source` names it in messages; `today` (a stored
// date) becomes the created and changed dates.
DescriptionResult ParseDescription(std::string_view text, std::string_view source,
                                   std::string_view today);

}  // namespace vko
