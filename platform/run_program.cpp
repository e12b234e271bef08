/*
 * Looks up executables and replaces the process through execv, which searches no path itself, so a
 * bare name has to go through FindOnPath first.
 */
#include "platform/run_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace vko {

std::string FindOnPath(std::string_view name) {
  if (name.find('/') != std::string_view::npos) {
    return access(std::string(name).c_str(), X_OK) == 0 ? std::string(name) : std::string();
  }
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    // An empty entry means the current directory: "/bin::/usr/bin" tries "/bin", "." and
    // "/usr/bin".
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + std::string(name);
    std::error_code ec;
    // Directories usually have execute permission too, so access alone would accept one.
    if (std::filesystem::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    // Tested after the lookup, so the last entry, which no colon follows, is still tried.
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

std::string RunningProgramDirectory() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec).string();
  return exe.parent_path().string();
}

std::string ReplaceProcess(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // execv finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  execv(path.c_str(), argv.data());
  return path + ": " + std::strerror(errno);
}

}  // namespace vko
