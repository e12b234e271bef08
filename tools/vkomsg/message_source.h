// The message source: the human-editable form of the message file.
//
// UTF-8 text, one entry a line:  NUMBER "first part" "second part"
// The second part is optional; written as "" it still puts the C0h
// separator into the text. Inside quotes: \" \\ \| (a further C0h byte)
// and \xHH (a raw PC character set byte). Lines that are empty or start
// with "#" are ignored. The reader appends the blank after the first part,
// so the source does not carry it.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace vko {

// Parses one source file into `texts` (number -> text in the PC character
// set, parts joined by C0h). The first fault is the problem ("FILE:LINE:
// reason"): a malformed line, a number outside 1..1128, a number already
// defined, a carriage return in a text, or a character the PC character set
// cannot hold.
Status ParseMessageSource(std::string_view source, std::string_view fileName,
                          std::map<int, std::string>& texts);

// The message file; a problem when a text would start beyond byte 32767,
// where a 16-bit index entry cannot reach.
Result<std::string> BuildMessageFile(const std::map<int, std::string>& texts);

}  // namespace vko
