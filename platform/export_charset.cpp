/*
 * Converts code page 437 text through iconv, or copies it unchanged when no handle was opened.
 * Open chooses between the two, and Convert feeds the text through a fixed buffer. Copies of an
 * ExportCharset share one descriptor and its conversion state, so they must not convert at the
 * same time.
 */
#include "platform/export_charset.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>

namespace vko {

struct ExportCharset::Handle {
  iconv_t cd;
  ~Handle() { iconv_close(cd); }
};

namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

Result<ExportCharset> ExportCharset::Open(std::string_view name) {
  const std::string upper = Upper(name);
  if (upper.empty() || upper == "PC" || upper == "CP437" || upper == "IBM437") {
    return ExportCharset();
  }
  iconv_t cd = iconv_open(upper.c_str(), "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return Problem{"the character set \"" + std::string(name) + "\" is not known"};
  }
  ExportCharset charset;
  charset.handle_ = std::shared_ptr<Handle>(new Handle{cd});
  return charset;
}

size_t ExportCharset::Convert(std::string_view pc, std::string& out) const {
  if (!handle_) {
    out.append(pc);
    return 0;
  }
  size_t missing = 0;
  // Null arguments put the descriptor back in its initial state, so nothing carries over from an
  // earlier call.
  iconv(handle_->cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(pc.data());
  size_t inLeft = pc.size();
  char chunk[4096];
  while (inLeft > 0) {
    char* outp = chunk;
    size_t outLeft = sizeof chunk;
    const size_t r = iconv(handle_->cd, &in, &inLeft, &outp, &outLeft);
    out.append(chunk, static_cast<size_t>(outp - chunk));
    // E2BIG only means that the chunk is full: 10000 accented letters make 20000 bytes of UTF-8
    // and take five rounds.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // A character without a place in the target set (or one iconv cannot
      // take): a question mark stands for it.
      out += '?';
      ++missing;
      // One byte is one character here, so skipping one byte resumes at the next character and the
      // loop moves on.
      ++in;
      --inLeft;
    }
  }
  return missing;
}

}  // namespace vko
