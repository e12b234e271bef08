// Writing the demo database (see demo_data.h) through the engine, the way
// the modules add entries, so that the demo also exercises the engine.
#pragma once

#include <string_view>

#include "platform/dos.h"
#include "platform/result.h"
#include "tools/vkotool/demo_data.h"

namespace vko {

inline constexpr std::string_view kDemoDatabaseName = "CUSTOMER";
inline constexpr std::string_view kDemoExtractName = "BYNAME";

// Creates CUSTOMER on `drive` (which must not hold it yet) with `customers`
// entries. Returns the database name. On a run-time error the files written
// are removed and the error travels on.
std::string WriteDemoDatabase(Dos& dos, std::string_view drive, int customers = kDemoCustomers);

// The demo's extract BYNAME beside CUSTOMER on `drive`: the customers in the
// order of their names, so that the link and browse modules have one to work
// on at once. Returns the extract's name.
Result<std::string> WriteDemoExtract(Dos& dos, std::string_view drive);

}  // namespace vko
