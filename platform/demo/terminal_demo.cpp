// A small program that drives the terminal backend: PC characters on the
// screen, a field to edit, a key choice and a key echo. Used by hand and by
// the tmux test; not installed.
//
// Exit status: 0 after Esc at the key echo, 2 when no kernel can be made,
// 3 when the keys run out (or the program was asked to stop).
//
// With the argument "chain" the program replaces itself by a fresh copy of
// itself after the first round, as a chained module does, leaving the
// terminal as it is. With "chained" it starts as a program chained to
// inside a running system: on a terminal too small for its screen it asks
// for a larger one instead of refusing to start. With "progress" it shows
// a count from 1 to 20000, each number on a cleared screen as a job shows
// its progress, then "done" and waits for a key.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/dos.h"
#include "platform/kernel_factory.h"
#include "platform/run_time_error.h"

namespace {

// The demo touches no files.
class NoFilesDos : public vko::Dos {
 public:
  std::unique_ptr<vko::RecordFile> OpenRecords(std::string_view, int) override { return nullptr; }
  std::unique_ptr<vko::RecordFile> OpenExistingRecords(std::string_view, int) override {
    return nullptr;
  }
  std::unique_ptr<vko::TextReader> OpenInput(std::string_view) override { return nullptr; }
  std::unique_ptr<vko::TextWriter> OpenOutput(std::string_view, bool) override { return nullptr; }
  bool Exists(std::string_view) override { return false; }
  void Delete(std::string_view) override {}
  void Rename(std::string_view, std::string_view) override {}
  void Replace(std::string_view, std::string_view) override {}
  std::vector<std::string> List(std::string_view) override {
    return {"ALPHA.DEF", "BETA.DEF", "GAMMA.DEF", "DELTA.DEF", "EPSILON.DEF", "ZETA.DEF"};
  }
  int FreeSpace(std::string_view) override { return 100; }
  std::unique_ptr<vko::FileLock> LockDatabase(std::string_view) override { return nullptr; }
  std::string defaultDrive() const override { return "B:"; }
};

void Run(vko::Kernel& k) {
  k.ClearScreen();
  k.HighlightOn();
  k.ShowText("Terminal demo");
  k.HighlightOff();
  k.ClearToEndOfLine();
  k.SetCursor(2, 0);
  k.ShowText("\x8E\x99\x9A \x84\x94\x81 \xAB \xB0\xB1\xB2");  // Ä Ö Ü ä ö ü ½ ░ ▒ ▓
  k.SetCursor(3, 0);
  k.ShowText("\x01\x02\x03\x7F \xC9\xCD\xBB");  // glyphs of the control range, a box corner
  k.SetCursor(4, 0);
  k.ShowText("size " + std::to_string(k.screenRows()) + "x" + std::to_string(k.screenColumns()));
  k.SetCursor(5, 0);
  k.ListFiles("B:*.DEF");
  k.SetCursor(8, 0);
  k.ShowText("Name: ");
  std::string name(10, ' ');
  k.EditField(name, 'F');
  k.SetCursor(9, 0);
  if (name == "\x1b") {
    k.ShowText("Cancelled");
  } else {
    k.ShowText("You typed [" + name.substr(0, name.find('\r')) + "]");
  }
  k.SetCursor(10, 0);
  k.ShowText("Choose A or B (Esc): ");
  int pos = k.ChooseKey(
      "\x1b"
      "AB");
  k.ShowText("chose " + std::to_string(pos));
  k.SetCursor(11, 0);
  k.ShowText("Keys (Esc ends):");
  k.SetCursor(k.screenRows() - 1, 0);
  k.HighlightOn();
  k.ShowText("bottom row");
  k.HighlightOff();
  for (;;) {
    std::string key = k.ReadKey();
    if (key == "\x1b") break;
    k.SetCursor(12, 0);
    k.ClearToEndOfLine();
    k.ShowText("key " + std::to_string(static_cast<unsigned char>(key[0])));
  }
}

void Progress(vko::Kernel& k) {
  for (int n = 1; n <= 20000; ++n) {
    k.ClearScreen();
    k.ShowText("record " + std::to_string(n));
  }
  k.NewLine();
  k.ShowText("done");
  k.ReadKey();
}

}  // namespace

int main(int argc, char** argv) {
  NoFilesDos dos;
  vko::KernelOptions options;
  options.chained = argc > 1 && std::strcmp(argv[1], "chained") == 0;
  auto made = vko::MakeKernel(dos, options);
  if (!made) {
    std::fprintf(stderr, "vko_terminal_demo: %s\n", made.problem().c_str());
    return 2;
  }
  auto kernel = std::move(made).value();
  try {
    if (argc > 1 && std::strcmp(argv[1], "progress") == 0) {
      Progress(*kernel);
    } else {
      Run(*kernel);
    }
  } catch (const vko::KeysExhausted& why) {
    std::cerr << "vko_terminal_demo: " << why.reason << "\n";  // said while the screen is up
    return 3;
  }
  if (argc > 1 && std::strcmp(argv[1], "chain") == 0) {
    char* next[] = {argv[0], nullptr};
    execv("/proc/self/exe", next);
    return 4;
  }
  return 0;
}
