// Fuzz inputs that stand for several files of a database.
//
// An input is the files' bytes one after the other, each file after the
// first introduced by kFileSeparator. A file with no part (the input has
// fewer separators) does not exist; an empty part is an empty file; parts
// beyond the files asked for are ignored. A separator rather than lengths
// keeps the split stable when the fuzzer inserts or removes bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_dos.h"

namespace vko::fuzz {

inline constexpr std::string_view kFileSeparator = "#FILE#";

// The first `count` parts of `input`; nullopt for those it lacks.
std::vector<std::optional<std::string_view>> SplitFiles(std::string_view input, size_t count);

// The input that SplitFiles splits into `files`.
std::string JoinFiles(const std::vector<std::string>& files);

// Puts `bytes` into `dos` as `name`, or leaves the file out when nullopt.
void PlaceFile(MemoryDos& dos, const std::string& name, std::optional<std::string_view> bytes);

// Ends the run as a crash when an invariant a target checks does not hold.
inline void Require(bool holds) {
  if (!holds) std::abort();
}

// The fuzzer's input as a view.
inline std::string_view InputView(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace vko::fuzz
