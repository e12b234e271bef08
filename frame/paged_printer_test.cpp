// The paged printer writer over the scripted kernel: pages filled to their
// length, headings on every page, the interruption question, measuring.
#include "frame/paged_printer.h"

#include <gtest/gtest.h>

#include "frame/frame_fixture.h"
#include "platform/message_numbers.h"

namespace vko {
namespace {

constexpr int kPageLength = 8;

struct Listing {
  explicit Listing(std::string_view keys)
      : f(keys), printer(f.frame, kPageLength, [](int page) {
          // The blanks after "Title" show that heading lines are trimmed like any other: the jobs
          // hold "Title|".
          return std::vector<std::string>{"Page " + std::to_string(page), "Title   "};
        }) {
    // Start fetches the status text and the interruption key from the messages, so they are loaded
    // before any test can call it.
    f.frame.LoadMessages();
  }
  // The jobs printed, each line ended by "|" instead of CR LF.
  std::vector<std::string> Jobs() const {
    std::vector<std::string> jobs;
    for (std::string job : f.kernel->printer().jobs()) {
      for (size_t at = job.find("\r\n"); at != std::string::npos; at = job.find("\r\n", at)) {
        job.replace(at, 2, "|");
      }
      jobs.push_back(job);
    }
    return jobs;
  }
  // Declared before the printer, which is built from f.frame; members are initialised in the order
  // of their declaration.
  FrameFixture f;
  PagedPrinter printer;
};

TEST(PagedPrinter, KeepsBlocksOnOnePageAndRepeatsTheHeadingOnEach) {
  Listing l("");
  l.printer.Start();
  EXPECT_TRUE(l.printer.KeepTogether(3));  // the first block begins page 1
  l.printer.PrintLine("a");
  l.printer.PrintLine("b");
  EXPECT_FALSE(l.printer.KeepTogether(1));  // line 5, the last a block may take
  l.printer.PrintLine("c   ");
  EXPECT_TRUE(l.printer.KeepTogether(1));
  l.printer.PrintLine("e");
  EXPECT_EQ(l.printer.pageNumber(), 2);
  l.printer.Finish();
  EXPECT_EQ(l.Jobs(), std::vector<std::string>{"Page 1|Title|a|b|c||||"
                                               "Page 2|Title|e||||||"});
  EXPECT_TRUE(l.printer.goingOn());
}

TEST(PagedPrinter, AListingWithNothingInItIsAnEmptyJob) {
  Listing l("");
  l.printer.Start();
  l.printer.Finish();
  EXPECT_EQ(l.printer.pageNumber(), 0);
  EXPECT_TRUE(l.Jobs().empty());
}

TEST(PagedPrinter, TheInterruptionKeyAsksWhetherToGoOnStopOrStartAgain) {
  const struct {
    const char* keys;
    PagedPrinter::State state;
    bool asked;
  } cases[] = {
      {"{Poll}s1", PagedPrinter::State::kGoOn, true},
      {"{Poll}S2", PagedPrinter::State::kStop, true},
      {"{Poll}s3", PagedPrinter::State::kStartAgain, true},
      {"{Poll}s{Esc}", PagedPrinter::State::kStop, true},
      {"{Poll}x", PagedPrinter::State::kGoOn, false},  // another key typed ahead
      {"s", PagedPrinter::State::kGoOn, false},        // a key for a later prompt
  };
  for (const auto& c : cases) {
    Listing l(c.keys);
    l.printer.Start();
    // One printed line makes exactly one poll, which is all these cases need; without KeepTogether
    // no heading is printed.
    l.printer.PrintLine("a");
    EXPECT_EQ(l.printer.state(), c.state) << c.keys;
    EXPECT_EQ(l.f.Shows(l.f.frame.GetMessage(msg::kInterrupted).second), c.asked) << c.keys;
    EXPECT_TRUE(l.f.Shows(l.f.frame.GetMessage(msg::kWorking).first)) << c.keys;
    // Only the case without {Poll} begins with 's': its key is not seen by the poll and stays in
    // the script.
    EXPECT_EQ(l.f.kernel->keysLeft(), c.keys[0] == 's' ? 1u : 0u) << c.keys;
  }
}

// The status screen is drawn by the first poll of a pass and again after
// the question; polls in between leave it standing.
TEST(PagedPrinter, TheStatusScreenIsDrawnAtTheStartOfAPassAndAgainAfterTheQuestion) {
  Listing l("{Poll}s1");
  const std::string question = l.f.frame.GetMessage(msg::kInterrupted).second;
  l.f.kernel->ShowText("left over");
  l.printer.Start();
  l.printer.PrintLine("a");
  EXPECT_FALSE(l.f.Shows("left over"));
  EXPECT_TRUE(l.f.Shows(question));
  // The answered question cleared statusShown_, so this line's poll clears the screen and draws
  // the status again; the poll after "c" leaves it standing.
  l.printer.PrintLine("b");
  l.printer.PrintLine("c");
  EXPECT_TRUE(l.printer.goingOn());
  EXPECT_FALSE(l.f.Shows(question));
  EXPECT_TRUE(l.f.Shows(l.f.frame.GetMessage(msg::kWorking).first));
}

TEST(PagedPrinter, StartingAgainEndsTheJobAsItStandsAndANewPassBeginsAtPage1) {
  Listing l("{Poll}s3");
  l.printer.Start();
  // The poll after the first heading line already takes the key and the answer. The printer does
  // not stop by itself: the second heading line and "a" still go into the job, and the caller has
  // to look at the state.
  l.printer.KeepTogether(1);
  l.printer.PrintLine("a");
  ASSERT_EQ(l.printer.state(), PagedPrinter::State::kStartAgain);
  l.printer.Abandon();
  l.printer.Start();
  EXPECT_TRUE(l.printer.goingOn());
  l.printer.KeepTogether(1);
  l.printer.PrintLine("a");
  l.printer.Finish();
  EXPECT_EQ(l.Jobs(), (std::vector<std::string>{"Page 1|Title|a|", "Page 1|Title|a||||||"}));
}

TEST(PagedPrinter, MeasuringCountsLinesWithoutPrintingOrPolling) {
  Listing l("{Poll}s2");
  l.printer.Start();
  l.printer.BeginMeasure();
  // Even 100 lines, far more than a page holds, begin no page while measuring.
  EXPECT_FALSE(l.printer.KeepTogether(100));
  for (int i = 0; i < 3; ++i) l.printer.PrintLine("line");
  l.printer.Poll();
  EXPECT_EQ(l.printer.EndMeasure(), 3);
  EXPECT_EQ(l.printer.pageNumber(), 0);
  EXPECT_TRUE(l.printer.goingOn());
  // Both 's' and '2' are left, since neither the printed lines nor the direct Poll read the
  // keyboard.
  EXPECT_EQ(l.f.kernel->keysLeft(), 2u);
  l.printer.Finish();
  EXPECT_TRUE(l.Jobs().empty());
}

}  // namespace
}  // namespace vko
