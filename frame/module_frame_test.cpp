/*
 * Drives the frame's start-up and prompts, the error handler, the transfer to another module and
 * the session form of the common block. A FrameFixture is given the keys to be typed; a test then
 * looks at the returned value, the screen text, the shared area or the programs the chainer
 * recorded. Tests that need message texts without going through StartUp call LoadMessages
 * themselves. The common block tests need no kernel: they serialize a block, read it back and look
 * at whether it was accepted and what it holds.
 */
#include "frame/module_frame.h"

#include <gtest/gtest.h>

#include "frame/common_block.h"
#include "frame/error_handler.h"
#include "frame/frame_fixture.h"
#include "frame/transfer.h"
#include "values/sort_keys.h"
#include "values/text.h"
#include "values/value_codec.h"

namespace vko {
namespace {

TEST(UpperCaseInPlace, ClearsBits5And7From61hToE0h) {
  // 60h and E1h lie just outside the range and stay. E0h, the last byte inside it, becomes 40h,
  // and 84h becomes 04h.
  std::string text = "\x61\x7B\x7E\x60\x41\xE0\xE1\xFF\x84";
  UpperCaseInPlace(text);
  EXPECT_EQ(text, "\x41\x5B\x5E\x60\x41\x40\xE1\xFF\x04");
  std::string empty;
  UpperCaseInPlace(empty);
  EXPECT_EQ(empty, "");
}

TEST(SortKeys, NumericSortKeyOrdersNumbersByBytes) {
  std::string zero(8, '\0');
  NumericSortKey(zero);
  EXPECT_EQ(zero, std::string("\x72\0\0\0\0\0\0\0", 8));
  // 1.0 is exponent 81h with mantissa 0; -1.0 sets the sign bit.
  std::string one("\0\0\0\0\0\0\x00\x81", 8), minusOne("\0\0\0\0\0\0\x80\x81", 8),
      two("\0\0\0\0\0\0\x00\x82", 8);
  // std::string compares its bytes as unsigned values, so the EXPECT_LT lines below test the byte
  // order of the finished keys.
  for (std::string* s : {&one, &minusOne, &two}) NumericSortKey(*s);
  EXPECT_LT(minusOne, zero);
  EXPECT_LT(zero, one);
  EXPECT_LT(one, two);
  std::string text = "AB";
  // Each byte becomes FFh less its old value, 41h giving BEh and 42h BDh, which turns the sort
  // order round.
  InvertBytes(text);
  EXPECT_EQ(text, "\xBE\xBD");
}

TEST(Prompts, AskYesNoGivesMinusOneOrZero) {
  FrameFixture yes("y"), no("N");
  yes.frame.LoadMessages();
  no.frame.LoadMessages();
  EXPECT_EQ(yes.frame.AskYesNoAnswer(), -1);
  EXPECT_EQ(no.frame.AskYesNoAnswer(), 0);
}

TEST(Prompts, InputLineKeepsWhatPrecedesTheCarriageReturn) {
  // The script feeds two fields in turn: ABC and Enter end the first, Esc the second. IsEscape
  // compares for equality, so no blanks of the field may be left after the marker.
  FrameFixture f("ABC{Enter}{Esc}");
  f.frame.LoadMessages();
  EXPECT_EQ(f.frame.InputLine(8, 'F'), "ABC");
  EXPECT_TRUE(f.frame.IsEscape(f.frame.InputLine(8, 'F')));
}

TEST(Prompts, ClearPromptAreaLeavesTheCursorOnTheSecondToLastRow) {
  FrameFixture f("");
  f.frame.ClearPromptArea();
  EXPECT_EQ(f.kernel->cursorRow(), f.kernel->screenRows() - 2);
  EXPECT_EQ(f.kernel->cursorColumn(), 0);
}

TEST(Prompts, AskDriveTakesTheDefaultOnEnter) {
  CommonBlock c = TestCommonBlock();
  c.driveLetters = "AC";
  // B is not among the drives A and C, so Enter must give the default without a check against the
  // list.
  c.defaultDrive = "B";
  FrameFixture enter("{Enter}", FrameFixture::DefaultSpec(), c),
      typed("c", FrameFixture::DefaultSpec(), c);
  enter.frame.LoadMessages();
  typed.frame.LoadMessages();
  EXPECT_EQ(enter.frame.AskDrive(), 'B');
  // The key was a small c; the answer is the capital from driveLetters.
  EXPECT_EQ(typed.frame.AskDrive(), 'C');
}

TEST(Prompts, AskDriveOrEscapeTakesTheGivenDefaultAndGoesBackOnEsc) {
  CommonBlock c = TestCommonBlock();
  c.driveLetters = "AC";
  const struct {
    const char* keys;
    std::optional<char> drive;
    const char* refused;  // what the row below the prompt says
  } cases[] = {{"{Enter}", 'B', nullptr},
               {"c", 'C', nullptr},
               {"{Esc}", std::nullopt, nullptr},
               // A letter that is no drive is refused in words; the question stays.
               {"dA", 'A', "D is not a drive here."},
               {"b{Esc}", std::nullopt, "B is not a drive here."}};
  for (const auto& [keys, drive, refused] : cases) {
    FrameFixture f(keys, FrameFixture::DefaultSpec(), c);
    f.frame.LoadMessages();
    // The fixture has 25 rows. A prompt on row 23 leaves row 24 for the refusal, which is written
    // only when there is a row below the prompt.
    f.kernel->SetCursor(23, 0);
    EXPECT_EQ(f.frame.AskDriveOrEscape('B'), drive) << keys;
    EXPECT_EQ(f.kernel->Row(23),
              "(A C; Enter = 'B') " + std::string(TrimRight(f.frame.escapeHint())))
        << keys;
    // The refusal is not wiped by a later valid answer, so in the "dA" case it can still be read
    // after A was taken.
    EXPECT_EQ(f.kernel->Row(24), refused ? refused : "") << keys;
    EXPECT_EQ(f.kernel->bellCount(), refused ? 1 : 0) << keys;
  }
}

TEST(StartUp, RestartsExactlyOnce) {
  FrameFixture f("");
  // Any value but 0 asks for a restart.
  f.common.restartFlag = -1;
  EXPECT_FALSE(f.frame.StartUp());
  EXPECT_EQ(f.common.restartFlag, 0);
  ASSERT_EQ(f.chainer.started.size(), 1u);
  EXPECT_EQ(f.chainer.started[0], "VKOQUICK.EXE");
  // The restarted instance sees the flag clear and goes on.
  EXPECT_TRUE(f.frame.StartUp());
  EXPECT_EQ(f.chainer.started.size(), 1u);
}

TEST(StartUp, SavedHandlerIsWrittenOnce) {
  FrameFixture f("");
  // Only the first and last of the four bytes are set, yet the field must count as in use and keep
  // both.
  f.kernel->sharedArea().bytes[SharedArea::kSavedHandler] = 0x11;
  f.kernel->sharedArea().bytes[SharedArea::kSavedHandler + 3] = 0x22;
  ASSERT_TRUE(f.frame.StartUp());
  EXPECT_EQ(f.kernel->sharedArea().bytes[SharedArea::kSavedHandler], 0x11);
  EXPECT_EQ(f.kernel->sharedArea().bytes[SharedArea::kSavedHandler + 3], 0x22);
  // A new fixture brings a new kernel whose field is still zero, so here the marker must be
  // written.
  FrameFixture fresh("");
  ASSERT_TRUE(fresh.frame.StartUp());
  EXPECT_NE(fresh.kernel->sharedArea().bytes[SharedArea::kSavedHandler], 0);
}

TEST(ErrorHandler, DiskFullNamesTheDataDrive) {
  FrameFixture f(" ");
  f.frame.LoadMessages();
  ErrorHandler(f.frame, RunTimeError{kDiskFull, 10, 1, "full"});
  const std::string screen = f.kernel->ScreenText();
  // The expected B: is the dataDrive that TestCommonBlock sets.
  EXPECT_NE(screen.find(f.frame.GetMessage(23).first + "B:"), std::string::npos) << screen;
  EXPECT_NE(screen.find(TrimRight(f.frame.GetMessage(21).first)), std::string::npos) << screen;
}

TEST(ErrorHandler, DeviceErrorNamesItsDrive) {
  FrameFixture f(" ");
  f.frame.LoadMessages();
  // Drive numbers count from A as 0, so 2 must appear as C:, and the shared area must hold the
  // same number.
  ErrorHandler(f.frame, RunTimeError{kDeviceError, 10, 2, "eio"});
  const std::string screen = f.kernel->ScreenText();
  EXPECT_NE(screen.find(f.frame.GetMessage(42).second + " C:"), std::string::npos) << screen;
  EXPECT_EQ(f.kernel->sharedArea().bytes[SharedArea::kErrorDrive], 2);
}

TEST(ErrorHandler, OtherErrorsShowNumberAndPlace) {
  FrameFixture f(" ");
  f.frame.LoadMessages();
  ErrorHandler(f.frame, RunTimeError{kFileNotFound, 4711, -1, "gone"});
  // The number 53 of kFileNotFound and the place 4711 must follow message 20 directly, with one
  // blank before each.
  EXPECT_NE(f.kernel->ScreenText().find(f.frame.GetMessage(20).first + " 53 4711"),
            std::string::npos);
}

struct EntryCase {
  const char* entry;
  bool automatic;
  const char* program;  // nullptr: asked again
  int moduleEntry;
};

TEST(Transfer, ModuleNamesAreChecked) {
  // Names are padded with blanks to eight characters, and "VKO" alone is a valid one. VKOLAB2
  // leads to VKOLAB1.EXE with entry 2, so the program started need not bear the name typed.
  // VKOBRWSE is accepted or refused depending on the automatic flag alone.
  const EntryCase cases[] = {
      {"VKOBRWSE", false, "VKOBRWSE.EXE", 1}, {"VKORSE  ", false, nullptr, 0},
      {"VKOBRWSE", true, nullptr, 0},         {"VKOQUICK", true, "VKOQUICK.EXE", 1},
      {"VKOLAB2 ", false, "VKOLAB1.EXE", 2},  {"VKO     ", false, "VKO.EXE", 1},
      {"XYZQUICK", false, nullptr, 0},        {"VKOEXT  ", true, "VKOEXT.EXE", 1},
      {"VKODUMP ", true, nullptr, 0},
  };
  for (const EntryCase& c : cases) {
    auto choice = ModuleFromEntry(c.entry, c.automatic);
    if (c.program == nullptr) {
      EXPECT_FALSE(choice) << c.entry;
    } else {
      // ASSERT leaves the test at once, so an empty choice is not dereferenced below.
      ASSERT_TRUE(choice) << c.entry;
      EXPECT_EQ(choice->program, c.program);
      EXPECT_EQ(choice->moduleEntry, c.moduleEntry);
    }
  }
}

TEST(Transfer, LowerCaseNameIsAcceptedAfterARefusal) {
  // The first name is refused and the question stays, so the second line of the script answers it.
  // Only the accepted name may reach the chainer.
  FrameFixture f("vkorse{Enter}vkobrwse{Enter}");
  f.frame.LoadMessages();
  EXPECT_EQ(TransferStep(f.frame, TransferVariant::kFull), 0);
  EXPECT_EQ(f.chainer.started, std::vector<std::string>{"VKOBRWSE.EXE"});
  EXPECT_EQ(f.common.moduleEntry, 1);
}

TEST(Transfer, EmptyEntryRestartsTheModuleWithTheFlagClear) {
  FrameFixture f("{Enter}");
  f.frame.LoadMessages();
  EXPECT_EQ(TransferStep(f.frame, TransferVariant::kFull), 0);
  EXPECT_EQ(f.chainer.started, std::vector<std::string>{"VKOQUICK.EXE"});
  // With the flag still set, the program started here would start itself once more in StartUp.
  EXPECT_EQ(f.common.restartFlag, 0);
}

TEST(Transfer, EscFromTheRetryGoesToTheMenu) {
  // The blank answers the failed start with another try, and Esc then gives up. The attempts
  // therefore show the missing program twice before the menu, while `started` holds the menu
  // alone.
  FrameFixture f("vkocopy2{Enter} {Esc}");
  f.chainer.missing = {"VKOCOPY2.EXE"};
  f.frame.LoadMessages();
  EXPECT_EQ(TransferStep(f.frame, TransferVariant::kFull), 0);
  EXPECT_EQ(f.chainer.attempts,
            (std::vector<std::string>{"VKOCOPY2.EXE", "VKOCOPY2.EXE", "VKO.EXE"}));
  EXPECT_EQ(f.chainer.started, std::vector<std::string>{"VKO.EXE"});
}

TEST(Transfer, UnstartableMenuEndsWithAStatus) {
  FrameFixture f("{Esc}");
  // With the menu itself missing no program is left to go to, so the result must differ from the 0
  // that a successful transfer gives.
  f.chainer.missing = {"VKO.EXE"};
  f.frame.LoadMessages();
  EXPECT_NE(TransferStep(f.frame, TransferVariant::kShort), 0);
}

TEST(CommonBlockSession, RoundTripsAndRefusesDamage) {
  CommonBlock c = TestCommonBlock();
  c.databaseName = "CUSTOMER";
  c.definition.fields[90].name = "LAST............";
  c.definition.detail[8].chainOrder = 'D';
  c.restartFlag = -1;
  const std::string bytes = SerializeCommonBlock(c);
  CommonBlock back;
  ASSERT_TRUE(DeserializeCommonBlock(bytes, back));
  // Serializing the copy again compares all that the session carries in one step, without naming
  // each field.
  EXPECT_EQ(SerializeCommonBlock(back), bytes);
  EXPECT_EQ(back.definition.detail[8].chainOrder, 'D');
  EXPECT_EQ(back.restartFlag, -1);
  // A cut at any of these places, even one byte before the end, must be refused. `back` still
  // holds the good block from above, so only the returned value is looked at.
  for (size_t cut : {size_t{0}, size_t{3}, size_t{40}, bytes.size() - 1}) {
    EXPECT_FALSE(DeserializeCommonBlock(bytes.substr(0, cut), back)) << cut;
  }
}

// The session tells the next program whether the database has a password,
// never what it is.
TEST(CommonBlockSession, CarriesThatAPasswordIsSetButNotThePassword) {
  for (const std::string password : {"MYSECRT ", "KOVRA   "}) {
    CommonBlock c = TestCommonBlock();
    c.definition.password = password;
    const std::string bytes = SerializeCommonBlock(c);
    EXPECT_EQ(bytes.find(password), std::string::npos) << password;
    CommonBlock back;
    ASSERT_TRUE(DeserializeCommonBlock(bytes, back));
    EXPECT_NE(back.definition.password, "MYSECRT ");
    // Both sides are tests for the same text: the value read back may equal it only if the value
    // written did.
    EXPECT_EQ(back.definition.password == "KOVRA   ", password == "KOVRA   ") << password;
  }
}

// A block that would size the screen or the page beyond what any program
// sets (a screen of 10^10 cells, a page loop of 2^31 lines) is refused.
TEST(CommonBlockSession, RefusesSizesNoProgramSets) {
  struct Case {
    // A pointer to a member lets one loop set a different int of the block for each row of the
    // table.
    int CommonBlock::*field;
    int value;
    bool accepted;
  };
  // The pairs sit on the limits: 24 rows pass and 23 do not, 255 columns pass and 256 do not, and
  // a print width of 1 passes where 0 does not.
  const Case cases[] = {
      {&CommonBlock::screenRows, 24, true},      {&CommonBlock::screenRows, 52, true},
      {&CommonBlock::screenRows, 23, false},     {&CommonBlock::screenRows, 100000, false},
      {&CommonBlock::screenColumns, 255, true},  {&CommonBlock::screenColumns, 79, false},
      {&CommonBlock::screenColumns, 256, false}, {&CommonBlock::printWidth, 1, true},
      {&CommonBlock::printWidth, 0, false},      {&CommonBlock::printWidth, 1 << 30, false},
      {&CommonBlock::pageLength, 255, true},     {&CommonBlock::pageLength, -1, false},
      {&CommonBlock::pageLength, 256, false},    {&CommonBlock::dateFormat, 5, true},
      {&CommonBlock::dateFormat, 6, false},      {&CommonBlock::dateFormat, -1, false},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh valid block, so a refusal can only come from the one field
    // changed.
    CommonBlock block = TestCommonBlock();
    block.*c.field = c.value;
    CommonBlock back;
    EXPECT_EQ(DeserializeCommonBlock(SerializeCommonBlock(block), back), c.accepted) << c.value;
  }
}

// The definition's counts and widths are bytes in its file: larger ones
// (whose sums overflowed the definition check) are refused.
TEST(CommonBlockSession, RefusesADefinitionNoFileHolds) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*change)(DatabaseDefinition&);
    bool accepted;
  };
  // 255 is the largest value a byte holds, so width 255 passes and 256 is refused; -1 is refused
  // from below.
  const Case cases[] = {
      {"width 255", [](DatabaseDefinition& d) { d.fields[1].width = 255; }, true},
      {"width 256", [](DatabaseDefinition& d) { d.fields[1].width = 256; }, false},
      {"first field 2^30", [](DatabaseDefinition& d) { d.detail[1].firstField = 1 << 30; }, false},
      {"field count -1", [](DatabaseDefinition& d) { d.fieldCount = -1; }, false},
      {"file number 300", [](DatabaseDefinition& d) { d.fields[90].fileNumber = 300; }, false},
  };
  for (const Case& c : cases) {
    CommonBlock block = TestCommonBlock();
    c.change(block.definition);
    CommonBlock back;
    EXPECT_EQ(DeserializeCommonBlock(SerializeCommonBlock(block), back), c.accepted) << c.what;
  }
}

}  // namespace
}  // namespace vko
