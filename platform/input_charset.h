// Converting an input file written in another character set (as iconv
// names it: "UTF-8", "WINDOWS-1252") to the PC character set (code page 437)
// the database keeps, for an import. A character the PC set has no place
// for is written as "?" and counted; so is a byte that is no character of
// the named set. "PC", "CP437" and "IBM437" name the PC set itself.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace vko {

// Whether `name` is the PC character set, which needs no conversion.
bool IsPcCharset(std::string_view name);

// Writes the file `from`, read in `charset`, to the new file `to` in the PC
// character set; returns the count of characters written as "?". A problem
// when the set is not known or a file cannot be read or written.
Result<int> ConvertFileToPc(std::string_view charset, const std::string& from,
                            const std::string& to);

}  // namespace vko
