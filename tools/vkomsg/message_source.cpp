/*
 * Parses message source lines into numbered texts in the PC character set, then packs them into
 * one image: an index of two-byte entries followed by the texts, each ended by a carriage return.
 * The caller's map carries the texts from one step to the other and may gather several sources.
 * Packing checks neither numbers nor text bytes again, so it relies on the checks made while
 * parsing.
 */
#include "tools/vkomsg/message_source.h"

#include <cctype>

#include "platform/pc_charset.h"

namespace vko {
namespace {

// Sizes the index (2256 bytes) as well as limiting the numbers; the range message in
// ParseMessageSource spells the value out and must change with it.
constexpr int kCount = 1128;
constexpr char kSeparator = static_cast<char>(0xC0);

struct LineParser {
  std::string_view line;
  size_t pos = 0;
  std::string error;

  void SkipBlanks() {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  }

  // Reads a quoted part; returns false with `error` set on a fault.
  bool Quoted(std::string& out) {
    if (pos >= line.size() || line[pos] != '"') {
      error = "expected a text in double quotes";
      return false;
    }
    ++pos;
    // Plain characters wait in utf8 and are converted as a run, so multi-byte sequences stay
    // whole; escaped bytes go straight into pc. Flushing before each such byte keeps the order.
    std::string utf8;
    std::string pc;
    auto flush = [&]() -> bool {
      if (utf8.empty()) return true;
      std::optional<std::string> converted = Utf8ToPc(utf8);
      if (!converted) {
        error = "a character cannot be written in the PC character set";
        return false;
      }
      pc += *converted;
      utf8.clear();
      return true;
    };
    while (true) {
      if (pos >= line.size()) {
        error = "the closing double quote is missing";
        return false;
      }
      char c = line[pos++];
      if (c == '"') break;
      if (c != '\\') {
        utf8.push_back(c);
        continue;
      }
      if (pos >= line.size()) {
        error = "a backslash ends the line";
        return false;
      }
      char e = line[pos++];
      if (e == '"' || e == '\\') {
        utf8.push_back(e);
      } else if (e == '|') {
        if (!flush()) return false;
        pc.push_back(kSeparator);
      } else if (e == 'x' && pos + 2 <= line.size() &&
                 std::isxdigit(static_cast<unsigned char>(line[pos])) &&
                 std::isxdigit(static_cast<unsigned char>(line[pos + 1]))) {
        if (!flush()) return false;
        // The byte skips conversion: \x41 adds 0x41 as it stands.
        pc.push_back(static_cast<char>(std::stoi(std::string(line.substr(pos, 2)), nullptr, 16)));
        pos += 2;
      } else {
        error = std::string("unknown escape \\") + e;
        return false;
      }
    }
    if (!flush()) return false;
    out = pc;
    return true;
  }
};

}  // namespace

Status ParseMessageSource(std::string_view source, std::string_view fileName,
                          std::map<int, std::string>& texts) {
  int lineNo = 0;
  size_t start = 0;
  while (start <= source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto fail = [&](const std::string& why) {
      return Status(Problem{std::string(fileName) + ":" + std::to_string(lineNo) + ": " + why});
    };
    LineParser p{line, 0, {}};
    p.SkipBlanks();
    if (p.pos >= line.size() || line[p.pos] == '#') {
      if (end == source.size()) break;
      continue;
    }
    int number = 0;
    size_t digits = 0;
    while (p.pos < line.size() && std::isdigit(static_cast<unsigned char>(line[p.pos]))) {
      // Growth stops at six digits, so 1234567 stays at 123456: no overflow, and still out of
      // range.
      if (number < 100000) number = number * 10 + (line[p.pos] - '0');
      ++p.pos;
      ++digits;
    }
    if (digits == 0) return fail("a line must start with the message number");
    if (number < 1 || number > kCount) return fail("message numbers run from 1 to 1128");
    if (texts.count(number) != 0)
      return fail("message " + std::to_string(number) + " is defined twice");
    p.SkipBlanks();
    std::string first;
    if (!p.Quoted(first)) return fail(p.error);
    std::string text = first;
    p.SkipBlanks();
    if (p.pos < line.size()) {
      std::string second;
      if (!p.Quoted(second)) return fail(p.error);
      text += kSeparator;
      text += second;
      p.SkipBlanks();
      if (p.pos < line.size()) return fail("unexpected text after the second part");
    }
    // A carriage return ends each text in the built file, so one inside, for example from \x0D,
    // would cut it short.
    if (text.find('\r') != std::string::npos) return fail("a text may not hold a carriage return");
    texts[number] = text;
    if (end == source.size()) break;
  }
  return Status::Done();
}

Result<std::string> BuildMessageFile(const std::map<int, std::string>& texts) {
  const size_t indexBytes = 2 * kCount;
  // Numbers without a text keep entry 0, which no text can have, since the first one gets 2258.
  std::string file(indexBytes, '\0');
  for (const auto& [number, text] : texts) {
    // The text starts at byte V-1 (counted from 1), so V = its offset + 2.
    const size_t offset = file.size();
    const size_t entry = offset + 2;
    // Only the start is limited; the last text may run past this point.
    if (entry > 32767) {
      return Problem{
          "message " + std::to_string(number) +
          " starts beyond byte 32767 of the message file; the texts are too long to fit"};
    }
    // Low byte first: 2258 is stored as D2 08.
    file[2 * (number - 1)] = static_cast<char>(entry & 0xFF);
    file[2 * (number - 1) + 1] = static_cast<char>((entry >> 8) & 0xFF);
    file += text;
    file.push_back('\r');
  }
  return file;
}

}  // namespace vko
