// The input of the targets that take a whole database: the definition
// file, the master file, the key index and detail files 1..8 of SHOP, in
// this order (fuzz_files.h); files without a part are missing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_dos.h"

namespace vko::fuzz {

// The extensions in the order of the input.
const std::vector<std::string>& DatabaseInputOrder();

// Puts the files of `input` into `dos` as SHOP on drive B.
void PlaceDatabaseInput(MemoryDos& dos, std::string_view input);

}  // namespace vko::fuzz
