// Choosing the kernel a program runs with.
//
//   VKO_KEYS=FILE   a scripted run: keys from the key script FILE (25 x 80
//                   unless a size is configured). The first program of a
//                   chain checks the whole script; the keys used so far, the
//                   byte where the next one starts, the keys left and the
//                   script's size are handed to chained programs in
//                   VKO_KEYS_USED ("USED,OFFSET,LEFT,SIZE:FILE"), so that a
//                   chain of programs reads one script from start to end.
//   otherwise       the terminal, if standard input and output are one; the
//                   screen is the configured size, else the terminal's size
//                   at start (24 to 52 rows, 80 to 255 columns).
//   VKO_SCREEN=FILE in either case, the screen is appended to FILE at every
//                   key wait.
// Print jobs go to the configured file or command.
//
// A kernel that cannot be made (no terminal and no key script, a bad script,
// a terminal smaller than the screen for the first program) is a Result with
// one line of explanation; nothing is thrown.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/dos.h"
#include "platform/kernel.h"
#include "platform/result.h"

namespace vko {

struct DriveConfig;

struct KernelOptions {
  std::optional<int> screenRows;
  std::optional<int> screenColumns;
  std::string printerFile;     // print jobs appended here, or
  std::string printerCommand;  // piped to this command
  // A program chained to inside a running system goes ahead on a terminal
  // smaller than its screen and asks for it to be enlarged, as when the
  // terminal shrinks during a run; the first program refuses to start.
  bool chained = false;
};

// Makes the programs of this run, this one first, read their keys from the
// key script at `path` (an absolute path), from its first key on.
void StartKeyScript(const std::string& path);

// Makes the kernel from the environment and `options`, or says why it
// cannot be made.
Result<std::unique_ptr<Kernel>> MakeKernel(Dos& dos, const KernelOptions& options);

// The same with the screen size and printer of a loaded configuration.
// `chained` as in KernelOptions.
Result<std::unique_ptr<Kernel>> MakeKernelFromEnvironment(Dos& dos, const DriveConfig& config,
                                                          bool chained = false);

}  // namespace vko
