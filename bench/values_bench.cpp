// Value conversion benchmarks: the per-field work of every listing, export
// and import (binary-format numbers, number texts, dates).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "values/dates.h"
#include "values/format_number.h"
#include "values/mbf.h"
#include "values/number_text.h"

namespace vko {
namespace {

// The fixed seed gives the same 4096 amounts on each run. The cast cuts toward zero to whole
// cents: 12.349 becomes 1234, then 12.34, and -12.349 becomes -12.34.
std::vector<double> Values() {
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> amount(-100000.0, 100000.0);
  std::vector<double> values(4096);
  for (double& v : values) v = static_cast<int64_t>(amount(random) * 100) / 100.0;
  return values;
}

void BM_EncodeDecodeMbf(benchmark::State& state) {
  const std::vector<double> values = Values();
  size_t i = 0;
  for (auto _ : state) {
    // The result is dereferenced unchecked, so Values must keep to numbers that EncodeMbf can
    // encode.
    const auto bytes = EncodeMbf(values[i++ % values.size()]);
    benchmark::DoNotOptimize(DecodeMbf(*bytes));
  }
}
BENCHMARK(BM_EncodeDecodeMbf);

void BM_FormatNumber(benchmark::State& state) {
  const std::vector<double> values = Values();
  // One string of 12 characters serves all iterations, so allocating it is not timed.
  std::string out(12, ' ');
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatNumber(values[i++ % values.size()], 2, out));
  }
}
BENCHMARK(BM_FormatNumber);

void BM_TextToNumber(benchmark::State& state) {
  std::vector<std::string> texts;
  // std::to_string writes six decimals, so 12.34 becomes "  12.340000,", with blanks before the
  // number and a comma after it. The texts are made before the timed loop.
  for (double v : Values()) texts.push_back("  " + std::to_string(v) + ",");
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(TextToNumber(texts[i++ % texts.size()]));
}
BENCHMARK(BM_TextToNumber);

void BM_ParseAndFormatDate(benchmark::State& state) {
  DateStyle common;
  common.format = 3;
  common.monthNames = MonthNamesFromText("JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC");
  for (auto _ : state) {
    // The text is a leap day, so whether the day exists depends on the year.
    const DateEntry e = ParseDate("29FEB88", common);
    benchmark::DoNotOptimize(FormatDate(e.stored, common));
  }
}
BENCHMARK(BM_ParseAndFormatDate);

}  // namespace
}  // namespace vko

BENCHMARK_MAIN();
