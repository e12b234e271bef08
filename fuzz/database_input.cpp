/*
 * Pairs each part of the input with the extension at the same position, so the order of the list
 * alone decides which bytes become which file.
 */
#include "fuzz/database_input.h"

#include "fuzz/fuzz_files.h"
#include "fuzz/sample_database.h"

namespace vko::fuzz {

const std::vector<std::string>& DatabaseInputOrder() {
  static const std::vector<std::string> order = {"DEF", "DA0", "INX", "DA1", "DA2", "DA3",
                                                 "DA4", "DA5", "DA6", "DA7", "DA8"};
  return order;
}

void PlaceDatabaseInput(MemoryDos& dos, std::string_view input) {
  const auto& order = DatabaseInputOrder();
  const auto parts = SplitFiles(input, order.size());
  // SplitFiles returns exactly one entry per extension, so the index fits both lists.
  for (size_t i = 0; i < order.size(); ++i) PlaceFile(dos, SampleFile(order[i]), parts[i]);
}

}  // namespace vko::fuzz
