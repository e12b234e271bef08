// The file picker.
#include "frame/file_picker.h"

namespace vko {
namespace {

constexpr std::string_view kKinds = "EXT/CEL/LAB/REP/LTR/BRW/PRC/TBL/MSK/LNK/CPY/USE/INX";
constexpr size_t kKindNameWidth = 8;
constexpr size_t kFirstPartKinds = 6;  // names 0..5 fill message 32's first part

}  // namespace

std::optional<int> FileKindOfPattern(std::string_view pattern) {
  if (pattern.size() < 3) return std::nullopt;
  const std::string_view extension = pattern.substr(pattern.size() - 3);
  // Only whole entries of the table count: a match must start a kind name.
  for (size_t p = 0; p + 3 <= kKinds.size(); p += 4) {
    if (kKinds.substr(p, 3) == extension) return static_cast<int>(p / 4);
  }
  return std::nullopt;
}

std::string FileKindName(int kind, std::string_view firstPart, std::string_view secondPart) {
  const size_t start = static_cast<size_t>(kind) * kKindNameWidth;
  std::string_view source = firstPart;
  size_t place = start;
  if (start >= kFirstPartKinds * kKindNameWidth) {
    source = secondPart;
    place = start - kFirstPartKinds * kKindNameWidth;
  }
  std::string name(place < source.size() ? source.substr(place, kKindNameWidth) : std::string_view{});
  name.resize(kKindNameWidth, ' ');
  return name;
}

std::string PickedFileName(std::string_view pattern, std::string_view entry) {
  std::string name(pattern.substr(0, 2));
  name += entry;
  if (pattern.size() > 3) name += pattern.substr(3, 4);
  return name;
}

}  // namespace vko
