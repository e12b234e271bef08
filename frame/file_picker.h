// The file picker: lists the files of one kind on the data drive and asks
// for one of them by name.
//
// A pattern is the data drive ("B:"), "*." and a three-letter extension. The
// extension names the kind of file; the kinds, in this order, are
//   EXT CEL LAB REP LTR BRW PRC TBL MSK LNK CPY USE INX   (kind 0..12)
// and message 32 holds their names, 8 characters each: kinds 0..5 in its
// first part, kinds 6..12 in its second part. An extension outside the
// table gets no kind name in the heading.
//
// The chosen name is returned as typed: no drive, no extension.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vko {

class Kernel;
struct CommonBlock;

// Kind number 0..12 of the pattern's extension (its last three characters).
std::optional<int> FileKindOfPattern(std::string_view pattern);

// The 8-character name of kind `kind` from message 32's two parts (blanks
// where the message is too short).
std::string FileKindName(int kind, std::string_view firstPart, std::string_view secondPart);

// The file a typed entry names: the pattern's drive, the entry, and the
// pattern's "." and extension.
std::string PickedFileName(std::string_view pattern, std::string_view entry);

}  // namespace vko
