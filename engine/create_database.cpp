/*
 * Creates the files of a new, empty database and tells whether a name is already taken by one.
 * CreateDatabase notes each file name before touching the file, so that a run-time error at any
 * step can be undone by deleting the noted files. Because that would also delete older files of
 * the same names, ExistingDatabaseFile has to be asked first.
 */
#include "engine/create_database.h"

#include <ctime>
#include <vector>

#include "engine/create_index.h"
#include "engine/definition.h"
#include "platform/run_time_error.h"

namespace vko {
namespace {

std::vector<std::string> Extensions() {
  std::vector<std::string> ext = {std::string(kDefinitionExtension), std::string(kIndexExtension),
                                  std::string(kMasterExtension)};
  // Covers every possible detail file, not just those of one definition, so a stray file of a
  // larger database is found too.
  for (int k = 1; k <= kMaxDetailFiles; ++k) ext.push_back(DetailExtension(k));
  return ext;
}

}  // namespace

std::string ExistingDatabaseFile(Dos& dos, std::string_view drive, std::string_view base) {
  for (const std::string& ext : Extensions()) {
    const std::string name = DatabaseFile(base, ext);
    // The name comes back without its drive; an empty result means none was found.
    if (dos.Exists(std::string(drive) + name)) return name;
  }
  return {};
}

void CreateDatabase(Dos& dos, std::string_view drive, std::string_view name,
                    const DatabaseDefinition& definition) {
  DatabaseValues common;
  common.dataDrive = std::string(drive);
  common.databaseName = std::string(name);
  common.definition = definition;
  const DatabaseRef db(common);
  const DatabaseDefinition& def = common.definition;
  std::vector<std::string> written;
  try {
    // The definition comes last, so that a failure leaves no database that
    // could be chosen.
    const auto empty = [&](std::string_view ext, int length) {
      const std::string name = db.File(ext);
      // Noted before the file is opened, so a failure halfway through creating it is cleaned up as
      // well.
      written.push_back(name);
      dos.OpenRecords(name, length)->Flush();
    };
    empty(kMasterExtension, def.masterRecordLength);
    for (int k = 1; k <= def.detailFileCount; ++k) {
      empty(DetailExtension(k), def.detail[k].detailRecordLength);
    }
    written.push_back(db.File(kIndexExtension));
    // Field 1 is the key, so its width is the key length of the index.
    CreateIndex(dos, written.back(), def.fields[1].width);
    written.push_back(db.File(kDefinitionExtension));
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

std::string TodayStoredDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0: the year 2024 is stored as 124, January as 1.
  return std::string{static_cast<char>(local.tm_year), static_cast<char>(local.tm_mon + 1),
                     static_cast<char>(local.tm_mday)};
}

}  // namespace vko
