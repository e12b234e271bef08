// Runs an installed program of the system as a child process, the way a
// user's shell would: with a key script, a screen file and a data directory,
// and collects its exit status, standard error and the screens it showed.
// End-to-end tests use it to drive the real executables through chaining.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace vko::testing {

struct ProcessResult {
  int exitStatus = -1;    // exit code, or 128 + signal number
  std::string errorText;  // standard error
  std::string screens;    // the screen file, UTF-8
  // The last screen shown before the program ended (last block of `screens`).
  std::string lastScreen() const;
};

struct ProcessRun {
  std::string program;  // file name in the program directory, e.g. "vko"
  std::vector<std::string> arguments;
  std::string keys;                                // key script text (VKO_KEYS syntax)
  std::map<std::string, std::string> environment;  // added to a clean environment
  int timeoutSeconds = 60;                         // the child is killed after this
};

// A scratch directory removed at destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The program directory of the build under test (VKO_PROGRAM_DIR).
std::string ProgramDir();

// A program directory and a data directory in `scratch`: the named files
// of the build copied into programs/ (the menu program started from there
// finds only these modules), data/ empty or holding the demo database.
struct Installation {
  std::string programs;
  std::string data;
  // A run of the menu program of this installation.
  ProcessRun Menu() const;
  // The installation as the programs see it: A: the programs, B: the data.
  std::unique_ptr<Dos> Drives() const;
};
Installation Install(const ScratchDir& scratch, const std::vector<std::string>& files,
                     bool withDemo);

// Runs `run` with VKO_KEYS, VKO_SCREEN and VKO_PRINTER pointing into `scratch`.
ProcessResult RunInstalled(const ProcessRun& run, const ScratchDir& scratch);

}  // namespace vko::testing
