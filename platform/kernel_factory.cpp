#include "platform/kernel_factory.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/config.h"
#include "platform/error_places.h"
#include "platform/hand_down.h"
#include "platform/key_script.h"
#include "platform/printer_sinks.h"
#include "platform/run_time_error.h"
#include "platform/screen_file.h"
#include "platform/terminal.h"
#include "platform/virtual_kernel.h"

namespace vko {
namespace {

constexpr int kPlaceNoPrinter = place::kNoPrinter;

// Script keys that hand the count used so far, and the byte where the next
// key starts, the keys left and the script's size, down to a chained
// program, which goes on from there: "COUNT,OFFSET,LEFT,SIZE:PATH". They
// are put into the environment only when a next program starts, not at
// every key.
class ChainedScriptKeys : public KeySource {
 public:
  ChainedScriptKeys(ScriptTextKeys keys, std::string path, size_t used)
      : keys_(std::move(keys)), path_(std::move(path)), used_(used) {
    HandDownWhenNextStarts(HandedDown::kKeysUsed, [this] {
      return std::to_string(used_) + "," + std::to_string(keys_.offset()) + "," +
             std::to_string(keys_.remaining()) + "," + std::to_string(keys_.size()) + ":" + path_;
    });
  }
  ~ChainedScriptKeys() override { StopHandingDownWhenNextStarts(HandedDown::kKeysUsed); }
  ChainedScriptKeys(const ChainedScriptKeys&) = delete;
  ChainedScriptKeys& operator=(const ChainedScriptKeys&) = delete;
  char WaitKey() override {
    char key = keys_.WaitKey();
    ++used_;
    return key;
  }
  std::optional<char> PollKey() override {
    auto key = keys_.PollKey();
    if (key) ++used_;
    return key;
  }
  void DiscardPending() override { keys_.DiscardPending(); }
  size_t TakeCharacters(char* out, size_t max) override {
    const size_t n = keys_.TakeCharacters(out, max);
    used_ += n;
    return n;
  }

 private:
  ScriptTextKeys keys_;
  std::string path_;
  size_t used_;
};

// Without a destination a print job cannot be done; the program is told so
// as it would be of a printer that is not there.
class NoPrinter : public PrinterSink {
 public:
  void Write(std::string_view) override {
    Raise(kDeviceIo, kPlaceNoPrinter, "no printer destination is configured");
  }
  void EndJob() override {}
  void CheckReady() override { Write({}); }
};

struct KernelParts {
  std::unique_ptr<KeySource> script;
  std::unique_ptr<Terminal> terminal;
  std::unique_ptr<ScreenFileDisplay> screenFile;
  std::unique_ptr<PrinterSink> printer;
  KeySource* keys = nullptr;
  std::vector<Display*> displays;
};

class OwningKernel : private KernelParts, public VirtualKernel {
 public:
  OwningKernel(KernelParts parts, Dos& dos, int rows, int columns)
      : KernelParts(std::move(parts)),
        VirtualKernel(dos, rows, columns, *keys, displays, *printer) {}
  ~OwningKernel() override {
    // A job still open at the end is finished, so that a print command sees
    // its input end; a failure here has no one left to tell.
    try {
      printer->EndJob();
    } catch (const RunTimeError&) {
    }
  }
};

// Where a chained predecessor left the script: the keys it used and, from
// a predecessor of this version, the byte where the next key starts, the
// keys left from there and the script's size when it checked it.
struct ScriptPosition {
  size_t used = 0;
  std::optional<size_t> offset;
  size_t left = 0;
  size_t size = 0;
};

ScriptPosition PositionBefore(const std::string& path) {
  const std::optional<std::string> handed = HandedDownValue(HandedDown::kKeysUsed);
  if (!handed) return {};
  const std::string& value = *handed;
  const size_t colon = value.find(':');
  if (colon == std::string::npos || value.substr(colon + 1) != path) return {};
  // "USED" or "USED,OFFSET,LEFT,SIZE" before the colon.
  std::vector<size_t> numbers;
  const char* at = value.c_str();
  const char* const stop = value.c_str() + colon;
  while (at < stop) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(at, &end, 10);
    if (end == at || (end != stop && *end != ',')) return {};
    numbers.push_back(static_cast<size_t>(n));
    at = end == stop ? stop : end + 1;
  }
  ScriptPosition position;
  if (numbers.empty()) return position;
  position.used = numbers[0];
  if (numbers.size() == 4) {
    position.offset = numbers[1];
    position.left = numbers[2];
    position.size = numbers[3];
  }
  return position;
}

}  // namespace

