// Reading an input written in another character set (as iconv names it:
// "UTF-8", "WINDOWS-1252") in the PC character set (code page 437) the
// database keeps, for an import. A character the PC set has no place for is
// read as "?" and counted; so is a byte that is no character of the named
// set. "PC", "CP437" and "IBM437" name the PC set itself.
#pragma once

#include <memory>
#include <string_view>

#include "platform/result.h"
#include "platform/text_file.h"

namespace vko {

// Whether `name` is the PC character set, which needs no conversion.
bool IsPcCharset(std::string_view name);

// The bytes of `source`, read in `charset`, in the PC character set; each
// character read as "?" adds one to `*replaced`. A problem when the set is
// not known.
Result<ByteSource> PcSourceFrom(std::string_view charset, ByteSource source,
                                std::shared_ptr<int> replaced);

}  // namespace vko
