// The names of the tables and columns of a database in SQL.
#include <gtest/gtest.h>

#include "jobs/sql/names.h"

namespace vko::sql {
namespace {

TEST(SqlNames, FieldNamesBecomeIdentifiers) {
  struct Case {
    const char* field;
    const char* name;
  };
  for (const Case& c : {
           Case{"CUSTNO..........", "custno"},
           Case{"ORDER.DATE......", "order_date"},  // an inner dot is no padding
           Case{"Tel. (home).....", "tel_home"}, Case{"2ND ADDRESS.....", "f_2nd_address"},
           Case{"................", "f_"},
           Case{"K\x94LN...........", "k_ln"},  // a PC letter outside ASCII
       }) {
    EXPECT_EQ(SqlName(c.field), c.name) << c.field;
  }
  EXPECT_EQ(SqlIdentifier("order"), "\"order\"");
  EXPECT_EQ(SqlIdentifier("date"), "\"date\"");
  EXPECT_EQ(SqlIdentifier("amount"), "\"amount\"");
  // Clashes with our own columns and between fields get the first free suffix.
  EXPECT_EQ(SqlColumnNames({"REC.....", "NAME....", "name", "MASTER..", "NAME_2.."},
                           {"rec", "master", "seq"}),
            (std::vector<std::string>{"rec_2", "name", "name_2", "master_2", "name_2_2"}));
}

}  // namespace
}  // namespace vko::sql
