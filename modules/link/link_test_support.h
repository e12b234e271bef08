// Test support for the link dialogue: the export's database SALES in a
// module's common block.
#pragma once

#include "frame/common_block.h"
#include "jobs/export/export_test_support.h"
#include "tests/support/module_run.h"

namespace vko::link::testing {

using exporting::testing::Dates;
using exporting::testing::Link;

inline CommonBlock MakeSales(Dos& dos, bool records = true) {
  const exporting::testing::SalesDatabase sales = exporting::testing::MakeSales(dos, records);
  CommonBlock common;
  common.dataDrive = sales.dataDrive;
  common.databaseName = sales.databaseName;
  common.todayDate = sales.todayDate;
  common.dateFormat = sales.dateFormat;
  common.definition = sales.definition;
  return common;
}

}  // namespace vko::link::testing
