// Test support for the dialogue tests of the module programs: a small
// database written for a module's common block, its records added through
// the engine, the screens a run showed at its key waits, a key script that
// can find a key typed ahead at a chosen look at the keyboard, and the parts
// of a run put together.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/create_index.h"
#include "engine/definition.h"
#include "engine/engine.h"
#include "frame/common_block.h"
#include "frame/recording_chainer.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/key_script.h"
#include "platform/key_source.h"
#include "platform/memory_dos.h"
#include "platform/printer.h"
#include "platform/run_time_error.h"
#include "platform/screen.h"
#include "platform/virtual_kernel.h"
#include "tests/support/database_builder.h"
#include "tests/support/database_setup.h"
#include "tests/support/fault_dos.h"

namespace vko::testing {

// Keeps the screen as it stood at every key wait.
class ScreenLog : public Display {
 public:
  void Show(const Screen& screen, bool atKeyWait) override {
    if (atKeyWait) screens.push_back(screen.Text());
  }
  void Bell() override {}
  bool honoursFreeze() const override { return false; }
  // Whether any screen shown at a key wait contains `text`.
  bool Saw(const std::string& text) const {
    for (const auto& s : screens) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Whether the texts appear in this order, each on the same or a later
  // screen than the one before.
  bool SawInOrder(const std::vector<std::string>& texts) const {
    size_t at = 0;
    for (const std::string& text : texts) {
      while (at < screens.size() && screens[at].find(text) == std::string::npos) ++at;
      if (at == screens.size()) {
        ADD_FAILURE() << "not seen in order: " << text;
        return false;
      }
    }
    return true;
  }
  // The last screen showing `text` (empty when none did).
  std::string LastWith(const std::string& text) const {
    for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
      if (it->find(text) != std::string::npos) return *it;
    }
    return {};
  }
  std::vector<std::string> screens;
};

// The keys of a script; in addition, the n-th look at the keyboard during a
// run finds `pollKey` typed ahead (0: never).
class ScriptWithPoll : public KeySource {
 public:
  ScriptWithPoll(const std::string& script, int pollAt, char pollKey)
      : inner_(ScriptKeys::FromText(script)), pollAt_(pollAt), pollKey_(pollKey) {}
  char WaitKey() override {
    try {
      return inner_.WaitKey();
    } catch (const KeysExhausted&) {
      if (atEnd) atEnd();
      throw;
    }
  }
  std::optional<char> PollKey() override {
    if (++polls_ == pollAt_) return pollKey_;
    return inner_.PollKey();
  }
  void DiscardPending() override { inner_.DiscardPending(); }
  int polls() const { return polls_; }
  std::function<void()> atEnd;  // called when the script has run out

 private:
  ScriptKeys inner_;
  int pollAt_;
  char pollKey_;
  int polls_ = 0;
};

// The parts of a dialogue test's run of a module: its drives, common block,
// keys, printer, screens, chainer and the kernel over them.
struct ModuleRunParts {
  MemoryDos dos{"AB", 'A'};
  FaultDos faults{dos};  // over `dos`: the kernel's files
  CommonBlock common;
  std::unique_ptr<ScriptWithPoll> keys;
  RecordingPrinter printer;
  ScreenLog log;
  std::unique_ptr<VirtualKernel> kernel;
  RecordingChainer chainer;

  // New keys of `script` (the `pollAt`-th look at the keyboard finds
  // `pollKey`), the screens of earlier runs let go, and a new kernel of
  // rows x columns over them; the printer and the chainer stay.
  void NewKernel(const std::string& script, int pollAt, char pollKey, int rows, int columns) {
    keys = std::make_unique<ScriptWithPoll>(script, pollAt, pollKey);
    log.screens.clear();
    kernel = std::make_unique<VirtualKernel>(faults, rows, columns, *keys,
                                             std::vector<Display*>{&log}, printer);
  }
};

}  // namespace vko::testing
