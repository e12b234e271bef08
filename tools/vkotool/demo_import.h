// The import that comes with the demo database: a copy specification
// NEWORDER.CPY and its delimited input NEWORDER.MRG beside CUSTOMER, so that
// the copy module (or vkotool import) has something to import at once. The
// input brings an order for two customers of the demo and two new customers
// with their first order; the balance column is added to the balance held.
#pragma once

#include <string_view>

#include "platform/dos.h"

namespace vko {

inline constexpr std::string_view kDemoImportName = "NEWORDER";

// Writes both files on `drive`, which holds the demo database.
void WriteDemoImport(Dos& dos, std::string_view drive);

}  // namespace vko
