// Random damage to any file of a small database, then every read and change
// of the engine on it: each run ends normally or with a run-time error, never
// with a crash or an endless walk (the sanitizer build watches the reads).
#include <gtest/gtest.h>

#include <random>

#include "engine/engine.h"
#include "platform/run_time_error.h"
#include "tests/support/database_builder.h"

namespace vko {
namespace {

using testing::AddEntry;
using testing::FaultDos;
using testing::Link;
using testing::MakeShop;

// Uses every read and change of the engine on whatever the files hold.
void Exercise(Engine& e) {
  const DatabaseDefinition& def = e.definition();
  e.OpenDatabase();
  int steps = 0;
  for (e.FirstKey(); !e.keyPosition().atEnd && steps < 500; e.NextKey(), ++steps) {
  }
  for (int i = 0; i < 20; ++i) e.NextKey();  // asked again at the end
  for (int r = 1; r <= def.masterCount + 1; ++r) {
    e.ReadMaster(static_cast<int16_t>(r));
    for (int k = 1; k <= def.detailFileCount; ++k) {
      e.SelectDetailFile(k);
      for (int i = 0; i < 100 && e.detail().valid(); ++i) e.NextDetail();
      e.LastDetail();
      for (int i = 0; i < 100 && e.detail().valid(); ++i) e.PreviousDetail();
    }
  }
  for (const char* key : {"BERT", "ANNA"}) {
    e.FindByKey(key);
    if (e.keyPosition().found && e.masterRecord() >= 1 && e.masterRecord() <= def.masterCount) {
      e.DeleteMaster();
    }
  }
  if (def.masterCount > 0) {
    e.ReadMaster(1);
    for (int k = 1; k <= def.detailFileCount; ++k) {
      e.SelectDetailFile(k);
      e.PrepareDetail(std::string(e.FieldBytes(def.detail[k].firstField)));
      if (e.detail().status != StatusFileFull) e.LinkDetail();
      e.FirstDetail();
      if (e.detail().valid()) e.DeleteDetail();
    }
  }
  AddEntry(e, "NEWKEY");
  e.CloseDatabase();
}

TEST(EngineDamage, RandomDamageIsAnErrorNeverACrash) {
  FaultDos clean;
  DatabaseValues common = MakeShop(clean);
  {
    Engine e(clean, common);
    e.OpenDatabase();
    for (int i = 0; i < 40; ++i) AddEntry(e, "K" + std::to_string(i));
    AddEntry(e, "ANNA");
    AddEntry(e, "BERT");
    for (int r = 1; r <= 42; r += 3) {
      for (const char* v : {"BBB", "DDD", "AAA"}) Link(e, r, 1, v);
      Link(e, r, 2, "xx");
      Link(e, r, 2, "yy");
    }
    e.ReadMaster(4);
    e.SelectDetailFile(1);
    e.DeleteDetail();
    e.CloseDatabase();
  }
  std::vector<std::string> names;
  for (const std::string& n : clean.memory.AllFiles()) names.push_back(n);
  std::mt19937 rng(4711);
  int errors = 0;
  int damaged = 0;
  for (int round = 0; round < 1000; ++round) {
    FaultDos dos;
    for (const std::string& n : names) dos.memory.SetFile(n, clean.memory.FileBytes(n));
    const std::string& name = names[rng() % names.size()];
    std::string bytes = dos.memory.FileBytes(name);
    if (bytes.empty()) continue;
    if (rng() % 8 == 0) {
      bytes.resize(rng() % bytes.size());
    } else {
      for (int n = 1 + static_cast<int>(rng() % 4); n > 0; --n) {
        bytes[rng() % bytes.size()] = static_cast<char>(rng() % 256);
      }
    }
    dos.memory.SetFile(name, bytes);
    DatabaseValues c = common;
    try {
      if (ReadDefinition(dos, c) != DefinitionStatus::Ok) continue;
      Engine e(dos, c);
      Exercise(e);
    } catch (const RunTimeError& error) {
      ++errors;  // damage found (or a change refused): the expected way out
      // Damage and a missing file name the database file, and damage the
      // drive it is on, so that the report points at the data drive.
      if (error.number == kDamagedFile || error.number == kFileNotFound) {
        EXPECT_EQ(error.file.substr(0, 6), common.dataDrive + "SHOP") << error.detail;
      }
      if (error.number == kDamagedFile) {
        EXPECT_EQ(error.drive, common.dataDrive[0] - 'A') << error.detail;
        ++damaged;
      }
    }
  }
  EXPECT_GT(errors, 100);
  EXPECT_GT(damaged, 50);
}

}  // namespace
}  // namespace vko
