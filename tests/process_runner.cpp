/*
 * Lays out a throwaway installation in a scratch directory and runs one program there as a child
 * process, exchanging only files with it: the keys are written before the start, the screens and
 * standard error read back after the end. Install copies the programs, Menu and Drives describe
 * that layout to a child and to the test itself, and RunInstalled does the run. The files have
 * fixed names, so runs sharing a scratch directory must follow one another, and each replaces the
 * keys and error text of the last.
 */
#include "tests/process_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/hand_down.h"
#include "platform/posix_dos.h"

namespace vko::testing {
namespace {

// A file that can't be opened reads as empty text, so a child that made no screen file simply has
// no screens.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace

std::string ProcessResult::lastScreen() const {
  // Screens are separated by a line of its own; take the text after the
  // second-to-last separator. The separator is any line starting with "----".
  std::vector<std::string> blocks;
  std::string current;
  std::istringstream in(screens);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("----", 0) == 0) {
      blocks.push_back(current);
      current.clear();
    } else {
      current += line + "\n";
    }
  }
  // Text after the last separator is a block only when there is some: "a", "----" gives "a" as the
  // last screen, and "a", "----", "b" gives "b".
  if (!current.empty()) blocks.push_back(current);
  return blocks.empty() ? std::string() : blocks.back();
}

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vko-e2e-XXXXXX").string();
  // mkdtemp writes the unique name over the X's, so pattern is the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ProgramDir() { return EnvironmentSetting("VKO_PROGRAM_DIR").value_or("bin"); }

Installation Install(const ScratchDir& scratch, const std::vector<std::string>& files,
                     bool withDemo) {
  namespace fs = std::filesystem;
  Installation inst{scratch.path() + "/programs", scratch.path() + "/data"};
  fs::create_directories(inst.programs);
  fs::create_directories(inst.data);
  for (const std::string& file : files) {
    fs::copy_file(ProgramDir() + "/" + file, inst.programs + "/" + file);
  }
  if (withDemo &&
      std::system(
          ("\"" + ProgramDir() + "/vkotool\" demo \"" + inst.data + "\" >/dev/null").c_str()) !=
          0) {
    throw std::runtime_error("vkotool demo failed");
  }
  return inst;
}

ProcessRun Installation::Menu() const {
  ProcessRun run;
  run.program = programs + "/vko";
  run.environment = {{"VKO_PROGRAM_DIR", programs}, {"VKO_DATA", data}};
  return run;
}

std::unique_ptr<Dos> Installation::Drives() const {
  DriveConfig config;
  config.drives['A'] = programs;
  config.drives['B'] = data;
  return MakePosixDos(config);
}

ProcessResult RunInstalled(const ProcessRun& run, const ScratchDir& scratch) {
  const std::string keysPath = scratch.path() + "/keys.txt";
  const std::string screenPath = scratch.path() + "/screens.txt";
  const std::string errorPath = scratch.path() + "/stderr.txt";
  WriteWholeFile(keysPath, run.keys);
  std::filesystem::remove(screenPath);
  const std::string configPath = scratch.path() + "/vko.conf";
  // A test may put its own vko.conf into the scratch directory before the run; it is kept.
  if (!std::filesystem::exists(configPath)) WriteWholeFile(configPath, "");

  std::map<std::string, std::string> env = {
      {"PATH", "/usr/bin:/bin"},
      {"HOME", scratch.path()},
      {"VKO_PROGRAM_DIR", ProgramDir()},
      {"VKO_KEYS", keysPath},
      {"VKO_SCREEN", screenPath},
      {"VKO_PRINTER", scratch.path() + "/printer.txt"},
      {"VKO_CONFIG", scratch.path() + "/vko.conf"},
      {"XDG_RUNTIME_DIR", scratch.path()},
      {"TMPDIR", scratch.path()},
  };
  // The child inherits nothing from the test's environment. The run's own settings come last and
  // win, as when Menu replaces VKO_PROGRAM_DIR.
  for (const auto& [k, v] : run.environment) env[k] = v;

  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  // These pointers lead into envStrings, which must be complete before the first is taken, since
  // growing it could move the strings.
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::string exe =
      run.program.find('/') != std::string::npos ? run.program : ProgramDir() + "/" + run.program;
  std::vector<std::string> argStrings = {exe};
  argStrings.insert(argStrings.end(), run.arguments.begin(), run.arguments.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDWR);
    int err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(err, 2);
    // A process group of its own lets the timeout below reach whatever the child has started as
    // well.
    setpgid(0, 0);
    execve(exe.c_str(), argv.data(), envp.data());
    _exit(127);
  }

  ProcessResult result;
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.timeoutSeconds);
  while (true) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      // The second kill covers a child that has not yet reached setpgid, when no group has its
      // number. A run that times out reports 128 + 9 = 137.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.errorText = ReadWholeFile(errorPath);
  result.screens = ReadWholeFile(screenPath);
  return result;
}

}  // namespace vko::testing
