// Chaining by exec (rules in exec_chainer.h).
#include "platform/exec_chainer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/dos_name.h"
#include "platform/hand_down.h"
#include "platform/held_output.h"

extern char** environ;

namespace vko {
namespace {

// The regular-file test is needed because a directory normally carries execute permission too, so
// access() alone would accept one. stat() follows symbolic links, so a link to an executable file
// passes.
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string Lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

class ExecChainer final : public Chainer {
 public:
  ExecChainer(std::string programDir, std::function<bool()> saveSession)
      : programDir_(std::move(programDir)), saveSession_(std::move(saveSession)) {}

  bool Start(std::string_view program) override {
    auto path = ResolveProgram(programDir_, program);
    if (!path) return false;
    // Saving comes after resolving, so a missing program leaves the session unwritten. An empty
    // saveSession_ counts as nothing to save.
    if (saveSession_ && !saveSession_()) return false;
    // What the next program must find: the values handed down at a start,
    // printed output still held in memory, and every stdio buffer.
    if (!HandDownBeforeNextProgram()) return false;
    // A failed write here raises a run-time error instead of making Start return false.
    FlushAllHeldOutput();
    std::fflush(nullptr);
    // ResolveProgram joins directory and name with "/", so rfind finds one: "/opt/bin/vkoquick"
    // gives "vkoquick".
    std::string arg0 = path->substr(path->rfind('/') + 1);
    char* argv[] = {arg0.data(), nullptr};
    ::execve(path->c_str(), argv, environ);
    return false;  // still here: it could not be started
  }
  bool Installed(std::string_view program) const override {
    return ResolveProgram(programDir_, program).has_value();
  }

 private:
  std::string programDir_;
  std::function<bool()> saveSession_;
};

}  // namespace

std::optional<std::string> ResolveProgram(const std::string& programDir, std::string_view program) {
  if (program.find(':') != std::string_view::npos) return std::nullopt;
  DosName n;
  if (CheckDosName(program, 'A', n) != 0) return std::nullopt;
  // An empty extension passes as well as EXE, so "VKOQUICK" and "VKOQUICK.EXE" resolve alike,
  // while "VKOQUICK.COM" gives nullopt.
  if (!n.ext.empty() && n.ext != "EXE") return std::nullopt;
  std::string want = Lower(n.base);
  std::string exact = programDir + "/" + want;
  if (IsExecutableFile(exact)) return exact;
  // Reached when the lower-case spelling is missing or not executable. readdir() promises no
  // order, so with both "VKOUTIL" and "VkoUtil" present either may be taken.
  DIR* d = ::opendir(programDir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d)) {
    if (Lower(e->d_name) != want) continue;
    std::string path = programDir + "/" + e->d_name;
    if (IsExecutableFile(path)) {
      found = path;
      // Leaves the loop instead of returning, so that the directory is closed on this path too.
      break;
    }
  }
  ::closedir(d);
  return found;
}

std::unique_ptr<Chainer> MakeExecChainer(std::string programDir,
                                         std::function<bool()> saveSession) {
  return std::make_unique<ExecChainer>(std::move(programDir), std::move(saveSession));
}

}  // namespace vko
