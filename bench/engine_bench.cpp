// Engine benchmarks on the real file system (a fresh temporary directory as
// drive B:): building a key index of 32767 keys and finding each one, and
// adding 32767 master records through AddMaster.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/create_index.h"
#include "engine/definition.h"
#include "engine/engine.h"
#include "engine/key_index.h"
#include "platform/config.h"
#include "platform/posix_dos.h"
#include "values/mbf.h"

namespace vko {
namespace {

// This is the largest int16_t value. Record numbers are passed as int16_t, so the last insertion
// uses record 32767 and one more key would no longer fit.
constexpr int kKeys = 32767;
constexpr int kKeyLength = 10;

class TempDrive {
 public:
  TempDrive() {
    // mkdtemp replaces the X characters in place and returns a pointer into `pattern`, so the
    // string must be writable and the name is copied into dir_ before `pattern` goes away.
    std::string pattern = (std::filesystem::temp_directory_path() / "vkobenchXXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    DriveConfig config;
    config.drives['A'] = dir_;
    config.drives['B'] = dir_;
    dos = MakePosixDos(config);
  }
  ~TempDrive() {
    // Members are destroyed only after this body has run, so the Dos is released by hand before
    // its directory is removed.
    dos.reset();
    std::filesystem::remove_all(dir_);
  }
  std::unique_ptr<Dos> dos;

 private:
  std::string dir_;
};

// Keys in a random order, the same in every run.
std::vector<std::string> ShuffledKeys() {
  std::vector<std::string> keys;
  for (int i = 0; i < kKeys; ++i) {
    char buf[16];
    // 7919 shares no factor with 100000, so the numbers differ for all i below 100000 and no key
    // occurs twice. Letter, eight digits and blank make exactly kKeyLength bytes: i = 13 gives
    // 102947 % 100000 = 2947, hence "K00002947 ".
    std::snprintf(buf, sizeof buf, "K%08d ", i * 7919 % 100000);
    keys.emplace_back(buf, kKeyLength);
  }
  std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
  return keys;
}

// Arg 0 times the 32767 insertions (each after its search), arg 1 the
// 32767 searches in the finished index.
void BM_IndexInsertThenFind(benchmark::State& state) {
  const std::vector<std::string> keys = ShuffledKeys();
  const bool timeFinds = state.range(0) == 1;
  for (auto _ : state) {
    state.PauseTiming();
    TempDrive drive;
    CreateIndex(*drive.dos, "B:BENCH.INX", kKeyLength);
    IndexCursor c;
    OpenIndex(c, *drive.dos, "B:BENCH.INX", kKeyLength);
    // With arg 0 the clock runs from here through the insertions; with arg 1 it stays stopped
    // until the finished index has been reopened.
    if (!timeFinds) state.ResumeTiming();
    int16_t record = 0;
    for (int i = 0; i < kKeys; ++i) {
      c.searchKey = keys[static_cast<size_t>(i)];
      c.compareLength = kKeyLength;
      FindKey(c, record);
      InsertKey(c, static_cast<int16_t>(i + 1));
    }
    if (timeFinds) {
      CloseIndex(c);
      OpenIndex(c, *drive.dos, "B:BENCH.INX", kKeyLength);
      state.ResumeTiming();
      for (int i = 0; i < kKeys; ++i) {
        c.searchKey = keys[static_cast<size_t>(i)];
        c.compareLength = kKeyLength;
        FindKey(c, record);
        // Key i went in with record number i + 1, so keys[0] must come back as record 1. A wrong
        // record counts as a failure just as a missing key does.
        if (!c.found || record != i + 1) state.SkipWithError("key not found");
      }
    }
    state.PauseTiming();
    CloseIndex(c);
    // The library stops the clock itself when the loop ends, so it must be running again when the
    // body finishes.
    state.ResumeTiming();
  }
  state.counters["keys"] = kKeys;
}
BENCHMARK(BM_IndexInsertThenFind)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("find")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

DatabaseValues BenchDatabase(Dos& dos) {
  DatabaseValues common;
  common.dataDrive = "B:";
  common.databaseName = "BENCH";
  common.todayDate = std::string("\x7E\x0C\x16", 3);
  DatabaseDefinition& d = common.definition;
  d.defName = "BENCH";
  d.databaseTitle = "Benchmark";
  d.createdDate = d.changedDate = common.todayDate;
  d.password = "        ";
  d.fieldCount = 3;
  d.masterFieldCount = 2;
  d.detailFileCount = 1;
  d.fields[1] = {0, kKeyLength, 'C', "KEY"};
  d.fields[2] = {0, 8, '2', "AMOUNT"};
  d.fields[3] = {1, 20, 'C', "NOTE"};
  // Status byte, one six-byte chain slot for the single detail file, then the two master fields: 1
  // + 6 + 10 + 8 = 25.
  d.masterRecordLength = static_cast<int16_t>(1 + 6 + kKeyLength + 8);
  // The detail file starts at field 3, and its record length is the seven bytes before the fields
  // plus the 20 of NOTE, 27.
  d.detail[1] = {3, 1, 27, 'E', 0, 0, 0, -1};
  WriteDefinition(dos, common);
  dos.OpenRecords("B:BENCH.DA0", d.masterRecordLength);
  CreateIndex(dos, "B:BENCH.INX", kKeyLength);
  return common;
}

void BM_AddMaster(benchmark::State& state) {
  const std::vector<std::string> keys = ShuffledKeys();
  const std::string amount = *EncodeMbf(12.5);
  for (auto _ : state) {
    state.PauseTiming();
    TempDrive drive;
    DatabaseValues common = BenchDatabase(*drive.dos);
    Engine e(*drive.dos, common);
    e.OpenDatabase();
    state.ResumeTiming();
    for (const std::string& key : keys) {
      e.FindByKey(key);
      e.SetFieldBytes(1, key);
      e.SetFieldBytes(2, amount);
      e.AddMaster();
    }
    e.CloseDatabase();
    // The engine keeps its count in `common` itself, so the total can be read here after the
    // close, which is part of the measured time.
    if (common.definition.masterCount != kKeys) state.SkipWithError("count differs");
  }
  state.counters["records"] = kKeys;
}
BENCHMARK(BM_AddMaster)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vko

BENCHMARK_MAIN();
