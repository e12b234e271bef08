/*
 * Runs a list of expressions through ParseLookupExpression against the sales sample database and
 * compares each result with the expected fault, or with field, table and column where the
 * expression is correct.
 */
#include "jobs/export/lookup_expression.h"

#include <gtest/gtest.h>

#include "jobs/export/export_test_support.h"

namespace vko::exporting {
namespace {

TEST(LookupExpression, ParsesSourceTableAndColumnOrNamesTheFault) {
  MemoryDos dos{"AB", 'A'};
  const testing::SalesDatabase common = testing::MakeSales(dos);
  struct Case {
    const char* text;
    int detailFile;
    int field;
    const char* table;
    int column;
    int fault;
  };
  // QTY is field 6 and belongs to detail file 1, so the same text passes for detail file 1 and for
  // kAnyDetailFile but is a fault for 0. 7 fails because it is above the field count, 0 because
  // fields are numbered from 1.
  const Case cases[] = {
      {"3(RATES)", 0, 3, "RATES", 1, 0},
      {"AMOUNT(rates:5)  ", 0, 3, "RATES", 5, 0},
      {"CUSTOMER NAME(T1)", 0, 2, "T1", 1, 0},
      {"QTY(T)", 1, 6, "T", 1, 0},
      {"QTY(T)", kAnyDetailFile, 6, "T", 1, 0},
      {"", 0, 0, "", 1, kExpressionForm},
      {"3RATES", 0, 0, "", 1, kExpressionForm},
      {"3(RATES) x", 0, 0, "", 1, kExpressionForm},
      {"3()", 0, 0, "", 1, kExpressionForm},
      {"3(:2)", 0, 0, "", 1, kExpressionForm},
      {"3(RATES:)", 0, 0, "", 1, kExpressionForm},
      {"3(RATES:6)", 0, 0, "", 1, kExpressionForm},
      {"3(1RATES)", 0, 0, "", 1, kExpressionForm},
      {"3(RATESTOOLONG)", 0, 0, "", 1, kExpressionForm},
      {"3(RA-ES)", 0, 0, "", 1, kExpressionForm},
      {"(RATES)", 0, 0, "", 1, kExpressionSource},
      {"AMOUNT.(RATES)", 0, 0, "", 1, kExpressionSource},
      {"3X(RATES)", 0, 0, "", 1, kExpressionSource},
      {"amount(RATES)", 0, 0, "", 1, kExpressionSource},
      {"7(RATES)", 0, 0, "", 1, kExpressionSource},
      {"0(RATES)", 0, 0, "", 1, kExpressionSource},
      {"QTY(RATES)", 0, 0, "", 1, kExpressionOtherFile},
  };
  for (const Case& c : cases) {
    const LookupExpression e = ParseLookupExpression(c.text, common.definition, c.detailFile);
    EXPECT_EQ(e.fault, c.fault) << c.text;
    // A faulty expression carries only default values, so there is nothing more to compare.
    if (c.fault != 0) continue;
    EXPECT_EQ(e.field, c.field) << c.text;
    EXPECT_EQ(e.table, c.table) << c.text;
    EXPECT_EQ(e.valueColumn, c.column) << c.text;
  }
}

}  // namespace
}  // namespace vko::exporting
