// The current database as the engine sees it: the drive and base name its
// files share, its definition in memory, and today's date for the changed-date
// stamps. A DatabaseRef refers to storage the caller keeps (a module's common
// block, or a DatabaseValues of a tool or a test), so that the counters and
// the modified flag the engine keeps up to date are what the caller sees and
// hands on.
//
// File names: base + "." + extension, the base being drive + name
// ("B:CUSTOMER"): "DEF" definition, "DA0" master file, "DA1".."DA8" detail
// files, "INX" key index.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "values/database_definition.h"

namespace vko {

inline constexpr std::string_view kDefinitionExtension = "DEF";
inline constexpr std::string_view kMasterExtension = "DA0";
inline constexpr std::string_view kIndexExtension = "INX";
// The work file an index rebuild builds the new index in (".$$$" is the
// restructure's, whose records may live only there after a stop).
inline constexpr std::string_view kIndexWorkExtension = "IN$";

// "DA1".."DA8" for detail file k.
inline std::string DetailExtension(int k) { return "DA" + std::to_string(k); }

// base + "." + extension, e.g. "B:CUSTOMER.DA0".
inline std::string DatabaseFile(std::string_view base, std::string_view extension) {
  std::string name(base);
  name += '.';
  name += extension;
  return name;
}

// A database held by value, for callers without a common block.
struct DatabaseValues {
  std::string dataDrive = "B:";  // letter + ':'
  std::string databaseName;      // up to 8 characters
  DatabaseDefinition definition;
  std::string todayDate = std::string(3, '\0');  // 3-byte stored date
};

struct DatabaseRef {
  const std::string& dataDrive;
  const std::string& databaseName;
  DatabaseDefinition& definition;
  const std::string& todayDate;

  // Any holder with these four members (the common block, DatabaseValues).
  template <typename Holder>
  requires(!std::is_same_v<std::remove_cv_t<Holder>, DatabaseRef>) && requires(Holder& h) {
    h.dataDrive;
    h.databaseName;
    h.definition;
    h.todayDate;
  }
  DatabaseRef(Holder& holder)  // NOLINT(google-explicit-constructor): a view of the holder
      : dataDrive(holder.dataDrive),
        databaseName(holder.databaseName),
        definition(holder.definition),
        todayDate(holder.todayDate) {}

  DatabaseRef(const std::string& drive, const std::string& name, DatabaseDefinition& def,
              const std::string& today)
      : dataDrive(drive), databaseName(name), definition(def), todayDate(today) {}

  // dataDrive + databaseName, the name the advisory lock is taken on.
  std::string Base() const { return dataDrive + databaseName; }
  std::string File(std::string_view extension) const { return DatabaseFile(Base(), extension); }
};

}  // namespace vko
