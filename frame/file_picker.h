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

class Prompter;

struct PickResult {
  // The name as typed, the escape marker when the user cancelled, or the
  // no-key marker when nothing could be chosen or only a list was asked for.
  std::string entry;
  int listed = 0;  // how many files the list showed
};

// Lists the files matching `pattern` under a heading naming their kind,
// then asks for a name until it names an existing file or the user presses
// Esc. An empty entry or a file that does not exist asks again without a
// message. A name the platform refuses (one that would leave the drive or
// holds "*" or "?", or is no valid file name) rings the bell and asks again.
// With no file to list: message 7, the space bar, and the no-key marker.
PickResult PickFile(Prompter& prompter, std::string_view pattern);

// The same list and heading, without the question.
PickResult ListFilesOnly(Prompter& prompter, std::string_view pattern);

// Kind number 0..12 of the pattern's extension (its last three characters).
std::optional<int> FileKindOfPattern(std::string_view pattern);

// The 8-character name of kind `kind` from message 32's two parts (blanks
// where the message is too short).
std::string FileKindName(int kind, std::string_view firstPart, std::string_view secondPart);

// The file a typed entry names: the pattern's drive, the entry, and the
// pattern's "." and extension.
std::string PickedFileName(std::string_view pattern, std::string_view entry);

}  // namespace vko
