// Fuzz target: the arguments of the SQLite extension's virtual tables. The
// input, cut at each comma as SQLite cuts a module's arguments, is parsed;
// what parses must name a database, a detail file 0 to 8 and a set, and
// written out again as arguments (the names quoted) must parse the same.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "jobs/sql/table_args.h"

using namespace vko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::InputView(data, size);
  std::vector<std::string_view> args;
  for (size_t at = 0;;) {
    const size_t comma = input.find(',', at);
    args.push_back(
        input.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  const Result<sql::TableArgs> parsed = sql::ParseTableArgs(args);
  if (!parsed) {
    fuzz::Require(!parsed.problem().empty());
    return 0;
  }
  const sql::TableArgs& a = parsed.value();
  fuzz::Require(!a.database.empty() && a.detail >= 0 && a.detail <= 8 && !a.charset.empty());
  const std::string database = sql::SqlString(a.database);
  const std::string detail = "detail=" + std::to_string(a.detail);
  const std::string charset = "charset=" + sql::SqlString(a.charset);
  std::vector<std::string_view> again = {database, charset};
  if (a.detail > 0) again.push_back(detail);
  const Result<sql::TableArgs> reparsed = sql::ParseTableArgs(again);
  fuzz::Require(reparsed.ok() && reparsed.value().database == a.database &&
                reparsed.value().detail == a.detail && reparsed.value().charset == a.charset);
  return 0;
}
