/*
 * Checks the generated demo data without writing a database. The data must repeat for a given
 * seed, and each text must fit the field it is meant for, with widths taken from the parsed
 * kDemoDescription and not written down a second time. The last test holds the sample description
 * file against the built-in one, so that the two cannot drift apart unnoticed.
 */
#include "tools/vkotool/demo_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tools/vkotool/description.h"

namespace vko {
namespace {

TEST(DemoData, SameSeedSameData) {
  const auto a = MakeDemoCustomers(50, 7);
  const auto b = MakeDemoCustomers(50, 7);
  ASSERT_EQ(a.size(), 50u);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].custno, b[i].custno);
    EXPECT_EQ(a[i].name, b[i].name);
    EXPECT_EQ(a[i].balance, b[i].balance);
    EXPECT_EQ(a[i].orders.size(), b[i].orders.size());
  }
}

TEST(DemoData, EveryValueFitsItsField) {
  // The last argument is a stored date of three bytes; a fixed one keeps the test independent of
  // the day it runs.
  const DescriptionResult parsed = ParseDescription(kDemoDescription, "demo", std::string(3, '\1'));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const auto& f = parsed.description.definition.fields;
  const auto customers = MakeDemoCustomers(kDemoCustomers, kDemoSeed);
  std::set<std::string> keys;
  bool national = false, keysOutOfOrder = false;
  int orders = 0, notes = 0;
  for (size_t i = 0; i < customers.size(); ++i) {
    const DemoCustomer& c = customers[i];
    EXPECT_TRUE(keys.insert(c.custno).second) << "key used twice: " << c.custno;
    if (i > 0 && c.custno < customers[i - 1].custno) keysOutOfOrder = true;
    // Each text is paired with its field number, counted from 1 as in the description.
    const std::pair<const std::string*, int> texts[] = {
        {&c.custno, 1}, {&c.name, 2},    {&c.street, 3}, {&c.zip, 4},
        {&c.city, 5},   {&c.country, 6}, {&c.phone, 7}};
    for (const auto& [text, field] : texts) {
      EXPECT_LE(static_cast<int>(text->size()), f[field].width) << *text;
      EXPECT_FALSE(text->empty());
      // Bytes from 0x80 up lie outside ASCII, so one of them shows that a national letter came
      // through the conversion.
      for (char ch : *text) national = national || static_cast<unsigned char>(ch) >= 0x80;
    }
    // The largest number that fits the 7 places of CREDIT.
    EXPECT_LE(c.credit, 9999999);
    // Exact comparison is meant: a value made by dividing whole cents by 100 comes back unchanged
    // from this rounding, one with further decimals does not.
    EXPECT_EQ(std::round(c.balance * 100) / 100, c.balance);
    for (const DemoOrder& o : c.orders) {
      // Field 15 is ITEM, since the 13 customer fields and ORDERDATE come before it; NOTE is 19 by
      // the same count.
      EXPECT_LE(static_cast<int>(o.item.size()), f[15].width) << o.item;
      EXPECT_GE(o.date, c.since);
      EXPECT_EQ(std::round(o.amount * 100) / 100, o.amount);
      ++orders;
    }
    for (size_t n = 0; n < c.notes.size(); ++n) {
      EXPECT_LE(static_cast<int>(c.notes[n].text.size()), f[19].width) << c.notes[n].text;
      if (n > 0) {
        EXPECT_LE(c.notes[n - 1].date, c.notes[n].date);
      }
      ++notes;
    }
  }
  EXPECT_TRUE(national) << "no national letters in the demo texts";
  EXPECT_TRUE(keysOutOfOrder) << "customers should be entered out of key order";
  EXPECT_GT(orders, kDemoCustomers);
  EXPECT_GT(notes, kDemoCustomers / 2);
}

TEST(DemoData, TheSampleDescriptionIsTheDemoStructure) {
  // Found from the path of this source file, so the samples directory must lie beside it when the
  // test runs.
  const std::filesystem::path sample =
      std::filesystem::path(__FILE__).parent_path() / "samples" / "customer.txt";
  std::ifstream in(sample);
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  const std::string today(3, '\1');
  const DescriptionResult a = ParseDescription(text.str(), "sample", today);
  const DescriptionResult b = ParseDescription(kDemoDescription, "demo", today);
  ASSERT_TRUE(a.ok && b.ok) << a.error << b.error;
  const DatabaseDefinition& x = a.description.definition;
  const DatabaseDefinition& y = b.description.definition;
  EXPECT_EQ(x.databaseTitle, y.databaseTitle);
  // Stops the test on a difference, because the loop below uses one count to index both
  // definitions.
  ASSERT_EQ(x.fieldCount, y.fieldCount);
  for (int i = 1; i <= x.fieldCount; ++i) {
    EXPECT_EQ(x.fields[i].name, y.fields[i].name);
    EXPECT_EQ(x.fields[i].type, y.fields[i].type);
    EXPECT_EQ(x.fields[i].width, y.fields[i].width);
    EXPECT_EQ(x.fields[i].fileNumber, y.fields[i].fileNumber);
  }
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(x.detail[k].chainOrder, y.detail[k].chainOrder);
}

}  // namespace
}  // namespace vko
