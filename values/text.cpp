/*
 * Strips blank padding and changes case without touching the input; the trimming functions return
 * views into the caller's characters, so a result must not outlive them.
 */
#include "values/text.h"

namespace vko {

std::string_view TrimRight(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

std::string_view Trim(std::string_view text) {
  const size_t start = text.find_first_not_of(' ');
  // With blanks only, start is npos, and substr would throw on it.
  if (start == std::string_view::npos) return {};
  return TrimRight(text.substr(start));
}

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

}  // namespace vko
