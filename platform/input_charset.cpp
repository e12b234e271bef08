// An input read in the PC character set (rules in input_charset.h).
#include "platform/input_charset.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace vko {
namespace {

constexpr size_t kChunk = 64 * 1024;

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The conversion of one input, piece by piece: a character cut by the end
// of a piece waits for the next one.
class Converter {
 public:
  Converter(iconv_t cd, iconv_t measure, ByteSource source, std::shared_ptr<int> replaced)
      : cd_(cd), measure_(measure), source_(std::move(source)), replaced_(std::move(replaced)) {}
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    iconv_close(cd_);
    iconv_close(measure_);
  }

  size_t Read(char* buffer, size_t size) {
    while (at_ == out_.size() && !ended_) Fill();
    const size_t n = std::min(size, out_.size() - at_);
    std::memcpy(buffer, out_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  void Fill() {
    out_.clear();
    at_ = 0;
    std::vector<char> chunk(kChunk);
    const size_t got = source_(chunk.data(), chunk.size());
    ended_ = got == 0;
    pending_.append(chunk.data(), got);
    Convert(ended_);
  }

  // Converts `pending_` into `out_`; at the end every byte left is taken.
  void Convert(bool last) {
    char* from = pending_.data();
    size_t left = pending_.size();
    char piece[4096];
    while (left > 0) {
      char* to = piece;
      size_t room = sizeof piece;
      const size_t r = iconv(cd_, &from, &left, &to, &room);
      out_.append(piece, static_cast<size_t>(to - piece));
      if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
      if (errno == EINVAL && !last) break;  // a character the next piece ends
      // EILSEQ, or a character cut by the end of the input: no place for it.
      out_ += '?';
      ++*replaced_;
      const size_t length = CharacterLength(from, left);
      from += length;
      left -= length;
    }
    pending_.erase(0, pending_.size() - left);
  }

  // The bytes of the character at `at` (one when they are no character):
  // what converting it alone to UTF-32 takes.
  size_t CharacterLength(char* at, size_t left) {
    iconv(measure_, nullptr, nullptr, nullptr, nullptr);
    char* from = at;
    size_t fromLeft = left;
    char one[4];
    char* to = one;
    size_t room = sizeof one;
    iconv(measure_, &from, &fromLeft, &to, &room);
    const auto length = static_cast<size_t>(from - at);
    return length == 0 || room != 0 ? 1 : length;
  }

  iconv_t cd_;
  iconv_t measure_;
  ByteSource source_;
  std::shared_ptr<int> replaced_;
  std::string pending_;
  std::string out_;
  size_t at_ = 0;
  bool ended_ = false;
};

}  // namespace

bool IsPcCharset(std::string_view name) {
  const std::string upper = Upper(name);
  return upper.empty() || upper == "PC" || upper == "CP437" || upper == "IBM437";
}

Result<ByteSource> PcSourceFrom(std::string_view charset, ByteSource source,
                                std::shared_ptr<int> replaced) {
  const std::string name = Upper(charset);
  // Characters without a place in the PC set fail (EILSEQ) rather than
  // being approximated, so that each is counted.
  const iconv_t cd = iconv_open("CP437", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return Problem{"the character set \"" + std::string(charset) + "\" is not known"};
  }
  const iconv_t measure = iconv_open("UTF-32LE", name.c_str());
  if (measure == reinterpret_cast<iconv_t>(-1)) {
    iconv_close(cd);
    return Problem{"the character set \"" + std::string(charset) + "\" is not known"};
  }
  auto converter = std::make_shared<Converter>(cd, measure, std::move(source), std::move(replaced));
  return ByteSource(
      [converter](char* buffer, size_t size) { return converter->Read(buffer, size); });
}

}  // namespace vko
