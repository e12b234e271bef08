/*
 * Tests the specification code against a small sample database. One test writes, reads and checks
 * a full specification, one checks a specification that never went through the decoder, one reads
 * an unusual layout, and a table of bad inputs covers refusals from both the decoder and the
 * check.
 */
#include "jobs/import/copy_spec.h"

#include <gtest/gtest.h>

#include "jobs/import/copy_test_support.h"
#include "platform/memory_dos.h"
#include "tests/support/database_builder.h"

namespace vko::importing {
namespace {

using testing::ReaderOf;

class CopySpecFile : public ::testing::Test {
 protected:
  // Must stay ahead of shop, which is built from it: members are initialised in declaration order.
  MemoryDos dos{"AB", 'A'};
  DatabaseValues shop =
      testing::MakeShop(dos);  // KEY AMOUNT | 1: NOTE | 2: TEXT | 3: QTY | 4: WHEN
};

TEST_F(CopySpecFile, WrittenItemsReadBackWithTheirRoles) {
  CopySpec spec = testing::SpecOf(0, "1:=:4 0:=:2 3:+:3 2:?:8", 1);
  spec.dateFormat = 8;  // read as 3
  const std::string bytes = EncodeCopySpec(spec);
  Result<CopySpec> read = DecodeCopySpec(*ReaderOf(bytes));
  ASSERT_TRUE(read) << read.problem();
  // Compared before CheckCopySpec runs, because the check reduces date format 8 to 3 and the bytes
  // would then differ.
  EXPECT_EQ(EncodeCopySpec(read.value()), bytes);
  CopySpec& s = read.value();
  ASSERT_TRUE(CheckCopySpec(s, shop.definition));
  EXPECT_EQ(s.dateFormat, 3);
  // 4 + 2 + 3 + 8 = 17; the ignored second column is included.
  EXPECT_EQ(s.RecordLength(), 17);
  EXPECT_EQ(s.keyColumn, 0);
  // Roles are indexes from 0: the fourth column, "2:?:8", identifies, and the third, on field 3,
  // holds the detail key.
  EXPECT_EQ(s.identifyingColumn, 3);
  EXPECT_EQ(s.detailKeyColumn, 2);
  EXPECT_TRUE(s.masterColumnsPresent);
}

TEST_F(CopySpecFile, AFixedWidthSpecificationMadeInCodeNeedsEveryWidth) {
  // The decoder would refuse a width of 0 itself, so only a specification built in code reaches
  // this test in CheckCopySpec.
  CopySpec spec = testing::SpecOf(0, "1:=:4 3:=:0");
  EXPECT_NE(CheckCopySpec(spec, shop.definition).problem().find("width of column 2"),
            std::string::npos);
}

TEST_F(CopySpecFile, AnyLayoutOfTheItemsReads) {
  // Format 1 has no width items, so after the count of 2 come just two pairs: 1 with "=" and 2
  // with "+".
  Result<CopySpec> read = DecodeCopySpec(*ReaderOf("SHOP\n1\n0\n1\n2\n1\n2\n5\n2\n1\n=\n2\n+\n"));
  ASSERT_TRUE(read) << read.problem();
  EXPECT_EQ(read.value().columns.size(), 2u);
  EXPECT_EQ(read.value().columns[1].op, '+');
}

// Every refusal names the item it is about.
TEST_F(CopySpecFile, BadItemsAreRefusedNamingTheItem) {
  const struct {
    const char* bytes;
    const char* named;
  } cases[] = {
      {"", "item 1"},
      {"SH\"OP\",1,0,1,2,1,2,0,1,1,=", "item 1"},
      {"SHOP,1,0,1,2", "item 6"},
      {"SHOP,X,0,1,2,1,2,0,1,1,=", "item 2"},
      {"SHOP,6,0,1,2,1,2,0,1,1,=", "item 2"},
      {"SHOP,1,5,1,2,1,2,0,1,1,=", "item 3"},  // the database has four
      {"SHOP,1,9,1,2,1,2,0,1,1,=", "item 3"},
      {"SHOP,1,0,0,2,1,2,0,1,1,=", "item 4"},
      {"SHOP,1,0,1,5,1,2,0,1,1,=", "item 5"},
      {"SHOP,1,0,1,2,9,2,0,1,1,=", "item 6"},
      {"SHOP,1,0,1,2,1,-1,0,1,1,=", "item 7"},
      {"SHOP,1,0,1,2,1,2,11,1,1,=", "item 8"},
      {"SHOP,1,0,1,2,1,2,0,0", "item 9"},
      {"SHOP,1,0,1,2,1,2,0,91", "item 9"},
      {"SHOP,1,0,1,2,1,2,0,2,1,=", "column 2"},
      {"SHOP,1,0,1,2,1,2,0,1,1,%", "column 1"},
      {"SHOP,1,0,1,2,1,2,0,1,7,=", "column 1"},      // no such field
      {"SHOP,1,0,1,2,1,2,0,2,1,=,3,=", "column 2"},  // a field of detail file 1, none named
      {"SHOP,1,1,1,2,1,2,0,2,1,=,4,=", "column 2"},  // a field of detail file 2
      {"SHOP,1,1,1,2,1,2,0,2,1,=,3,?", "column 2"},  // "?" on a detail field
      {"SHOP,0,0,1,2,1,2,0,1,1,=", "width of column 1"},
      {"SHOP,0,0,1,2,1,2,0,1,1,=,0", "width of column 1"},
      {"SHOP,1,0,1,2,1,2,0,1,2,=", "key field"},
  };
  // A row may fail at either stage: format X is stopped by the decoder, while format 6 decodes and
  // is refused by CheckCopySpec, whose problem then replaces the first.
  for (const auto& c : cases) {
    Result<CopySpec> read = DecodeCopySpec(*ReaderOf(c.bytes));
    std::string problem = read.problem();
    if (read) {
      const Status s = CheckCopySpec(read.value(), shop.definition);
      problem = s.problem();
    }
    EXPECT_NE(problem.find(c.named), std::string::npos) << c.bytes << ": " << problem;
  }
}

}  // namespace
}  // namespace vko::importing
