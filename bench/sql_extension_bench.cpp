// The SQLite extension against the same queries on the table the loaded
// script made: the demo database grown to 32767 customers with two orders
// each until the order file is full (32767 records), one key lookup, a key range of 100 rows, a full scan with an
// aggregate, and a master/detail join. Each job runs on the live files
// (…_Live) and on the script loaded into an sqlite3 database (…_Loaded);
// the ratio of the two is the figure that counts.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/definition.h"
#include "engine/engine.h"
#include "jobs/sql/script.h"
#include "platform/config.h"
#include "platform/posix_dos.h"
#include "values/dates.h"
#include "values/mbf.h"
#include "values/value_codec.h"

namespace vko {
namespace {

constexpr int kCustomers = 32767;

struct Fixture {
  std::string dir;
  sqlite3* live = nullptr;
  sqlite3* loaded = nullptr;
  std::vector<std::string> keys;

  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vkosqlbenchXXXXXX").string();
    dir = mkdtemp(pattern.data());
    const std::string demo = std::string(VKO_PROGRAM_DIR) + "/vkotool demo " + dir + " >/dev/null";
    if (std::system(demo.c_str()) != 0) std::abort();
    DriveConfig config;
    config.drives['A'] = dir;
    config.drives['B'] = dir;
    config.printerFile = "/dev/null";
    std::unique_ptr<Dos> dos = MakePosixDos(config);
    DatabaseValues db;
    db.databaseName = "CUSTOMER";
    if (ReadDefinition(*dos, db) != DefinitionStatus::Ok) std::abort();
    {
      Engine e(*dos, db);
      if (e.OpenDatabase() != OpenStatus::Opened) std::abort();
      e.ReadMaster(1);
      std::vector<std::string> model;  // the fields of customer 1
      for (int f = 1; f <= db.definition.masterFieldCount; ++f) {
        model.emplace_back(e.FieldBytes(f));
      }
      const int item = db.definition.detail[1].firstField;
      for (int n = db.definition.masterCount + 1; n <= kCustomers; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "Z%05d", n);
        e.FindByKey(PadText(key, 6));
        e.ClearMaster();
        for (int f = 1; f <= db.definition.masterFieldCount; ++f) {
          e.SetFieldBytes(f, model[static_cast<size_t>(f - 1)]);
        }
        e.SetFieldBytes(1, PadText(key, 6));
        e.SetFieldBytes(11, *EncodeMbf(n % 1000 + 0.25));
        e.AddMaster();
        e.SelectDetailFile(1);
        for (int d = 0; d < 2; ++d) {
          if (e.PrepareDetail(PackDate(120, d + 1, n % 28 + 1)).status == StatusFileFull) break;
          e.SetFieldBytes(item, PackDate(120, d + 1, n % 28 + 1));
          e.SetFieldBytes(item + 1, PadText(d == 0 ? "Desk" : "Chair", 24));
          e.SetFieldBytes(item + 2, *EncodeMbf(n % 7 + 1));
          e.SetFieldBytes(item + 3, *EncodeMbf(n % 500 + 0.5));
          e.LinkDetail();
        }
      }
      e.CloseDatabase();
    }
    if (ReadDefinition(*dos, db) != DefinitionStatus::Ok) std::abort();
    std::ostringstream script;
    if (!sql::WriteSqlScript(*dos, db, sql::SqlChoices{}, script)) std::abort();
    Require(sqlite3_open((dir + "/loaded.db").c_str(), &loaded));
    Exec(loaded, script.str());
    Require(sqlite3_open(":memory:", &live));
    sqlite3_enable_load_extension(live, 1);
    char* error = nullptr;
    if (sqlite3_load_extension(live, VKO_SQLITE_EXTENSION, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "%s\n", error ? error : "no extension");
      std::abort();
    }
    Exec(live, "SELECT vko_attach('" + dir + "/CUSTOMER')");
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(loaded, "SELECT custno FROM customer ORDER BY custno", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
      keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
  }

  ~Fixture() {
    sqlite3_close(live);
    sqlite3_close(loaded);
    std::filesystem::remove_all(dir);
  }

  static void Require(int rc) {
    if (rc != SQLITE_OK) std::abort();
  }
  static void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "%s\n", error ? error : "?");
      std::abort();
    }
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// The rows of `sql` (its "?" bound to `key`), each as its values' texts.
std::vector<std::string> Rows(sqlite3* db, const char* sql, const std::string& key) {
  std::vector<std::string> rows;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return {"error"};
  if (sqlite3_bind_parameter_count(s) > 0) {
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  }
  while (sqlite3_step(s) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
      const unsigned char* text = sqlite3_column_text(s, i);
      row += (text != nullptr ? reinterpret_cast<const char*>(text) : "NULL") + std::string("|");
    }
    rows.push_back(row);
  }
  sqlite3_finalize(s);
  return rows;
}

// Runs `sql` once an iteration on the live files or the loaded table; a
// statement with a "?" gets a key drawn at random (`offset` keys before the
// end at most, so that a range has its rows). Before it is timed, the two
// sides must give the same rows for a key in the middle.
void Run(benchmark::State& state, bool live, const char* sql, size_t offset = 1) {
  Fixture& f = Shared();
  const std::string& middle = f.keys[f.keys.size() / 2];
  if (Rows(f.live, sql, middle) != Rows(f.loaded, sql, middle)) {
    state.SkipWithError("the live files and the loaded table give different rows");
    return;
  }
  sqlite3* db = live ? f.live : f.loaded;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    return;
  }
  std::mt19937 random(7);
  std::uniform_int_distribution<size_t> pick(0, f.keys.size() - offset);
  int64_t rows = 0;
  for (auto _ : state) {
    if (sqlite3_bind_parameter_count(s) > 0) {
      const std::string& key = f.keys[pick(random)];
      sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) ++rows;
    if (rc != SQLITE_DONE) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  state.counters["rows"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

constexpr const char* kLookup = "SELECT name, balance FROM customer WHERE custno = ?";
constexpr const char* kRange =
    "SELECT count(*), sum(balance) FROM (SELECT balance FROM customer WHERE custno >= ? "
    "ORDER BY custno LIMIT 100)";
constexpr const char* kScan = "SELECT city, count(*), sum(balance) FROM customer GROUP BY city";
constexpr const char* kJoin =
    "SELECT count(*), sum(o.amount) FROM customer c JOIN customer_1 o ON o.master = c.rec";

void BM_KeyLookup_Live(benchmark::State& s) { Run(s, true, kLookup); }
void BM_KeyLookup_Loaded(benchmark::State& s) { Run(s, false, kLookup); }
void BM_KeyRange100_Live(benchmark::State& s) { Run(s, true, kRange, 101); }
void BM_KeyRange100_Loaded(benchmark::State& s) { Run(s, false, kRange, 101); }
void BM_ScanAggregate_Live(benchmark::State& s) { Run(s, true, kScan); }
void BM_ScanAggregate_Loaded(benchmark::State& s) { Run(s, false, kScan); }
void BM_Join_Live(benchmark::State& s) { Run(s, true, kJoin); }
void BM_Join_Loaded(benchmark::State& s) { Run(s, false, kJoin); }

BENCHMARK(BM_KeyLookup_Live);
BENCHMARK(BM_KeyLookup_Loaded);
BENCHMARK(BM_KeyRange100_Live);
BENCHMARK(BM_KeyRange100_Loaded);
BENCHMARK(BM_ScanAggregate_Live)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanAggregate_Loaded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Join_Live)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Join_Loaded)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vko

BENCHMARK_MAIN();
