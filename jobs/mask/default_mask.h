// A sensible default mask for a database, for users without a mask design
// program: the master fields one per row from the top of page 0 (going on
// on page 1 when they do not fit), each after its name; then one window per
// detail file under a title row that names its fields, one record a row
// (the template is one row), with the count of its records at the right of
// the title when there is room. A block of a window never runs across the
// two pages, and one that would have fewer than two rows left on page 0
// goes to page 1. Editing of master and detail records is allowed; field 1 and
// each detail file's first field are protected (the browse module protects
// them in every mask as well).
#pragma once

#include <string>
#include <vector>

#include "jobs/mask/mask.h"
#include "platform/result.h"
#include "values/database_definition.h"

namespace vko::mask {

inline constexpr int kDefaultWindowRows = 4;

struct DefaultMask {
  Mask mask;
  // Fields left out because they are wider than the screen allows.
  std::vector<int> leftOut;
};

// The mask of `databaseName` for a screen of `columns` x `rows`, with
// `password` (typed form, up to 8 characters; empty for none). Fails when a
// password character cannot be typed at the password question or when the
// fields do not fit on the two pages.
Result<DefaultMask> MakeDefaultMask(const DatabaseDefinition& def, const std::string& databaseName,
                                    int columns, int rows, const std::string& password);

}  // namespace vko::mask
