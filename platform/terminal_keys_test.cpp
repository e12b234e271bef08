#include "platform/terminal_keys.h"

#include <gtest/gtest.h>

#include "platform/keys.h"

namespace vko {
namespace {

// Feeds `bytes` in one go, then a pause, and collects the keys.
std::string Decode(std::string_view bytes, bool pause = true) {
  KeyDecoder d;
  for (char b : bytes) d.Feed(static_cast<unsigned char>(b));
  if (pause) d.Timeout();
  std::string keys;
  while (auto k = d.Next()) keys += *k;
  return keys;
}

TEST(KeyDecoder, SequencesInBothForms) {
  using namespace keys;
  struct Case {
    std::string_view bytes;
    std::string keys;
  };
  const Case cases[] = {
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {kUp, kDown, kRight, kLeft}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {kUp, kDown, kRight, kLeft}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {kHome, kEnd, kHome, kEnd}},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {kHome, kEnd, kHome, kEnd}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {kIns, kDel, kPageUp, kPageDown}},
      {"\x1b[1;5D\x1b[1;5C\x1b[Z", {kCtrlLeft, kCtrlRight, kBackTab}},
      {"\x1b[1;2A", {kUp}},                                   // Shift+Up is Up
      {"a\x1bOQb\x1b[15~c\x1b[[Bd", "abcd"},                  // function keys but F1 are dropped
      {"\x1bOP\x1b[11~\x1b[[A\x1b[P", {kF1, kF1, kF1, kF1}},  // F1 as terminals send it
      {"\x7f\x08\r\n\t", {kBackspace, kBackspace, kEnter, kEnter, kTab}},
      {"\x05\x18\x13\x04", {kUp, kDown, kLeft, kRight}},  // the control diamond
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys);
}

TEST(KeyDecoder, LoneEscNeedsThePause) {
  KeyDecoder d;
  d.Feed(0x1b);
  EXPECT_FALSE(d.Next().has_value());
  EXPECT_TRUE(d.incomplete());
  d.Timeout();
  EXPECT_EQ(d.Next(), std::optional<char>(keys::kEsc));
  // Esc and a letter typed quickly are both kept.
  EXPECT_EQ(Decode("\x1bx", false), "\x1bx");
  EXPECT_EQ(Decode("\x1b\x1b[A", false), std::string({keys::kEsc, keys::kUp}));
}

TEST(KeyDecoder, SequenceSplitAcrossReadsStillDecodes) {
  KeyDecoder d;
  for (char b : std::string_view("\x1b[")) d.Feed(static_cast<unsigned char>(b));
  EXPECT_FALSE(d.Next().has_value());
  d.Feed('3');
  d.Feed('~');
  EXPECT_EQ(d.Next(), std::optional<char>(keys::kDel));
}

TEST(KeyDecoder, Utf8BecomesThePcByteAndStrangersAreRefused) {
  KeyDecoder d;
  for (char b : std::string_view("\xC3\x84"
                                 "\xE2\x82\xAC"
                                 "\xC2\xBD"
                                 "\xE2\x98\xBA"
                                 "\xC3x")) {
    d.Feed(static_cast<unsigned char>(b));
  }
  std::string keys;
  while (auto k = d.Next()) keys += *k;
  EXPECT_EQ(keys, "\x8E\xABx");  // Ä ½; the euro, a smiley and a broken sequence refused
  EXPECT_EQ(d.refused(), 3);
}

}  // namespace
}  // namespace vko
