#include "frame/definition_listing.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "frame/frame_fixture.h"
#include "values/dates.h"

namespace vko {
namespace {

FieldDef Field(int file, int width, char type, const std::string& name) {
  FieldDef f;
  f.fileNumber = file;
  f.width = width;
  f.type = type;
  f.name = name;
  f.name.resize(16, '.');
  return f;
}

TEST(DefinitionListingTest, EntryShowsNumberFileNameTypeAndWidth) {
  struct Case {
    FieldDef field;
    int number;
    std::string expected;
  };
  const Case cases[] = {
      {Field(0, 8, 'C', "KEY"), 1, " 1  0   KEY.............   C    8"},
      {Field(3, 10, 'D', "BORN"), 12, "12  3   BORN............   D   10"},
      {Field(1, 9, '2', "PRICE"), 90, "90  1   PRICE...........   2    9"},
      {Field(8, 100, '0', "COUNT"), 7,
       " 7  8   COUNT...........   0   00"},  // the width's last two
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefinitionEntry(c.field, c.number, "CDN"), c.expected);
    EXPECT_EQ(c.expected.size(), 33u);
  }
  // The type letters of the message file stand for text and date.
  EXPECT_EQ(DefinitionEntry(Field(0, 10, 'D', "BORN"), 3, "TDZ").substr(27, 1), "D");
  EXPECT_EQ(DefinitionEntry(Field(0, 10, 'C', "NAME"), 3, "XY").substr(27, 1), "X");
  EXPECT_EQ(DefinitionEntry(Field(0, 10, 'D', "BORN"), 3, "XY").substr(27, 1), "Y");
}

CommonBlock WithFields(int count) {
  CommonBlock common = TestCommonBlock();
  common.databaseName = "DL";
  common.screenRows = 24;
  DatabaseDefinition& def = common.definition;
  def.databaseTitle = "Listing test";
  def.createdDate = def.changedDate = PackDate(126, 12, 22);
  def.fieldCount = count;
  for (int f = 1; f <= count; ++f) def.fields[f] = Field(0, 5, 'C', "F" + std::to_string(f));
  return common;
}

// One field: the left column, the separator and two new lines.
TEST(DefinitionListingTest, OneFieldEndsWithTwoNewLines) {
  FrameFixture fx("", FrameFixture::DefaultSpec(), WithFields(1), 24);
  fx.frame.LoadMessages();
  fx.kernel->PrinterOn();
  EXPECT_TRUE(ListDefinition(fx.frame, fx.common.definition, true));
  fx.kernel->PrinterOff();
  const std::string printed = fx.kernel->printer().all();
  EXPECT_NE(printed.find("\r\n 1  0   F1..............   C    5    :    \r\n\r\n"),
            std::string::npos)
      << printed;
  EXPECT_EQ(printed.substr(printed.size() - 4), "\r\n\r\n");
}

// On the screen 30 fields fill one page: a page break comes after the row
// that takes the count above screenRows, the header shows again, and Esc at
// a break ends the listing at once. Printed, there is no break.
TEST(DefinitionListingTest, ScreenPagesBreakAndEscEnds) {
  {
    FrameFixture fx("{Space}", FrameFixture::DefaultSpec(), WithFields(40), 24);
    fx.frame.LoadMessages();
    EXPECT_TRUE(ListDefinition(fx.frame, fx.common.definition, false));
    const std::string screen = fx.Screen();
    EXPECT_EQ(screen.find("Database: DL"), 0u) << screen;
    EXPECT_NE(screen.find("31  0   F31"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("29  0   F29"), std::string::npos) << screen;
  }
  {
    FrameFixture fx("{Esc}", FrameFixture::DefaultSpec(), WithFields(40), 24);
    fx.frame.LoadMessages();
    EXPECT_FALSE(ListDefinition(fx.frame, fx.common.definition, false));
    const std::string screen = fx.Screen();
    EXPECT_NE(screen.find("29  0   F29"), std::string::npos) << screen;
    EXPECT_NE(screen.find("30  0   F30"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("F31"), std::string::npos) << screen;
  }
  {
    // Exactly 30 fields: the last row takes the count above, but no break follows.
    FrameFixture fx("", FrameFixture::DefaultSpec(), WithFields(30), 24);
    fx.frame.LoadMessages();
    EXPECT_TRUE(ListDefinition(fx.frame, fx.common.definition, false));
  }
  {
    FrameFixture fx("", FrameFixture::DefaultSpec(), WithFields(90), 24);
    fx.frame.LoadMessages();
    fx.kernel->PrinterOn();
    EXPECT_TRUE(ListDefinition(fx.frame, fx.common.definition, true));
    const std::string printed = fx.kernel->printer().all();
    EXPECT_EQ(printed.find("Database: DL"), printed.rfind("Database: DL"));
    EXPECT_NE(printed.find("89  0   F89.............   C    5    :    90  0   F90"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace vko
