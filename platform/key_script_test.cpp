#include "platform/key_script.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/keys.h"
#include "platform/run_time_error.h"

namespace vko {
namespace {

// A result as the checks below take it: the value, or nothing with the
// problem put into `error`.
template <typename T>
std::optional<T> Split(Result<T> result, std::string& error) {
  if (!result) {
    error = result.problem();
    return std::nullopt;
  }
  error.clear();
  return std::move(result).value();
}

std::string Codes(std::string_view script) {
  ScriptKeys keys = ScriptKeys::FromText(script);
  std::string out;
  while (keys.remaining() > 0) out += keys.WaitKey();
  return out;
}

TEST(KeyScript, ParsesCharactersNamedKeysAndBraces) {
  struct Case {
    std::string_view script;
    std::string codes;
  };
  const Case cases[] = {
      {"AB{Enter}{Esc}", std::string("AB\r\x1b")},
      {"{Up}{Down}{Left}{Right}", std::string{keys::kUp, keys::kDown, keys::kLeft, keys::kRight}},
      {"{Home}{End}{Ins}{Del}{Backspace}{Tab}",
       std::string{keys::kHome, keys::kEnd, keys::kIns, keys::kDel, keys::kBackspace, keys::kTab}},
      {"{PgUp}{PgDn}{Space}", std::string{keys::kPageUp, keys::kPageDown, ' '}},
      {"{F1}{CtrlK}", std::string{keys::kF1, keys::kClearToEnd}},
      {"{{x}", "{x}"},
      {"a\nb\r\nc", "abc"},
      {"\xC3\x84\xC3\xB6\xC2\xBD", "\x8E\x94\xAB"},  // Ä ö ½
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Codes(c.script), c.codes) << c.script;
}

TEST(KeyScript, ErrorsNameTheProblem) {
  struct Case {
    std::string_view script;
    std::string_view words;
  };
  const Case cases[] = {
      {"A{Enterr}", "unknown key {Enterr} at byte 2"},
      {"A{Enter", "unclosed key name at byte 2"},
      {"\xE2\x82\xAC", "printable PC code"},  // the euro sign
      {"\xC3", "printable PC code"},          // cut-off UTF-8
      {"\xE2\x98\xBA", "printable PC code"},  // a smiley: byte 1 is a key code
      {"\t", "printable PC code"},
      {"A{Poll}", "{Poll}"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Split(ParseKeyScript(c.script), error).has_value()) << c.script;
    EXPECT_NE(error.find(c.words), std::string::npos) << error;
  }
}

TEST(KeyScript, ExhaustedScriptThrowsAtTheNextWait) {
  ScriptKeys keys = ScriptKeys::FromText("x");
  EXPECT_EQ(keys.WaitKey(), 'x');
  EXPECT_THROW(keys.WaitKey(), KeysExhausted);
  EXPECT_FALSE(keys.PollKey().has_value());
}

TEST(KeyScript, OnlyMarkedKeysAnswerAPoll) {
  ScriptKeys keys = ScriptKeys::FromText("A{Poll}{Esc}B");
  EXPECT_FALSE(keys.PollKey().has_value());  // A waits for a prompt
  EXPECT_EQ(keys.WaitKey(), 'A');
  EXPECT_EQ(keys.PollKey(), std::optional<char>(keys::kEsc));
  EXPECT_FALSE(keys.PollKey().has_value());
  EXPECT_EQ(keys.WaitKey(), 'B');
}

// The reader that decodes the text as keys are taken gives the keys the
// parsed script gives, marked keys answering polls alike, after any number
// of keys skipped for a predecessor.
TEST(KeyScript, KeysDecodedOnTheWayAreTheParsedOnes) {
  const std::string_view scripts[] = {"AB{Enter}\n{Esc}", "{Poll}{Esc}x{Poll}\r\n{{y",
                                      "\xC3\x84{Poll}{Poll}b", "{Space}{Poll}{Tab}", ""};
  for (const std::string_view script : scripts) {
    std::string error;
    const std::optional<size_t> count = Split(CountScriptKeys(script), error);
    ASSERT_TRUE(count.has_value()) << script << ": " << error;
    const std::deque<ScriptKey> parsed = *Split(ParseKeyScript(script), error);
    ASSERT_EQ(*count, parsed.size()) << script;
    for (size_t skipped = 0; skipped <= parsed.size(); ++skipped) {
      SCOPED_TRACE(std::string(script) + ", " + std::to_string(skipped) + " skipped");
      ScriptTextKeys keys{std::string(script), *count};
      keys.Skip(skipped);
      for (size_t i = skipped; i < parsed.size(); ++i) {
        EXPECT_EQ(keys.remaining(), parsed.size() - i);
        const std::optional<char> polled = keys.PollKey();
        if (parsed[i].typedAhead) {
          EXPECT_EQ(polled, std::optional<char>(parsed[i].code));
        } else {
          EXPECT_FALSE(polled.has_value());
          EXPECT_EQ(keys.WaitKey(), parsed[i].code);
        }
      }
      EXPECT_EQ(keys.remaining(), 0u);
      EXPECT_THROW(keys.WaitKey(), KeysExhausted);
    }
  }
  std::string error;
  EXPECT_FALSE(Split(CountScriptKeys("A{Enterr}"), error).has_value());
  EXPECT_NE(error.find("unknown key {Enterr} at byte 2"), std::string::npos) << error;
}

// Characters taken at once are the keys the waits would have returned, and
// leave the script where those waits would: whole text or windows of 1 to
// 7 bytes, runs ended by a named key, a line end, a mark or a character of
// several bytes, and takes of 1, 2 or many at a time.
TEST(KeyScript, CharactersTakenAtOnceAreTheKeysTheWaitsWouldTake) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("vko_key_take_" + std::to_string(::getpid()));
  const std::string script = "AB c{Enter}de\nf{Poll}gh{{ij\xC3\x84kl{Esc}mn\r\nop";
  std::ofstream(path, std::ios::binary) << script;
  std::string error;
  const std::deque<ScriptKey> parsed = *Split(ParseKeyScript(script), error);
  for (size_t chunk = 0; chunk <= 7; ++chunk) {
    for (size_t most : {size_t{1}, size_t{2}, size_t{64}}) {
      SCOPED_TRACE("windows of " + std::to_string(chunk) + ", " + std::to_string(most) +
                   " at most");
      std::optional<ScriptText> text = chunk == 0 ? std::optional<ScriptText>(ScriptText(script))
                                                  : ScriptText::Open(path.string(), chunk);
      ScriptTextKeys taking(std::move(*text), parsed.size(), 0);
      ScriptTextKeys waiting{script, parsed.size()};
      size_t i = 0;
      while (i < parsed.size()) {
        char out[64];
        const size_t n = taking.TakeCharacters(out, most);
        ASSERT_LE(n, most);
        for (size_t k = 0; k < n; ++k, ++i) {
          ASSERT_GE(static_cast<unsigned char>(parsed[i].code), 32u) << i;
          ASSERT_EQ(out[k], parsed[i].code) << i;
          waiting.WaitKey();
        }
        ASSERT_EQ(taking.offset(), waiting.offset()) << i;
        ASSERT_EQ(taking.remaining(), waiting.remaining()) << i;
        if (n < most) {  // only a special key, or the end, stops a take short
          if (i == parsed.size()) break;
          ASSERT_LT(static_cast<unsigned char>(parsed[i].code), 32u) << i;
          ASSERT_EQ(taking.WaitKey(), parsed[i].code) << i;
          waiting.WaitKey();
          ++i;
        }
      }
      char out[4];
      EXPECT_EQ(taking.TakeCharacters(out, sizeof out), 0u);
      EXPECT_THROW(taking.WaitKey(), KeysExhausted);
    }
  }
  std::filesystem::remove(path);
}

// A script read from a file a window at a time: keys of several bytes cut
// by a window's edge at every byte (windows of 1 to 7 bytes) decode as in
// the whole text, and a fault is placed from the script's first byte.
TEST(KeyScript, AFileIsReadAWindowAtATimeWithKeysAcrossItsEdges) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("vko_key_script_" + std::to_string(::getpid()));
  const std::string script = "A{Enter}\xC3\x84{Poll}{Esc}\n\n{{\r{CtrlRight}\xE2\x96\x91z";
  auto write = [&](const std::string& text) { std::ofstream(path, std::ios::binary) << text; };
  write(script);
  std::string error;
  const std::deque<ScriptKey> parsed = *Split(ParseKeyScript(script), error);
  for (size_t chunk = 1; chunk <= 7; ++chunk) {
    SCOPED_TRACE("windows of " + std::to_string(chunk));
    std::optional<ScriptText> counted = ScriptText::Open(path.string(), chunk);
    ASSERT_TRUE(counted.has_value());
    EXPECT_EQ(counted->size(), script.size());
    EXPECT_EQ(Split(CountScriptKeys(*counted, 0), error), std::optional<size_t>(parsed.size()))
        << error;
    std::optional<ScriptText> text = ScriptText::Open(path.string(), chunk);
    ScriptTextKeys keys(std::move(*text), parsed.size(), 0);
    for (size_t i = 0; i < parsed.size(); ++i) {
      const std::optional<char> polled = keys.PollKey();
      const char code = polled ? *polled : keys.WaitKey();
      ASSERT_EQ(polled.has_value(), parsed[i].typedAhead) << i;
      ASSERT_EQ(code, parsed[i].code) << i;
    }
    EXPECT_THROW(keys.WaitKey(), KeysExhausted);
  }
  struct Bad {
    std::string tail;
    std::string error;
  };
  const Bad bad[] = {
      {"{Oops}", "unknown key {Oops} at byte "},
      {"{Enter", "unclosed key name at byte "},
      {"\xC3", "character without a printable PC code at byte "},
      {"{Poll}\n", "{Poll} at the end of the script marks no key"},
  };
  for (const Bad& b : bad) {
    write(script + b.tail);
    std::string want = b.error;
    if (want.back() == ' ') want += std::to_string(script.size() + 1);
    for (size_t chunk : {size_t{1}, size_t{3}, size_t{64 * 1024}}) {
      std::optional<ScriptText> text = ScriptText::Open(path.string(), chunk);
      EXPECT_FALSE(Split(CountScriptKeys(*text, 0), error).has_value()) << b.tail;
      EXPECT_NE(error.find(want), std::string::npos) << b.tail << ": " << error;
    }
  }
  std::filesystem::remove(path);
  EXPECT_FALSE(ScriptText::Open(path.string()).has_value());
}

}  // namespace
}  // namespace vko
