// The transfer step beyond module_frame_test.cpp: entries as typed (any
// case, short or long), the automatic-run restriction and "LAB2" through the
// whole step, the retry with the space bar, and the unattended banner.
#include "frame/transfer.h"

#include <gtest/gtest.h>

#include "frame/frame_fixture.h"
#include "platform/message_numbers.h"
#include "platform/run_time_error.h"
#include "values/value_codec.h"

namespace vko {
namespace {

TEST(ModuleFromEntry, TakesEntriesAsTyped) {
  struct Case {
    const char* entry;
    const char* program;  // nullptr: asked again
  } cases[] = {
      {"vkobrwse", "VKOBRWSE.EXE"},   {"VKOWP1", "VKOWP1.EXE"}, {"vko", "VKO.EXE"},
      {"VKOQUICKER", "VKOQUICK.EXE"},  // cut to 8 characters
      {"VKORSERE", nullptr},           // the letters stand at place 23 of the list
      {"VKOSEREP", nullptr},          {"QUICK", nullptr},       {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto choice = ModuleFromEntry(c.entry, false);
    if (c.program == nullptr) {
      EXPECT_FALSE(choice.has_value()) << c.entry;
    } else {
      ASSERT_TRUE(choice.has_value()) << c.entry;
      EXPECT_EQ(choice->program, c.program) << c.entry;
    }
  }
}

TEST(TransferStep, StartsTheProgramTheUserNames) {
  struct Case {
    const char* keys;
    uint8_t runMode;
    const char* program;
    int moduleEntry;
  } cases[] = {
      {"VKOLAB2{Enter}", 0, "VKOLAB1.EXE", 2},
      {"vko{Enter}", 0, "VKO.EXE", 1},
      {"VKOBRWSE{Enter}vkoquick{Enter}", 1, "VKOQUICK.EXE", 1},  // automatic run
      {"VKOBRWSE{Enter}VKOLAB2{Enter}", 5, "VKOLAB1.EXE", 2},    // unattended run
      {"ABCDEFGH{Enter}VKOCOPY2{Enter}", 0, "VKOCOPY2.EXE", 1},
  };
  for (const Case& c : cases) {
    CommonBlock block = TestCommonBlock();
    block.moduleEntry = 2;
    FrameFixture f(c.keys, FrameFixture::DefaultSpec(), block);
    f.SetRunMode(c.runMode);
    f.frame.LoadMessages();
    EXPECT_EQ(TransferStep(f.frame, TransferVariant::kFull), 0) << c.keys;
    EXPECT_EQ(f.chainer.attempts, std::vector<std::string>{c.program}) << c.keys;
    EXPECT_EQ(f.common.moduleEntry, c.moduleEntry) << c.keys;
    EXPECT_EQ(f.kernel->keysLeft(), 0u) << c.keys;
    EXPECT_FALSE(f.frame.messagesLoaded()) << c.keys;
  }
}

TEST(TransferStep, ShowsTheQuestionAndTheProgramBeingStarted) {
  FrameFixture f("vkoquick{Enter}");
  f.frame.LoadMessages();
  const std::string question = f.frame.messages().Get(27).first;
  const std::string starting = f.frame.messages().Get(47).first;
  TransferStep(f.frame, TransferVariant::kFull);
  EXPECT_TRUE(f.Shows(question + ">vkoquick")) << f.Screen();
  EXPECT_TRUE(f.Shows(starting + "VKOQUICK.EXE")) << f.Screen();
  // The question, the prompt mark and the entry fit one row.
  EXPECT_LE(question.size() + 1 + 8, static_cast<size_t>(f.kernel->screenColumns()));
}

TEST(TransferStep, AnEntryThatNamesNoProgramShowsTheNamesTaken) {
  for (const uint8_t runMode : {0, 1}) {
    FrameFixture f("QUICK{Enter}");  // the keys end at the question asked again
    f.SetRunMode(runMode);
    f.frame.LoadMessages();
    const MessageParts refused = f.frame.messages().Get(msg::kNotAProgram);
    EXPECT_THROW(TransferStep(f.frame, TransferVariant::kFull), KeysExhausted);
    EXPECT_TRUE(f.Shows(std::string(TrimRight(refused.first)))) << f.Screen();
    // The second part up to its first C0h byte follows the names.
    EXPECT_TRUE(f.Shows(refused.second.substr(0, refused.second.find('\xC0')))) << f.Screen();
    EXPECT_TRUE(f.Shows(" VKOQUICK")) << f.Screen();
    EXPECT_TRUE(f.Shows(" VKOINX")) << f.Screen();
    // An automatic run takes only the names from EXT on.
    EXPECT_EQ(f.Shows(" VKOWP1 "), runMode == 0) << f.Screen();
  }
}

TEST(TransferStep, AModuleThatIsNotInstalledIsRefusedNamingTheInstalledOnes) {
  FrameFixture f("vkowp1{Enter}VKOQUICK{Enter}");
  // Of the names of the list, only these programs are there.
  for (size_t at = 0; at + 5 <= kModuleList.size(); at += 5) {
    const std::string program = ProgramOfModule(kModuleList.substr(at, 5));
    if (program != "VKOQUICK.EXE" && program != "VKOINX.EXE")
      f.chainer.notInstalled.insert(program);
  }
  f.frame.LoadMessages();
  EXPECT_EQ(TransferStep(f.frame, TransferVariant::kFull), 0);
  EXPECT_EQ(f.chainer.attempts, std::vector<std::string>{"VKOQUICK.EXE"});
  EXPECT_TRUE(f.Shows("This module is not installed: VKOWP1")) << f.Screen();
  EXPECT_TRUE(f.Shows("  VKOINX VKOQUICK\n")) << f.Screen();
  EXPECT_FALSE(f.Shows(" VKOBRWSE")) << f.Screen();
}

TEST(TransferStep, TheSpaceBarRetriesAProgramThatCouldNotBeStarted) {
  FrameFixture f("VKOBRWSE{Enter}x ");
  f.chainer.missing = {"VKOBRWSE.EXE"};
  f.frame.LoadMessages();
  std::string failed = f.frame.messages().Get(49).first;
  failed.pop_back();
  // The second try fails again and the keys run out at the retry question.
  EXPECT_THROW(TransferStep(f.frame, TransferVariant::kFull), KeysExhausted);
  EXPECT_EQ(f.chainer.attempts, (std::vector<std::string>{"VKOBRWSE.EXE", "VKOBRWSE.EXE"}));
  EXPECT_TRUE(f.Shows(failed + ". ")) << f.Screen();
  // The joined report fits one row, not cut in the middle of a word.
  EXPECT_LE(failed.size() + 2 + f.frame.messages().Get(39).first.size() - 1,
            static_cast<size_t>(f.kernel->screenColumns()));
}

TEST(TransferStep, AMenuProgramThatCannotBeStartedEndsWithItsStatus) {
  FrameFixture f(" {Esc}");
  f.chainer.missing = {"VKO.EXE"};
  f.frame.LoadMessages();
  EXPECT_EQ(EndToMenu(f.frame), kStatusMenuNotStarted);
  EXPECT_EQ(f.chainer.attempts, (std::vector<std::string>{"VKO.EXE", "VKO.EXE"}));
  EXPECT_TRUE(f.chainer.started.empty());
  EXPECT_FALSE(f.kernel->inputMode());  // toggled in pairs
}

TEST(TransferStep, AnUnattendedRunShowsTheBannerAndUnfreezesBeforeTheStart) {
  FrameFixture f("VKOQUICK{Enter}");
  f.SetRunMode(5);
  f.frame.LoadMessages();
  TransferStep(f.frame, TransferVariant::kFull);
  EXPECT_TRUE(f.Shows(f.common.unattendedBanner)) << f.Screen();
  EXPECT_FALSE(f.kernel->frozen());
  EXPECT_EQ(f.chainer.started, std::vector<std::string>{"VKOQUICK.EXE"});
}

}  // namespace
}  // namespace vko
