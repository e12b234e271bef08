// Text as fields hold it: left-justified and padded on the right with blanks.
// The blank (' ') is the one padding character; tabs and line ends are data.
// Upper-casing is ASCII only: bytes of the PC character set above 127 stay as
// they are (the sort keys have their own table for those).
#pragma once

#include <string>
#include <string_view>

namespace vko {

// `text` without its trailing blanks.
std::string_view TrimRight(std::string_view text);
// `text` without its leading and trailing blanks.
std::string_view Trim(std::string_view text);
// True when `text` is empty or holds blanks only.
bool IsBlank(std::string_view text);
// `c` with a..z made A..Z.
char Upper(char c);
// `text` with a..z made A..Z.
std::string Upper(std::string_view text);

}  // namespace vko
