// An input file converted to the PC character set (rules in input_charset.h).
#include "platform/input_charset.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <vector>

namespace vko {
namespace {

constexpr size_t kChunk = 64 * 1024;

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

class Converter {
 public:
  Converter(iconv_t cd, iconv_t measure) : cd_(cd), measure_(measure) {}
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    iconv_close(cd_);
    iconv_close(measure_);
  }

  // Converts `in` (a whole number of characters, or the file's last piece
  // when `last`); bytes of a character cut at the end stay in `in`.
  void Convert(std::string& in, std::string& out, bool last, int& replaced) {
    char* from = in.data();
    size_t left = in.size();
    char chunk[4096];
    while (left > 0) {
      char* to = chunk;
      size_t room = sizeof chunk;
      const size_t r = iconv(cd_, &from, &left, &to, &room);
      out.append(chunk, static_cast<size_t>(to - chunk));
      if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
      if (errno == EINVAL && !last) break;  // a character the next piece ends
      // EILSEQ, or a character cut by the end of the file: no place for it.
      out += '?';
      ++replaced;
      const size_t length = CharacterLength(from, left);
      from += length;
      left -= length;
    }
    in.erase(0, in.size() - left);
  }

 private:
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
};

}  // namespace

bool IsPcCharset(std::string_view name) {
  const std::string upper = Upper(name);
  return upper.empty() || upper == "PC" || upper == "CP437" || upper == "IBM437";
}

Result<int> ConvertFileToPc(std::string_view charset, const std::string& from,
                            const std::string& to) {
  // Characters without a place in the PC set fail (EILSEQ) rather than
  // being approximated, so that each is counted.
  const std::string name = Upper(charset);
  const iconv_t cd = iconv_open("CP437", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return Problem{"the character set \"" + std::string(charset) + "\" is not known"};
  }
  const iconv_t measure = iconv_open("UTF-32LE", name.c_str());
  if (measure == reinterpret_cast<iconv_t>(-1)) {
    iconv_close(cd);
    return Problem{"the character set \"" + std::string(charset) + "\" is not known"};
  }
  Converter converter(cd, measure);
  std::ifstream in(from, std::ios::binary);
  if (!in) return Problem{"cannot read " + from};
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!out) return Problem{"cannot write " + to};
  int replaced = 0;
  std::string pending;
  std::string converted;
  std::vector<char> buffer(kChunk);
  for (;;) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = static_cast<size_t>(in.gcount());
    pending.append(buffer.data(), got);
    const bool last = got < buffer.size();
    converted.clear();
    converter.Convert(pending, converted, last, replaced);
    out.write(converted.data(), static_cast<std::streamsize>(converted.size()));
    if (last) break;
  }
  out.close();
  if (!out) return Problem{"cannot write " + to};
  return replaced;
}

}  // namespace vko
