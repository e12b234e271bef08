// Test support for the tests that drive a real terminal: a shell command's
// output, shell quoting, and a tmux server of the test's own with one
// session, driven with send-keys and read back with capture-pane.
#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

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
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// One tmux server named `server` (so that tests never meet each other or the
// user's own tmux) with the session "t"; the server is killed at destruction.
class TmuxSession {
 public:
  static bool Available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

  explicit TmuxSession(const std::string& server) : tmux_("tmux -L " + server + " -f /dev/null") {}
  ~TmuxSession() { Shell(tmux_ + " kill-server 2>/dev/null"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Runs `script` with sh in a new terminal of the given size.
  void Start(int rows, int columns, const std::string& script) const {
    Shell(tmux_ + " new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
          " -s t " + Quote("sh -c " + Quote(script)));
  }
  void Resize(int rows, int columns) const {
    Shell(tmux_ + " resize-window -t t -x " + std::to_string(columns) + " -y " +
          std::to_string(rows));
  }
  // The tmux command line of this server, for commands of a test's own.
  const std::string& Command() const { return tmux_; }
  std::string Capture() const { return Shell(tmux_ + " capture-pane -p -t t"); }
  // `keys` as send-keys takes them: words, key names separated by blanks.
  void Keys(const std::string& keys) const { Shell(tmux_ + " send-keys -t t " + keys); }

  // Waits (up to 30 s, for a loaded machine) until `done` holds for the
  // screen; returns the last screen either way.
  template <typename Done>
  std::string WaitUntil(Done done) const {
    std::string screen;
    for (int i = 0; i < 600; ++i) {
      screen = Capture();
      if (done(screen)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return screen;
  }
  std::string WaitFor(const std::string& text) const {
    return WaitUntil(
        [&](const std::string& screen) { return screen.find(text) != std::string::npos; });
  }

 private:
  std::string tmux_;
};

}  // namespace vko::testing
