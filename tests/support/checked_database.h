// The values of a database a test has changed, read after the integrity
// check has found it clean.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/definition.h"
#include "engine/repair/check_database.h"
#include "platform/dos.h"
#include "values/database_ref.h"

namespace vko::testing {

// The database `name` on drive B: of `dos`, its definition read: every
// problem the check finds fails the test, as does a definition that cannot
// be read.
inline DatabaseValues CheckedDatabase(Dos& dos, const std::string& name) {
  const CheckReport report = CheckDatabase(dos, "B:", name);
  for (const std::string& problem : report.problems) ADD_FAILURE() << problem;
  DatabaseValues values;
  values.dataDrive = "B:";
  values.databaseName = name;
  EXPECT_EQ(ReadDefinition(dos, values), DefinitionStatus::Ok);
  return values;
}

}  // namespace vko::testing
