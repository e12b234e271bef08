// Prompt routines beyond the basic answers of module_frame_test.cpp: what
// InputLine keeps of an editor result, highlighting by run mode, the title
// line and the prompt area on screens of other sizes.
#include <gtest/gtest.h>

#include "frame/frame_fixture.h"

namespace vko {
namespace {

// A kernel whose field editor hands back a fixed result.
class FixedEntryKernel : public ScriptKernel {
 public:
  FixedEntryKernel(Dos& dos, std::string result)
      : ScriptKernel(dos, ""), result_(std::move(result)) {}
  void EditField(std::string& text, char mode) override {
    width = text.size();
    this->mode = mode;
    text = result_;
  }
  size_t width = 0;
  char mode = 0;

 private:
  std::string result_;
};

TEST(InputLine, KeepsWhatPrecedesTheFirstCarriageReturn) {
  struct Case {
    std::string result, kept;
  } cases[] = {
      {"ABC\rXYZ\r", "ABC"}, {"\r", ""}, {"\rMORE", ""}, {"\x1b", "\x1b"}, {"NO CR", "NO CR"}};
  for (const Case& c : cases) {
    MemoryDos dos("AB", 'A');
    FixedEntryKernel kernel(dos, c.result);
    CommonBlock common = TestCommonBlock();
    RecordingChainer chainer;
    ModuleContext context{kernel, dos, common, chainer};
    ModuleFrame frame(context, FrameFixture::DefaultSpec());
    EXPECT_EQ(frame.InputLine(8, 'F'), c.kept);
    EXPECT_EQ(kernel.width, 8u);
    EXPECT_EQ(kernel.mode, 'F');
    EXPECT_EQ(kernel.Row(0), ">");
  }
}

TEST(Prompts, KeyWaitsAreHighlightedOnlyInAnAutomaticVisibleRun) {
  for (uint8_t flags : {0, 1, 4, 5}) {
    FrameFixture f("x{Enter}Y");
    f.frame.LoadMessages();
    f.SetRunMode(flags);
    f.frame.InputLine(4, 'F');
    EXPECT_EQ(f.kernel->screen().cell(0, 0).highlight, flags == 1)
        << int(flags);  // the prompt mark
    f.frame.AskYesNo();
    EXPECT_FALSE(f.kernel->highlight()) << int(flags);  // switched off again after the wait
  }
}

TEST(Prompts, EscAtAYesNoQuestionAnswersAsTheCallerSaysOrRings) {
  struct Case {
    EscAnswers esc;
    const char* keys;
    int answer, bells;
  } cases[] = {{EscAnswers::kNo, "{Esc}", 0, 0},
               {EscAnswers::kYes, "{Esc}", -1, 0},
               // Neither answer leaves things as they were: Esc rings, the
               // question stays until it is answered.
               {EscAnswers::kBell, "{Esc}Y", -1, 1},
               {EscAnswers::kBell, "{Esc}N", 0, 1}};
  for (const Case& c : cases) {
    FrameFixture f(c.keys);
    f.frame.LoadMessages();
    EXPECT_EQ(f.frame.AskYesNoAnswer(c.esc), c.answer) << c.keys;
    EXPECT_EQ(f.kernel->bellCount(), c.bells) << c.keys;
  }
}

TEST(Prompts, ClearPromptAreaAndTitleWorkFromTheScreenSize) {
  for (int rows : {24, 30, 43}) {
    FrameFixture f("", FrameFixture::DefaultSpec(), TestCommonBlock(), rows);
    f.kernel->SetCursor(rows - 2, 5);
    f.kernel->ShowText("old prompt");
    f.kernel->SetCursor(rows - 1, 0);
    f.kernel->ShowText("second row");
    f.frame.ClearPromptArea();
    EXPECT_EQ(f.kernel->cursorRow(), rows - 2);
    EXPECT_EQ(f.kernel->cursorColumn(), 0);
    EXPECT_EQ(f.kernel->Row(rows - 2), "");
    EXPECT_EQ(f.kernel->Row(rows - 1), "");

    f.kernel->SetCursor(0, 0);
    f.kernel->ShowText("an older and longer title");
    f.frame.SetTitle("Quick");
    f.frame.ShowTitle();
    EXPECT_EQ(f.kernel->Row(0), "Quick");
    EXPECT_TRUE(f.kernel->screen().cell(0, 0).highlight);
    EXPECT_FALSE(f.kernel->screen().cell(0, 5).highlight);
    EXPECT_EQ(f.kernel->cursorRow(), 1);
    EXPECT_EQ(f.kernel->cursorColumn(), 0);
  }
}

TEST(Prompts, SingleKeyWaits) {
  FrameFixture f("x {Esc}b{Esc} N");
  f.frame.LoadMessages();
  f.frame.WaitSpace();  // x is refused
  EXPECT_TRUE(f.Shows(f.frame.continuePrompt()));
  EXPECT_EQ(f.frame.WaitEscOrLetters("ABC"), 0);
  EXPECT_EQ(f.frame.WaitEscOrLetters("ABC"), 2);
  f.kernel->SetCursor(5, 0);
  EXPECT_EQ(f.frame.WaitSpaceOrEsc(), 0);
  EXPECT_TRUE(f.Shows(f.frame.continuePrompt() + f.frame.escapeHint())) << f.Screen();
  EXPECT_EQ(f.frame.WaitSpaceOrEsc(), 1);
  f.frame.GetMessage(1);  // its second part: the yes and no letters
  EXPECT_EQ(f.frame.WaitEscOrLetters(), 2);
}

TEST(Prompts, AskDriveShowsTheDefaultInMessage30) {
  FrameFixture f("{Enter}");
  f.frame.LoadMessages();
  EXPECT_EQ(f.frame.AskDrive(), 'B');
  EXPECT_TRUE(f.Shows("(A B; Enter = 'B') ")) << f.Screen();
}

}  // namespace
}  // namespace vko
