/*
 * Creates the files of an empty database and takes them away again if one of them cannot be made.
 * Callers are expected to ask ExistingDatabaseFile first: CreateDatabase does not look for
 * existing files itself, and its cleanup deletes by name.
 */
#include "tools/vkotool/create_database.h"

#include <ctime>
#include <vector>

#include "engine/create_index.h"
#include "engine/definition.h"
#include "frame/common_block.h"
#include "platform/run_time_error.h"

namespace vko {
namespace {

// Covers all nine data files, DA0 to DA8, whatever the definition declares, so files from a
// database with more detail files are noticed too.
std::vector<std::string> Extensions() {
  std::vector<std::string> ext = {"DEF", "INX"};
  for (int k = 0; k <= 8; ++k) ext.push_back("DA" + std::to_string(k));
  return ext;
}

}  // namespace

std::string ExistingDatabaseFile(Dos& dos, std::string_view drive, std::string_view base) {
  for (const std::string& ext : Extensions()) {
    const std::string name = std::string(base) + "." + ext;
    if (dos.Exists(std::string(drive) + name)) return name;
  }
  return {};
}

void CreateDatabase(Dos& dos, std::string_view drive, const Description& description) {
  CommonBlock common;
  common.dataDrive = std::string(drive);
  common.databaseName = description.databaseName;
  common.definition = description.definition;
  const DatabaseDefinition& def = common.definition;
  std::vector<std::string> written;
  try {
    // The definition comes last, so that a failure leaves no database that
    // could be chosen.
    const auto empty = [&](const std::string& ext, int length) {
      const std::string name = DatabaseFileName(common, ext);
      // Recorded before the file is opened, so that one left half made by a failing call is also
      // removed.
      written.push_back(name);
      dos.OpenRecords(name, length)->Flush();
    };
    empty("DA0", def.masterRecordLength);
    for (int k = 1; k <= def.detailFileCount; ++k) {
      empty("DA" + std::to_string(k), def.detail[k].detailRecordLength);
    }
    written.push_back(DatabaseFileName(common, "INX"));
    // The index is keyed on field 1, whose width sets the key length.
    CreateIndex(dos, written.back(), def.fields[1].width);
    written.push_back(DatabaseFileName(common, "DEF"));
    WriteDefinition(dos, common);
  } catch (const RunTimeError&) {
    for (const std::string& name : written) {
      try {
        if (dos.Exists(name)) dos.Delete(name);
      } catch (const RunTimeError&) {
        // the first error is the one to report
      }
    }
    throw;
  }
}

// Three raw bytes: years since 1900, month from 1, day. 5 March 2024 gives 124, 3, 5; tm_mon
// counts from 0, hence the + 1.
std::string TodayStoredDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::string{static_cast<char>(local.tm_year), static_cast<char>(local.tm_mon + 1),
                     static_cast<char>(local.tm_mday)};
}

}  // namespace vko
