/*
 * Tests the parts of field selection that need no prompter: reading an entry as a number, the
 * filter, and the search by prefix. All three tests share one small definition with master and
 * detail fields.
 */
#include "frame/field_select.h"

#include <gtest/gtest.h>

namespace vko {
namespace {

DatabaseDefinition Fields() {
  // Master fields 1-3, detail file 1 fields 4-5, detail file 3 field 6.
  DatabaseDefinition d;
  const struct {
    int file;
    const char* name;
  } fields[] = {{0, "NAME............"}, {0, "NUMBER.........."}, {0, "CITY............"},
                {1, "AMOUNT.........."}, {1, "NOTE............"}, {3, "NAMEDAY........."}};
  int i = 0;
  // The counter is raised before use, so slot 0 stays empty and the last number is also the field
  // count.
  for (const auto& f : fields) {
    ++i;
    d.fields[static_cast<size_t>(i)].fileNumber = f.file;
    d.fields[static_cast<size_t>(i)].name = f.name;
  }
  d.fieldCount = i;
  d.detailFileCount = 3;
  return d;
}

TEST(FieldSelect, EntriesThatAreFieldNumbers) {
  const DatabaseDefinition d = Fields();
  struct Case {
    const char* entry;
    int result;
  };
  // "99" is out of range here; it means every field only as a filter, not as an entry.
  const Case cases[] = {
      {"1", 1},   {"6", 6},   {" 4", 4},
      {"04", 4},  {"0", 0},   {"", 0},  // value 0: read as a name
      {"7", -1},  {"-2", -1}, {"1.5", -1},
      {"99", -1}, {"N", 0},   {"1A", 0},  // a byte above "9": a name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(FieldNumberOfEntry(c.entry, d), c.result);
  }
}

// No field belongs to file 5, yet master field 1 passes under that filter while field 6 of file 3
// does not.
TEST(FieldSelect, FilterAcceptsMasterFieldsAndOneDetailFile) {
  const DatabaseDefinition d = Fields();
  EXPECT_TRUE(PassesFieldFilter(d.fields[6], kEveryField));
  EXPECT_TRUE(PassesFieldFilter(d.fields[1], 5));
  EXPECT_TRUE(PassesFieldFilter(d.fields[6], 3));
  EXPECT_FALSE(PassesFieldFilter(d.fields[6], 5));
  EXPECT_FALSE(PassesFieldFilter(d.fields[4], 3));
}

TEST(FieldSelect, NamePrefixesMatchByteExactUnderTheFilter) {
  const DatabaseDefinition d = Fields();
  EXPECT_EQ(FieldsNamedLike("NAME", d, kEveryField), (std::vector<int>{1, 6}));
  EXPECT_EQ(FieldsNamedLike("NAME", d, 1), (std::vector<int>{1}));
  // NOTE of file 1 joins the two master fields, and NAMEDAY is left out because it belongs to file
  // 3.
  EXPECT_EQ(FieldsNamedLike("N", d, 1), (std::vector<int>{1, 2, 5}));
  EXPECT_EQ(FieldsNamedLike("name", d, kEveryField), std::vector<int>{});
  EXPECT_EQ(FieldsNamedLike("name", d, kEveryField, true), (std::vector<int>{1, 6}));
  EXPECT_EQ(FieldsNamedLike("cIt", d, kEveryField, true), (std::vector<int>{3}));
  // The prefix has 17 characters, one more than the stored name, so the length test rejects it.
  EXPECT_EQ(FieldsNamedLike("NAME............X", d, kEveryField), std::vector<int>{});
  // The empty prefix matches every name, leaving the filter to decide: three master fields and
  // field 6.
  EXPECT_EQ(FieldsNamedLike("", d, 3).size(), 4u);
}

}  // namespace
}  // namespace vko
