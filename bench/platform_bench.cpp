// Record files and the item reader on the disk Dos: appending (each record
// claims its room first), rewriting and reading records in place, reading
// and writing through the record cache, and reading a delimited file item
// by item.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/posix_dos.h"
#include "platform/record_cache.h"

namespace {
namespace fs = std::filesystem;

struct Drive {
  // The process number in the name keeps two runs at the same time out of each other's files; the
  // constructor clears whatever an earlier process with the same number left behind.
  fs::path dir = fs::temp_directory_path() / ("vko_bench_" + std::to_string(::getpid()));
  std::unique_ptr<vko::Dos> dos;
  Drive() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    vko::DriveConfig cfg;
    cfg.drives['A'] = dir.string();
    cfg.drives['B'] = dir.string();
    dos = vko::MakePosixDos(cfg);
  }
  ~Drive() {
    // The Dos goes first, while the directory it works in still exists.
    dos.reset();
    fs::remove_all(dir);
  }
};

// The access loops below step through the records by 7919, which has no factor in common with
// 10000, so each pass touches every record exactly once in scattered order: n = 1 gives record
// 7920, n = 2 gives 5839.
constexpr int kRecords = 10000;
constexpr int kLength = 64;

void BM_AppendRecords(benchmark::State& state) {
  Drive d;
  std::string record(kLength, 'x');
  for (auto _ : state) {
    state.PauseTiming();
    // Without this the second iteration would rewrite existing records instead of appending. In
    // the first iteration there is no file yet, which fs::remove accepts.
    fs::remove(d.dir / "APPEND.DA0");
    state.ResumeTiming();
    auto f = d.dos->OpenRecords("B:APPEND.DA0", kLength);
    for (int n = 1; n <= kRecords; ++n) f->Write(n, record);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_RewriteRecords(benchmark::State& state) {
  Drive d;
  std::string record(kLength, 'y');
  auto f = d.dos->OpenRecords("B:REWRITE.DA0", kLength);
  // Filled before the clock starts, so that every timed write hits a record that already exists.
  for (int n = 1; n <= kRecords; ++n) f->Write(n, record);
  for (auto _ : state)
    for (int n = 1; n <= kRecords; ++n) f->Write((n * 7919) % kRecords + 1, record);
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_ReadRecords(benchmark::State& state) {
  Drive d;
  auto f = d.dos->OpenRecords("B:READ.DA0", kLength);
  for (int n = 1; n <= kRecords; ++n) f->Write(n, std::string(kLength, 'z'));
  std::string buffer;
  for (auto _ : state)
    for (int n = 1; n <= kRecords; ++n) {
      f->Read((n * 7919) % kRecords + 1, buffer);
      benchmark::DoNotOptimize(buffer.data());
    }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// Reads and deferred writes of index-node-sized records that the record
// cache holds: what a file access costs an index rebuild once its pages
// are in memory.
constexpr int kNodeLength = 194;

void BM_CachedReadRecords(benchmark::State& state) {
  Drive d;
  auto f =
      vko::CacheRecords(d.dos->OpenRecords("B:NODES.INX", kNodeLength), vko::WriteBack::Deferred);
  for (int n = 1; n <= 2800; ++n) f->Write(n, std::string(kNodeLength, 'n'));
  std::string buffer;
  for (auto _ : state)
    for (int n = 1; n <= kRecords; ++n) {
      // 10000 reads over 2800 records visit each one three or four times per iteration; n = 1
      // reads record 2320.
      f->Read((n * 7919) % 2800 + 1, buffer);
      benchmark::DoNotOptimize(buffer.data());
    }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_CachedDeferredWrites(benchmark::State& state) {
  Drive d;
  // Declared after `d`, so the file is closed before Drive removes the directory, and after the
  // timed loop has ended.
  auto f =
      vko::CacheRecords(d.dos->OpenRecords("B:NODES.INX", kNodeLength), vko::WriteBack::Deferred);
  const std::string record(kNodeLength, 'w');
  for (auto _ : state)
    for (int n = 1; n <= kRecords; ++n) f->Write((n * 7919) % 2800 + 1, record);
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_ReadItems(benchmark::State& state) {
  Drive d;
  {
    // The enclosing block closes the stream, so all rows are in the file before the first read.
    std::ofstream out(d.dir / "ROWS.MRG", std::ios::binary);
    for (int i = 0; i < kRecords; ++i)
      out << "\"Name " << i << "\",  " << i * 3 << " , \"a, b\",plain text\r\n";
  }
  for (auto _ : state) {
    auto r = d.dos->OpenInput("B:ROWS.MRG");
    size_t bytes = 0;
    while (!r->AtEnd()) bytes += r->ReadItem().size();
    benchmark::DoNotOptimize(bytes);
  }
  // Each row counts as four items, since the comma inside the quoted "a, b" does not separate: row
  // 2 holds Name 2, 6, the quoted text and plain text.
  state.SetItemsProcessed(state.iterations() * kRecords * 4);
}

}  // namespace

BENCHMARK(BM_AppendRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RewriteRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedReadRecords);
BENCHMARK(BM_CachedDeferredWrites);
BENCHMARK(BM_ReadItems)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
