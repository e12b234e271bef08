// Converting text from the PC character set (code page 437), in which every
// file of the system keeps its text, to the character set an export file is
// written in, for programs that do not read the PC set.
//
// The target is named as iconv names character sets ("UTF-8",
// "WINDOWS-1252", "ISO-8859-1", ...); an empty name, "PC" or "CP437" keeps
// the bytes as they are. A character the target set lacks is written as "?"
// and counted, so that a caller that must not change a value can refuse it.
// The PC set is one byte a character, so a text may be converted in pieces
// cut anywhere.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace vko {

class ExportCharset {
 public:
  // The conversion to `name`; a problem when iconv does not know the set.
  static Result<ExportCharset> Open(std::string_view name);
  ExportCharset() = default;  // keeps the PC set

  bool keepsPcBytes() const { return !handle_; }
  // Appends the converted `pc` to `out`; returns how many characters had no
  // place in the target set (each written as "?").
  size_t Convert(std::string_view pc, std::string& out) const;

 private:
  struct Handle;
  std::shared_ptr<Handle> handle_;
};

}  // namespace vko
