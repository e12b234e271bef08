/*
 * Checks both directions of the message file: source text is parsed into a map, built into file
 * bytes, and loaded again by the runtime reader, so that a layout change on one side alone fails.
 * Faulty source lines must be refused with file name and reason. A last test builds maps by hand
 * to reach the 32767 byte limit without parsing.
 */
#include "tools/vkomsg/message_source.h"

#include <gtest/gtest.h>

#include "platform/memory_dos.h"
#include "platform/message_file.h"

namespace vko {
namespace {

constexpr char S = static_cast<char>(0xC0);

struct Fixture {
  explicit Fixture(const std::string& bytes) { dos.SetFile("A:VKOMESS.DAM", bytes); }
  MemoryDos dos{"AB", 'A'};
  MessageFile messages;
};

// The compiler and the reader agree on the layout.
TEST(MessageSource, CompiledTextsReadBack) {
  std::map<int, std::string> texts;
  const Status parsed = ParseMessageSource(
      "# comment\n"
      "1 \"Yes or no?\" \"YN\"\n"
      "\n"
      "  2   \"Quote \\\" and backslash \\\\\"   \"\"\r\n"
      "3 \"Gr\xC3\xB6\xC3\x9F"
      "e\" \"a\\|b\\x0Bc\"\n"
      "1128 \"last\"",
      "test.txt", texts);
  ASSERT_TRUE(parsed) << parsed.problem();
  const Result<std::string> built = BuildMessageFile(texts);
  ASSERT_TRUE(built) << built.problem();
  const std::string& file = built.value();
  Fixture f(file);
  f.messages.Load(f.dos, 0, true);
  EXPECT_EQ(f.messages.Get(1).first, "Yes or no? ");
  EXPECT_EQ(f.messages.Get(1).second, "YN");
  EXPECT_EQ(f.messages.Get(2).first, "Quote \" and backslash \\ ");
  EXPECT_EQ(f.messages.Get(2).second, "");
  // The literals are split because a hex escape in C++ takes every hex digit that follows, and "e"
  // and "c" are hex digits. The source form \x0Bc needs no such split: the parser stops after two
  // digits, giving 0Bh and then "c".
  EXPECT_EQ(f.messages.Get(3).first,
            "Gr\x94\xE1"
            "e ");
  EXPECT_EQ(f.messages.Get(3).second, std::string("a") + S +
                                          "b\x0B"
                                          "c");
  EXPECT_EQ(f.messages.Get(1128).first, "last ");
  // The index is 1128 entries of two bytes, so offset 2256 holds the first byte of text 1.
  EXPECT_EQ(file.substr(2 * 1128, 1), "Y");  // texts follow the index at once
}

TEST(MessageSource, RefusesFaultyLinesWithTheirPlace) {
  struct Case {
    const char* source;
    const char* why;
  } cases[] = {
      {"0 \"zero\"", "1 to 1128"},
      {"1129 \"high\"", "1 to 1128"},
      {"5 \"a\"\n5 \"b\"", "defined twice"},
      {"five \"a\"", "message number"},
      {"5 a", "double quotes"},
      {"5 \"open", "closing double quote"},
      {"5 \"a\" \"b\" \"c\"", "after the second part"},
      {"5 \"cr \\x0D\"", "carriage return"},
      {"5 \"\\q\"", "unknown escape"},
      {"5 \"euro \xE2\x82\xAC\"", "PC character set"},
      {"5 \"bad \xFF utf-8\"", "PC character set"},
  };
  for (const Case& c : cases) {
    // A fresh map for each case, since most of them define number 5 and would otherwise fail as
    // duplicates.
    std::map<int, std::string> texts;
    const Status parsed = ParseMessageSource(c.source, "page.txt", texts);
    const std::string& error = parsed.problem();
    EXPECT_FALSE(parsed) << c.source;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.source << " -> " << error;
    EXPECT_EQ(error.rfind("page.txt:", 0), 0u) << error;
  }
}

TEST(MessageSource, TextsMustStartWithinTheFirst32767Bytes) {
  std::map<int, std::string> texts;
  // 2256 index bytes; each text with its 0Dh takes 1001 bytes.
  for (int n = 1; n <= 30; ++n) texts[n] = std::string(1000, 'a');
  const Result<std::string> first = BuildMessageFile(texts);
  ASSERT_TRUE(first) << first.problem();
  texts[31] = "x";
  texts[32] = "y";
  const Result<std::string> fits = BuildMessageFile(texts);
  EXPECT_TRUE(fits) << fits.problem();  // 31 starts at byte 32287
  // Text 33 starts at byte 32291 and each of these takes 101 bytes, so 37 still fits at 32695 and
  // 38, at 32796, is the first beyond the limit.
  for (int n = 33; n <= 40; ++n) texts[n] = std::string(100, 'b');
  const Result<std::string> beyond = BuildMessageFile(texts);
  EXPECT_FALSE(beyond);
  EXPECT_NE(beyond.problem().find("32767"), std::string::npos) << beyond.problem();
}

}  // namespace
}  // namespace vko
