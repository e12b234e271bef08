// The shared dialogues through the real prompt routines and the built message file.
#include <gtest/gtest.h>

#include "frame/date_entry.h"
#include "frame/field_select.h"
#include "frame/file_picker.h"
#include "frame/frame_fixture.h"
#include "values/value_codec.h"

namespace vko {
namespace {

// Runs the dialogues against the message file itself, so that a change to its texts that breaks
// their fixed column layout is noticed. The first test cuts the kind and month names out of their
// messages and checks the widths. The second feeds one key script through the file picker, the
// field choice and the detail file choice in turn, so each call must use up exactly its own keys.
bool Shows(const std::string& screen, std::string_view text) {
  return screen.find(text) != std::string::npos;
}

TEST(SharedDialogues, KindAndMonthNamesInTheMessageFileKeepTheirWidths) {
  FrameFixture f("");
  ASSERT_TRUE(f.frame.StartUp());
  const MessageParts kinds = f.frame.GetMessage(32);
  ASSERT_EQ(kinds.first.size(), 6u * 8 + 1);  // six names and the reader's blank
  ASSERT_GE(kinds.second.size(), 7u * 8);
  // Kinds 0 to 12 are 13 names, six in the first part and seven in the second.
  for (int k = 0; k <= 12; ++k) {
    SCOPED_TRACE(k);
    const std::string name = FileKindName(k, kinds.first, kinds.second);
    // A leading blank would mean that an earlier name has lost its width of 8 and shifted those
    // after it.
    EXPECT_NE(name[0], ' ') << "\"" << name << "\"";
  }
  const MessageParts months = f.frame.GetMessage(60);
  ASSERT_EQ(months.first.size(), 12u * 3 + 1);
  const auto names = MonthNamesFromText(months.first);
  for (int m = 1; m <= 12; ++m)
    EXPECT_EQ(names[static_cast<size_t>(m)].find(' '), std::string::npos);
}

TEST(SharedDialogues, PickerAndFieldChoiceOverTheModulePrompts) {
  // NOPE matches no file on the drive, so the picker asks again and takes SALES. "2" then answers
  // the field choice and "1" the detail file choice, which needs no Enter.
  FrameFixture f(
      "NOPE{Enter}SALES{Enter}"
      "2{Enter}"
      "1");
  // Fields count from 1, so entry 0 stays unused.
  f.common.definition.fieldCount = 2;
  f.common.definition.fields[1].name = "NAME............";
  f.common.definition.fields[2].name = "CITY............";
  f.dos->SetFile("B:SALES.LNK", "x");
  ASSERT_TRUE(f.frame.StartUp());

  const PickResult picked = PickFile(f.frame, "B:*.LNK");
  EXPECT_EQ(picked.entry, "SALES");
  EXPECT_EQ(picked.listed, 1);
  const std::string heading =
      FileKindName(9, f.frame.GetMessage(32).first, f.frame.GetMessage(32).second) + ": " +
      std::string(TrimRight(f.frame.GetMessage(44).first));
  EXPECT_TRUE(Shows(f.kernel->ScreenText(), heading)) << f.kernel->ScreenText();

  EXPECT_EQ(SelectField(f.frame, kEveryField).field, 2);
  // This call must leave the "1" in the script, because the next detail file choice reads it.
  EXPECT_EQ(ChooseDetailFile(f.frame), 0);  // no detail files: no key used
  f.common.definition.detailFileCount = 2;
  EXPECT_EQ(ChooseDetailFile(f.frame), 1);
  EXPECT_EQ(f.kernel->keysLeft(), 0u);
}

}  // namespace
}  // namespace vko
