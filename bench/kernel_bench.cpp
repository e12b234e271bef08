// Screen output benchmarks: a scrolling listing shown through the virtual
// kernel, with and without the terminal renderer drawing every change (its
// escape sequences are counted, not written).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/display.h"
#include "platform/key_script.h"
#include "platform/memory_dos.h"
#include "platform/printer.h"
#include "platform/terminal_render.h"
#include "platform/virtual_kernel.h"

namespace vko {
namespace {

class RenderingDisplay : public Display {
 public:
  void Show(const Screen& screen, bool) override { bytes += renderer.Render(screen).size(); }
  void Bell() override {}
  TerminalRenderer renderer;
  size_t bytes = 0;
};

void Listing(benchmark::State& state, bool draw) {
  MemoryDos dos;
  ScriptKeys keys({});
  RecordingPrinter printer;
  RenderingDisplay display;
  std::vector<Display*> displays;
  if (draw) displays.push_back(&display);
  VirtualKernel kernel(dos, 25, 80, keys, displays, printer);
  const std::string fields[] = {"   12345 ", "M\x81ller, J\x94rg          ", " 1234.56"};
  for (auto _ : state) {
    for (const std::string& field : fields) kernel.ShowText(field);
    kernel.NewLine();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes/line"] =
      benchmark::Counter(static_cast<double>(display.bytes), benchmark::Counter::kAvgIterations);
}

void BM_ListingLines(benchmark::State& state) { Listing(state, false); }
void BM_ListingLinesDrawn(benchmark::State& state) { Listing(state, true); }
BENCHMARK(BM_ListingLines);
BENCHMARK(BM_ListingLinesDrawn);

}  // namespace
}  // namespace vko

BENCHMARK_MAIN();
