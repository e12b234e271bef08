/*
 * Converts UTF-8 texts through iconv. Open yields a null handle for UTF-8 itself, which makes
 * Convert return a plain copy, and otherwise a descriptor that copies of the converter share and
 * the last one closes. Convert changes that descriptor's state although it is const, so copies
 * must not convert at the same time.
 */
#include "platform/charset.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace vko {

struct CharsetConverter::Handle {
  iconv_t cd;
  explicit Handle(iconv_t d) : cd(d) {}
  ~Handle() { iconv_close(cd); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

namespace {

bool IsUtf8Name(std::string_view name) {
  std::string n;
  for (char c : name) {
    if (c != '-' && c != '_') n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return n == "UTF8";
}

}  // namespace

Result<CharsetConverter> CharsetConverter::Open(std::string_view charset) {
  if (IsUtf8Name(charset)) return CharsetConverter(nullptr);
  const std::string name(charset);
  iconv_t cd = iconv_open(name.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return Problem{"there is no character set named " + name};
  }
  return CharsetConverter(std::make_shared<Handle>(cd));
}

std::optional<std::string> CharsetConverter::Convert(std::string_view utf8) const {
  if (!handle_) return std::string(utf8);
  // Clears any shift state left by an earlier call that gave up halfway.
  iconv(handle_->cd, nullptr, nullptr, nullptr, nullptr);
  std::string out(utf8.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* to = out.data();
  size_t toLeft = out.size();
  while (inLeft > 0) {
    if (iconv(handle_->cd, &in, &inLeft, &to, &toLeft) == static_cast<size_t>(-1)) {
      if (errno != E2BIG) return std::nullopt;
      // iconv has already moved past what it converted, so the loop resumes there. The output
      // pointer is rebuilt because resize may move the storage.
      const size_t used = out.size() - toLeft;
      out.resize(out.size() * 2);
      to = out.data() + used;
      toLeft = out.size() - used;
    }
  }
  // The shift state back to the initial one, for the stateful sets.
  iconv(handle_->cd, nullptr, nullptr, &to, &toLeft);
  out.resize(out.size() - toLeft);
  return out;
}

}  // namespace vko
