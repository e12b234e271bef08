#include "platform/kernel_factory.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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
// key starts, down to a chained program, which goes on from there:
// "COUNT,OFFSET:PATH". They are put into the environment only when a next
// program starts, not at every key.
class ChainedScriptKeys : public KeySource {
 public:
  ChainedScriptKeys(ScriptTextKeys keys, std::string path, size_t used)
      : keys_(std::move(keys)), path_(std::move(path)), used_(used) {
    HandDownWhenNextStarts(HandedDown::kKeysUsed, [this] {
      return std::to_string(used_) + "," + std::to_string(keys_.offset()) + ":" + path_;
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

// Where a chained predecessor left the script: the keys it used and the
// byte where the next key starts.
struct ScriptPosition {
  size_t used = 0;
  std::optional<size_t> offset;
};

ScriptPosition PositionBefore(const std::string& path) {
  const std::optional<std::string> handed = HandedDownValue(HandedDown::kKeysUsed);
  if (!handed) return {};
  const std::string& value = *handed;
  const size_t colon = value.find(':');
  if (colon == std::string::npos || value.substr(colon + 1) != path) return {};
  const char* const begin = value.c_str();
  char* end = nullptr;
  const unsigned long long n = std::strtoull(begin, &end, 10);
  ScriptPosition at;
  if (end == begin + colon) {
    at.used = static_cast<size_t>(n);
  } else if (*end == ',') {
    const char* const offsetText = end + 1;
    const unsigned long long offset = std::strtoull(offsetText, &end, 10);
    if (end != begin + colon || end == offsetText) return {};
    at.used = static_cast<size_t>(n);
    at.offset = static_cast<size_t>(offset);
  }
  return at;
}

}  // namespace

void StartKeyScript(const std::string& path) {
  HandDown(HandedDown::kKeys, path);
  StopHandingDown(HandedDown::kKeysUsed);
}

std::unique_ptr<Kernel> MakeKernel(Dos& dos, const KernelOptions& options, std::string& error) {
  KernelParts parts;
  int rows = 0, columns = 0;

  if (const std::optional<std::string> keysPath = HandedDownValue(HandedDown::kKeys)) {
    // The script is read twice, each time forward a window at a time: once
    // to check it and count its keys, once for the keys as they are taken.
    std::optional<ScriptText> counted = ScriptText::Open(*keysPath);
    std::optional<ScriptText> text = ScriptText::Open(*keysPath);
    if (!counted || !text) {
      error = "cannot read the key script " + *keysPath;
      return nullptr;
    }
    const ScriptPosition before = PositionBefore(*keysPath);
    std::string parseError;
    std::optional<ScriptTextKeys> keys;
    size_t used = before.used;
    // The predecessor checked the keys it used: only the rest is read, from
    // where it stopped. A place outside the script (the file was changed) or
    // a fault in the rest falls back to counting the keys from the start,
    // which names a fault's place from the script's first byte.
    if (before.offset && *before.offset <= counted->size()) {
      const std::optional<size_t> rest = CountScriptKeys(*counted, *before.offset, parseError);
      if (rest) keys.emplace(std::move(*text), *rest, *before.offset);
    }
    if (!keys) {
      const std::optional<size_t> count = CountScriptKeys(*counted, 0, parseError);
      if (!count) {
        error = "key script " + *keysPath + ": " + parseError;
        return nullptr;
      }
      used = std::min(used, *count);
      keys.emplace(std::move(*text), *count, 0);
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
      error = "no terminal and no key script (set VKO_KEYS to a key script for a run without "
              "a terminal)";
      return nullptr;
    }
    if (EnvironmentSetting("TERM") == "dumb") {
      error = "the terminal (TERM=dumb) cannot show a full screen; use a terminal emulator "
              "or a key script (VKO_KEYS)";
      return nullptr;
    }
    rows = options.screenRows.value_or(std::clamp(size->rows, 24, 52));
    columns = options.screenColumns.value_or(std::clamp(size->columns, 80, 255));
    if (!options.chained && (size->rows < rows || size->columns < columns)) {
      error = "the terminal has " + std::to_string(size->rows) + " rows and " +
              std::to_string(size->columns) + " columns; the screen needs " +
              std::to_string(rows) + " rows and " + std::to_string(columns) +
              " columns. Enlarge the terminal window and start again.";
      return nullptr;
    }
    parts.terminal = Terminal::Open(STDIN_FILENO, STDOUT_FILENO, error);
    if (!parts.terminal) return nullptr;
    parts.keys = parts.terminal.get();
    parts.displays.push_back(parts.terminal.get());
  }

  if (const std::optional<std::string> screenPath = EnvironmentSetting("VKO_SCREEN")) {
    parts.screenFile = std::make_unique<ScreenFileDisplay>(*screenPath);
    parts.displays.push_back(parts.screenFile.get());
  }

  if (!options.printerCommand.empty()) {
    parts.printer = std::make_unique<PipePrinter>(options.printerCommand);
  } else if (!options.printerFile.empty()) {
    parts.printer = std::make_unique<FilePrinter>(options.printerFile);
  } else {
    parts.printer = std::make_unique<NoPrinter>();
  }
  return std::make_unique<OwningKernel>(std::move(parts), dos, rows, columns);
}

std::unique_ptr<Kernel> MakeKernelFromEnvironment(Dos& dos, const DriveConfig& config,
                                                  std::string* error, bool chained) {
  KernelOptions options;
  options.chained = chained;
  options.screenRows = config.screenRows;
  options.screenColumns = config.screenColumns;
  options.printerFile = config.printerFile;
  options.printerCommand = config.printerCommand;
  std::string reason;
  auto kernel = MakeKernel(dos, options, reason);
  if (!kernel) {
    if (error) {
      *error = reason;
    } else {
      std::fprintf(stderr, "vko: %s\n", reason.c_str());
    }
  }
  return kernel;
}

}  // namespace vko