void StartKeyScript(const std::string& path) {
  HandDown(HandedDown::kKeys, path);
  StopHandingDown(HandedDown::kKeysUsed);
}

Result<std::unique_ptr<Kernel>> MakeKernel(Dos& dos, const KernelOptions& options) {
  KernelParts parts;
  int rows = 0, columns = 0;

  if (const std::optional<std::string> keysPath = HandedDownValue(HandedDown::kKeys)) {
    // The script is read forward a window at a time: by the first program
    // of a chain once to check it and count its keys, then for the keys as
    // they are taken.
    std::optional<ScriptText> text = ScriptText::Open(*keysPath);
    if (!text) {
      return Problem{"cannot read the key script " + *keysPath};
    }
    const ScriptPosition before = PositionBefore(*keysPath);
    std::optional<ScriptTextKeys> keys;
    size_t used = before.used;
    // A predecessor checked the whole script: this program goes on from
    // where it stopped. A script of another size (the file was changed) is
    // checked and counted again from the start.
    if (before.offset && before.size == text->size() && *before.offset <= text->size()) {
      keys.emplace(std::move(*text), before.left, *before.offset);
    }
    if (!keys) {
      std::optional<ScriptText> counted = ScriptText::Open(*keysPath);
      if (!counted) {
        return Problem{"cannot read the key script " + *keysPath};
      }
      const Result<size_t> count = CountScriptKeys(*counted, 0);
      if (!count) {
        return Problem{"key script " + *keysPath + ": " + count.problem()};
      }
      used = std::min(used, count.value());
      keys.emplace(std::move(*text), count.value(), 0);
      keys->Skip(used);
    }
    parts.script = std::make_unique<ChainedScriptKeys>(std::move(*keys), *keysPath, used);
    parts.keys = parts.script.get();
    // A scripted run never draws on the terminal, so its kind does not matter.
    rows = options.screenRows.value_or(25);
    columns = options.screenColumns.value_or(80);
  } else {
    auto size = QueryTerminalSize(STDOUT_FILENO);
    if (!size || !isatty(STDIN_FILENO)) {
      return Problem{
          "no terminal and no key script (set VKO_KEYS to a key script for a run without "
          "a terminal)"};
    }
    if (EnvironmentSetting("TERM") == "dumb") {
      return Problem{
          "the terminal (TERM=dumb) cannot show a full screen; use a terminal emulator "
          "or a key script (VKO_KEYS)"};
    }
    rows = options.screenRows.value_or(std::clamp(size->rows, 24, 52));
    columns = options.screenColumns.value_or(std::clamp(size->columns, 80, 255));
    if (!options.chained && (size->rows < rows || size->columns < columns)) {
      return Problem{"the terminal has " + std::to_string(size->rows) + " rows and " +
                     std::to_string(size->columns) + " columns; the screen needs " +
                     std::to_string(rows) + " rows and " + std::to_string(columns) +
                     " columns. Enlarge the terminal window and start again."};
    }
    Result<std::unique_ptr<Terminal>> opened = Terminal::Open(STDIN_FILENO, STDOUT_FILENO);
    if (!opened) return Problem{opened.problem()};
    parts.terminal = std::move(opened).value();
    parts.keys = parts.terminal.get();
    parts.displays.push_back(parts.terminal.get());
  }

  if (const std::optional<std::string> screenPath = EnvironmentSetting("VKO_SCREEN")) {
    parts.screenFile = std::make_unique<ScreenFileDisplay>(*screenPath);
    parts.displays.push_back(parts.screenFile.get());
  }

  if (!options.printerCommand.empty()) {
    parts.printer = std::make_unique<PipePrinter>(options.printerCommand, PrintCommandLog());
  } else if (!options.printerFile.empty()) {
    parts.printer = std::make_unique<FilePrinter>(options.printerFile);
  } else {
    parts.printer = std::make_unique<NoPrinter>();
  }
  return std::unique_ptr<Kernel>(
      std::make_unique<OwningKernel>(std::move(parts), dos, rows, columns));
}

Result<std::unique_ptr<Kernel>> MakeKernelFromEnvironment(Dos& dos, const DriveConfig& config,
                                                          bool chained) {
  KernelOptions options;
  options.chained = chained;
  options.screenRows = config.screenRows;
  options.screenColumns = config.screenColumns;
  options.printerFile = config.printerFile;
  options.printerCommand = config.printerCommand;
  return MakeKernel(dos, options);
}

}  // namespace vko
