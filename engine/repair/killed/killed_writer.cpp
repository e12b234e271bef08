// Test-only program: opens the database TEST on drive B (the directory given
// as the first argument), adds master records and links detail records as
// the second argument says, reports "ready" on standard output and then
// waits on standard input without closing the database, so that the test can
// kill it in the state a power loss would leave.
//
// Changes, one per word of the second argument:
//   +KEY           add a master record KEY
//   KEY/k=VALUE    link a record VALUE (the file's first field) under KEY in
//                  detail file k
//   KEY/k-VALUE    delete the first record VALUE under KEY in detail file k
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "engine/definition.h"
#include "engine/engine.h"
#include "platform/config.h"
#include "platform/posix_dos.h"
#include "platform/run_time_error.h"

namespace {

using namespace vko;

void Find(Engine& e, const std::string& key) {
  if (!e.FindByKey(key).found) throw std::runtime_error("no master record " + key);
  e.ReadMaster(e.masterRecord());
}

void Apply(Engine& e, const std::string& change) {
  if (change[0] == '+') {
    e.FindByKey(change.substr(1));
    e.SetFieldBytes(1, change.substr(1));
    e.AddMaster();
    return;
  }
  const size_t slash = change.find('/');
  const std::string key = change.substr(0, slash);
  const int k = change[slash + 1] - '0';
  const char op = change[slash + 2];
  const std::string value = change.substr(slash + 3);
  Find(e, key);
  e.SelectDetailFile(k);
  const int first = e.definition().detail[static_cast<size_t>(k)].firstField;
  std::string stored(
      static_cast<size_t>(StorageWidth(e.definition().fields[static_cast<size_t>(first)])), ' ');
  stored.replace(0, value.size(), value);
  if (op == '=') {
    e.PrepareDetail(stored);
    e.SetFieldBytes(first, stored);
    e.LinkDetail();
    return;
  }
  for (e.FirstDetail(); e.detail().valid(); e.NextDetail()) {
    if (std::string(e.FieldBytes(first)) == stored) {
      e.DeleteDetail();
      return;
    }
  }
  throw std::runtime_error("no detail record " + value + " under " + key);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: vko_killed_writer DATA_DIRECTORY CHANGES\n";
    return 2;
  }
  DriveConfig config;
  config.drives['B'] = argv[1];
  config.dataDrive = 'B';
  config.programDrive = 'B';
  auto dos = MakePosixDos(config);
  DatabaseValues common;
  common.dataDrive = "B:";
  common.databaseName = "TEST";
  common.todayDate = std::string("\x7E\x0C\x16", 3);
  try {
    std::unique_ptr<FileLock> lock;
    if (ReadDefinition(*dos, common, &lock) != DefinitionStatus::Ok) {
      std::cerr << "the database cannot be opened\n";
      return 1;
    }
    Engine e(*dos, common);
    e.AdoptLock(std::move(lock));
    if (e.OpenDatabase() != OpenStatus::Opened) return 1;
    std::istringstream changes(argv[2]);
    for (std::string change; changes >> change;) Apply(e, change);
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);  // the test kills the program here
    e.CloseDatabase();
  } catch (const RunTimeError& err) {
    std::cerr << "run-time error " << err.number << ": " << err.detail << "\n";
    return 1;
  } catch (const std::exception& err) {
    std::cerr << err.what() << "\n";
    return 1;
  }
  return 0;
}
