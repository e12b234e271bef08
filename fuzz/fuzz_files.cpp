/*
 * Splits and joins inputs at a separator; the parts are views into the input, which must outlive
 * them.
 */
#include "fuzz/fuzz_files.h"

namespace vko::fuzz {

std::vector<std::optional<std::string_view>> SplitFiles(std::string_view input, size_t count) {
  std::vector<std::optional<std::string_view>> parts(count);
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t end = input.find(kFileSeparator, at);
    // "a#FILE#" gives "a" and then an empty part, since at may equal the input's size.
    parts[i] = input.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (end == std::string_view::npos) break;
    at = end + kFileSeparator.size();
  }
  return parts;
}

// Splitting gives the same files back only if none contains the separator.
std::string JoinFiles(const std::vector<std::string>& files) {
  std::string out;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i > 0) out += kFileSeparator;
    out += files[i];
  }
  return out;
}

void PlaceFile(MemoryDos& dos, const std::string& name, std::optional<std::string_view> bytes) {
  if (bytes) dos.SetFile(name, std::string(*bytes));
}

}  // namespace vko::fuzz
