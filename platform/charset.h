// Texts in a character set chosen by the user (an export or a script meant
// for another program), converted from UTF-8 through iconv.
//
// The set is named as iconv names it ("UTF-8", "ISO-8859-1", "WINDOWS-1252",
// ...). A text with a character the set cannot hold is refused, never
// written with a substitute: a value must not change on its way out.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace vko {

class CharsetConverter {
 public:
  // A converter from UTF-8 into `charset`; a problem when iconv knows no
  // such set.
  static Result<CharsetConverter> Open(std::string_view charset);

  // `utf8` in the chosen set; nullopt when a character has no place in it
  // or the text is not UTF-8.
  std::optional<std::string> Convert(std::string_view utf8) const;

  // True when the set is UTF-8 itself (no conversion is made).
  bool identity() const { return !handle_; }

 private:
  struct Handle;
  explicit CharsetConverter(std::shared_ptr<Handle> handle) : handle_(std::move(handle)) {}
  std::shared_ptr<Handle> handle_;
};

}  // namespace vko
