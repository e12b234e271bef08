// Test support: runs a shell command and returns what it printed, and quotes
// a text for the shell. Used by the tests that drive a real terminal (tmux).
#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace vko::testing {

inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
    pclose(p);
  }
  return out;
}

// `text` in single quotes, safe as one shell word whatever it holds.
inline std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace vko::testing
