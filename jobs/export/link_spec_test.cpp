/*
 * Checks how link files are read, refused and written back against the SALES definition, and how
 * headings are split. Each link test makes its own Sales, passes the text of a file to Read and
 * inspects the spec or the problem that comes back. In SALES fields 1 to 4 are master fields and 5
 * and 6 belong to detail file 1; the column codes in the texts depend on that.
 */
#include "jobs/export/link_spec.h"

#include <gtest/gtest.h>

#include "jobs/export/export_format.h"
#include "jobs/export/export_test_support.h"
#include "platform/run_time_error.h"

namespace vko::exporting {
namespace {

using testing::MakeSales;

struct Sales {
  MemoryDos dos{"AB", 'A'};
  testing::SalesDatabase common = MakeSales(dos);
  // Each call replaces the same file; earlier results stay usable, since a LinkSpec holds its own
  // strings.
  Result<LinkSpec> Read(const std::string& text) {
    dos.SetFile("B:T.LNK", text);
    return ReadLinkSpec(dos, "B:T.LNK", common.definition);
  }
};

TEST(LinkSpec, ReadsItemsInTheirOrder) {
  Sales s;
  // Quoted, bare and empty items appear together. QTY in the lookup is field 6, and the 2 after
  // the colon is the value column.
  const Result<LinkSpec> r = s.Read(
      "\"SALES\",7,1,1,4\r\n1,\"Key\",\"\"\r\n-1,Today,\r\n-6,,\r\n0,Rate,\"L:QTY(RATES:2)\"\r\n");
  ASSERT_TRUE(r.ok()) << r.problem();
  const LinkSpec& l = r.value();
  EXPECT_EQ(l.databaseName, "SALES");
  EXPECT_EQ(l.format, 7);
  EXPECT_TRUE(l.trim);
  EXPECT_EQ(l.detailFile, 1);
  ASSERT_EQ(l.columns.size(), 4u);
  EXPECT_EQ(l.columns[1].code, kDateColumn);
  EXPECT_EQ(l.columns[3].lookupField, 6);
  EXPECT_EQ(l.columns[3].lookupTable, "RATES");
  EXPECT_EQ(l.columns[3].lookupValueColumn, 2);
  EXPECT_TRUE(l.masterColumnsPresent);
  EXPECT_EQ(LookupTableFiles(l, "B:"), std::vector<std::string>{"B:RATES.TBL"});
  EXPECT_TRUE(LinkBelongsTo(l, "SALES"));
  EXPECT_FALSE(LinkBelongsTo(l, "OTHER"));
}

TEST(LinkSpec, DetailColumnsAloneAreNoMasterColumns) {
  Sales s;
  const Result<LinkSpec> r = s.Read("SALES,1,0,1,2\r\n5,,\r\n6,,\r\n");
  ASSERT_TRUE(r.ok()) << r.problem();
  EXPECT_FALSE(r.value().masterColumnsPresent);
}

TEST(LinkSpec, TableLinksGetTheFillerAndSylkLinksAreCut) {
  Sales s;
  const Result<LinkSpec> table = s.Read("SALES,8,0,0,3\r\n1,,\r\n2,,\r\n3,,\r\n");
  ASSERT_TRUE(table.ok()) << table.problem();
  // Three stored columns become four, the filler standing second, between the key and the values.
  ASSERT_EQ(table.value().columns.size(), 4u);
  EXPECT_EQ(table.value().columns[1].code, -kTableFillerWidth - 1);
  EXPECT_EQ(ColumnWidth(table.value().columns[1], s.common.definition), kTableFillerWidth);

  std::string sylk = "SALES,4,0,0,70\r\n";
  // A link may name the same field repeatedly, so field 1 alone supplies all 70 columns.
  for (int c = 1; c <= 70; ++c) sylk += "1,,\r\n";
  const Result<LinkSpec> cut = s.Read(sylk);
  ASSERT_TRUE(cut.ok()) << cut.problem();
  EXPECT_EQ(cut.value().columns.size(), static_cast<size_t>(kMaxSylkColumns));
}

TEST(LinkSpec, EncodedLinksReadBack) {
  Sales s;
  // The first text shows that the filler does not pile up: two columns become three on reading,
  // are written as two and read as three again. The second has a caption with a comma, which stays
  // one item only within quotes.
  for (const char* text : {"SALES,8,1,0,2\r\n1,,\r\n3,,\r\n",
                           "SALES,7,0,1,3\r\n-1,\"a, b\",\r\n0,,\"L:QTY(RATES)\"\r\n-4,,\r\n"}) {
    const Result<LinkSpec> first = s.Read(text);
    ASSERT_TRUE(first.ok()) << first.problem();
    const Result<LinkSpec> again = s.Read(EncodeLinkSpec(first.value()));
    ASSERT_TRUE(again.ok()) << again.problem();
    EXPECT_EQ(EncodeLinkSpec(again.value()), EncodeLinkSpec(first.value()));
    ASSERT_EQ(again.value().columns.size(), first.value().columns.size());
    for (size_t c = 0; c < first.value().columns.size(); ++c) {
      EXPECT_EQ(again.value().columns[c].code, first.value().columns[c].code);
      EXPECT_EQ(again.value().columns[c].caption, first.value().columns[c].caption);
      EXPECT_EQ(again.value().columns[c].lookupTable, first.value().columns[c].lookupTable);
    }
  }
}

TEST(LinkSpec, RefusesDamagedSpecificationsNamingFileAndProblem) {
  Sales s;
  struct Case {
    const char* text;
    const char* says;
  };
  // The table below keeps a pointer into this string, so it must outlive the table and stay
  // unchanged.
  std::string huge = "SALES,1,0,0,30000\r\n";
  // Item numbers count five head items and three per column, so the code of column 2 is item 5 + 3
  // + 1 = 9. A count of 30000 passes as a number and fails as a count, while 99999 already fails
  // as a number. Code -200 means 199 blanks, above the 99 allowed.
  const Case cases[] = {
      {"", "item 1"},
      {"SALES,1,0", "item 4 (the detail file)"},
      {"SALES,1,0,0,2\r\n1,,\r\n", "item 9 (the code of column 2)"},
      {"SALES,x,0,0,1\r\n1,,\r\n", "\"x\", not a whole number"},
      {"SALES,0,0,0,1\r\n1,,\r\n", "format 0"},
      {"SALES,12,0,0,1\r\n1,,\r\n", "format 12"},
      {"SALES,1,0,2,1\r\n1,,\r\n", "detail file 2"},
      {"SALES,1,0,-1,1\r\n1,,\r\n", "detail file -1"},
      {"SALES,1,0,0,0\r\n", "column count of 0"},
      {huge.c_str(), "column count of 30000"},
      {"SALES,1,0,0,99999\r\n", "not a whole number"},
      {"SALES,1,0,0,1\r\n7,,\r\n", "field 7"},
      {"SALES,1,0,0,1\r\n5,,\r\n", "detail file 1, which the link does not read"},
      {"SALES,1,0,0,1\r\n0,,\"L:NOPE(RATES)\"\r\n", "not a field"},
      {"SALES,1,0,0,1\r\n0,,\"L:ITEM(RATES)\"\r\n", "another detail file"},
      {"SALES,1,0,0,1\r\n0,,\"L:1(RATES\"\r\n", "not of the form"},
      {"SALES,8,0,0,7\r\n1,,\r\n1,,\r\n1,,\r\n1,,\r\n1,,\r\n1,,\r\n1,,\r\n", "at most five"},
      {"SALES,8,0,0,2\r\n1,,\r\n-200,,\r\n", "at most 99"},
  };
  for (const Case& c : cases) {
    const Result<LinkSpec> r = s.Read(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_TRUE(r.problem().starts_with("B:T.LNK: ")) << r.problem();
    EXPECT_NE(r.problem().find(c.says), std::string::npos) << c.text << " -> " << r.problem();
  }
}

TEST(SplitHeading, CutsAtABlankOrInTheMiddle) {
  struct Case {
    const char* text;
    int width;
    const char* line1;
    const char* line2;
  };
  // The unbroken 13 letters divide into 6 and 7. Text that does not fit the two lines is lost: at
  // width 4, "VERY LONG SECOND PART" keeps only its first two words.
  const Case cases[] = {
      {"CUSTOMER NAME", 9, "CUSTOMER", "NAME"},
      {"ACCOUNTNUMBER", 9, "ACCOUN", "TNUMBER"},
      {"AMOUNT", 9, "AMOUNT", ""},
      {"VERY LONG SECOND PART", 4, "VERY", "LONG"},
      {"ABCDEFGHIJ KL", 3, "ABC", "DEF"},
  };
  for (const Case& c : cases) {
    const Heading h = SplitHeading(c.text, c.width);
    EXPECT_EQ(h.line1, c.line1) << c.text;
    EXPECT_EQ(h.line2, c.line2) << c.text;
  }
}

}  // namespace
}  // namespace vko::exporting
