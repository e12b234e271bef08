// The ready link specifications written beside the demo database, so that
// a new user can export from the first run of the menu program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace vko {

struct DemoLink {
  std::string_view name;         // the .LNK file's base name
  std::string_view description;  // one line for the user
};

// The links written by WriteDemoLinks.
const std::vector<DemoLink>& DemoLinks();

// Writes the demo links for the demo database on `drive` (which must hold
// it): a CSV file of the customers, their orders as DIF, a SYLK sheet, a
// printable list with headings and a lookup table of customer names.
void WriteDemoLinks(Dos& dos, std::string_view drive);

}  // namespace vko
