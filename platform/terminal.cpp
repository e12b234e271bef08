#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/hand_down.h"
#include "platform/held_output.h"
#include "platform/run_time_error.h"

namespace vko {
namespace {

// Keys typed ahead and already read from the terminal when a program chains
// to the next one are handed down so that the next program gets them, as
// the keyboard buffer of the old system kept them across program starts;
// this many at most.
constexpr size_t kMaxTypeAhead = 256;
// Long enough for the rest of an escape sequence to arrive over a network.
constexpr int kEscapeTimeoutMs = 60;
constexpr const char* kTerminalGone = "the terminal has gone away";
// The least time between two drawings of the screen outside key waits.
constexpr std::chrono::milliseconds kDrawInterval{30};
// The least time between two looks at the terminal of PollKey.
constexpr std::chrono::milliseconds kPollInterval{10};

// What the signal handlers need; only async-signal-safe calls touch it there.
struct TerminalState {
  volatile sig_atomic_t active = 0;
  int inFd = -1;
  int outFd = -1;
  termios original{};
  termios raw{};
  int wakeRead = -1;  // self-pipe: a handler wakes the key wait
  int wakeWrite = -1;
  volatile sig_atomic_t stopRequested = 0;
  volatile sig_atomic_t redraw = 0;
  std::terminate_handler previousTerminate = nullptr;
};
TerminalState g_state;

// What the program says on std::cerr while the screen is up would land on the
// alternate screen and vanish with it; it is held and written out once the
// terminal is given back.
std::stringbuf g_heldErrors;
std::streambuf* g_previousErrors = nullptr;

void HoldErrors() {
  if (g_previousErrors == nullptr) g_previousErrors = std::cerr.rdbuf(&g_heldErrors);
}

// Not for signal handlers: a fatal signal loses what was held.
void ReleaseErrors() {
  if (g_previousErrors == nullptr) return;
  std::cerr.rdbuf(g_previousErrors);
  g_previousErrors = nullptr;
  const std::string held = g_heldErrors.str();
  g_heldErrors.str(std::string());
  std::cerr << held << std::flush;
}

constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?7h";
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[r\x1b[?25h\x1b[?1049l";

void WriteRaw(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, bytes, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {  // a non-blocking descriptor
        pollfd p = {fd, POLLOUT, 0};
        if (poll(&p, 1, 1000) > 0) continue;
      }
      return;  // a terminal that is gone cannot be drawn on
    }
    bytes += w;
    n -= static_cast<size_t>(w);
  }
}

// Async-signal-safe. Settings change once the output is drained, and unread
// input is kept (TCSADRAIN, not TCSAFLUSH): keys typed while one program
// chains to the next belong to the next one. SIGTTOU is held meanwhile: when
// Ctrl+Z has stopped a parent process first (make, a shell script), the
// user's shell may already own the terminal, and a background process that
// changes its settings would be stopped before it has given them back.
void RestoreTerminal() {
  if (!g_state.active) return;
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  WriteRaw(g_state.outFd, kLeaveSequence, sizeof kLeaveSequence - 1);
  tcsetattr(g_state.inFd, TCSADRAIN, &g_state.original);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Async-signal-safe. Whether the program's process group owns the terminal.
bool InForeground() { return tcgetpgrp(g_state.inFd) == getpgrp(); }

// Async-signal-safe.
void EnterTerminal() {
  if (!g_state.active) return;
  tcsetattr(g_state.inFd, TCSADRAIN, &g_state.raw);
  WriteRaw(g_state.outFd, kEnterSequence, sizeof kEnterSequence - 1);
}

void Wake() {
  if (g_state.wakeWrite >= 0) {
    int saved = errno;
    char b = 1;
    [[maybe_unused]] ssize_t w = write(g_state.wakeWrite, &b, 1);
    errno = saved;
  }
}

void OnStopSignal(int sig) {
  if (g_state.stopRequested) {
    RestoreTerminal();
    WriteAllHeldOutput();
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  g_state.stopRequested = 1;
  Wake();
}

void OnSuspend(int) {
  int saved = errno;
  RestoreTerminal();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  struct sigaction sa {};
  sa.sa_handler = OnSuspend;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
  errno = saved;
}

// Continued in the background (`bg`, or a SIGCONT before the shell hands the
// terminal over) the screen stays away: the terminal belongs to the shell.
// The program stops at its next read of the terminal, and the SIGCONT of
// `fg` brings the screen back.
void OnContinue(int) {
  int saved = errno;
  if (!InForeground()) {
    errno = saved;
    return;
  }
  EnterTerminal();
  g_state.redraw = 1;
  Wake();
  errno = saved;
}

void OnResize(int) {
  g_state.redraw = 1;
  Wake();
}

void OnFatal(int sig) {
  RestoreTerminal();
  WriteAllHeldOutput();  // the lines printed so far, written by write(2) alone
  signal(sig, SIG_DFL);
  raise(sig);
}

void OnTerminate() {
  RestoreTerminal();
  g_state.active = 0;
  if (g_state.previousTerminate) g_state.previousTerminate();
  std::abort();
}

void AtExit() {
  RestoreTerminal();
  g_state.active = 0;
  ReleaseErrors();
}

void Install(int sig, void (*handler)(int), bool onlyIfDefault) {
  struct sigaction old {};
  sigaction(sig, nullptr, &old);
  if (onlyIfDefault && old.sa_handler != SIG_DFL) return;  // e.g. a sanitizer's
  if (old.sa_handler == SIG_IGN && sig != SIGTSTP && sig != SIGCONT && sig != SIGWINCH) return;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

std::string Hex(const void* data, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

// The bytes two hex digits each stand for; nullopt for anything else.
std::optional<std::string> FromHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  const auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  std::string bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]);
    const int low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// The settings the terminal had before the first program of the chain
// changed them. A handed-down value is only trusted if it is a cooked mode.
termios OriginalSettings(int fd, const termios& current) {
  termios inherited{};
  const std::optional<std::string> text = HandedDownValue(HandedDown::kTermios);
  const std::optional<std::string> bytes = text ? FromHex(*text) : std::nullopt;
  if (bytes && bytes->size() == sizeof inherited) {
    std::memcpy(&inherited, bytes->data(), sizeof inherited);
    if ((inherited.c_lflag & ICANON) && (inherited.c_lflag & ECHO)) return inherited;
  }
  (void)fd;
  HandDown(HandedDown::kTermios, Hex(&current, sizeof current));
  return current;
}

}  // namespace

std::optional<TerminalSize> QueryTerminalSize(int fd) {
  if (!isatty(fd)) return std::nullopt;
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return std::nullopt;
  return TerminalSize{ws.ws_row, ws.ws_col};
}

Result<std::unique_ptr<Terminal>> Terminal::Open(int inFd, int outFd) {
  if (g_state.active) return Problem{"the terminal is already in use"};
  termios current{};
  if (!isatty(inFd) || !isatty(outFd) || tcgetattr(inFd, &current) != 0)
    return Problem{"standard input and output are not a terminal"};
  int wake[2];
  if (pipe(wake) != 0)
    return Problem{std::string("cannot set up the terminal: ") + std::strerror(errno)};
  for (int fd : wake) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  g_state.inFd = inFd;
  g_state.outFd = outFd;
  g_state.wakeRead = wake[0];
  g_state.wakeWrite = wake[1];
  g_state.original = OriginalSettings(inFd, current);
  g_state.raw = g_state.original;
  // Raw input with signals kept (Ctrl+C, Ctrl+Z), no flow control so that
  // Ctrl+S and Ctrl+Q reach the program, output unprocessed.
  g_state.raw.c_iflag &= ~(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
  g_state.raw.c_oflag &= ~OPOST;
  g_state.raw.c_cflag |= CS8;
  g_state.raw.c_lflag &= ~(ECHO | ICANON | IEXTEN);
  g_state.raw.c_lflag |= ISIG;
  g_state.raw.c_cc[VMIN] = 1;
  g_state.raw.c_cc[VTIME] = 0;
  g_state.stopRequested = 0;
  // The first drawing checks the terminal's size like a redraw after a
  // resize: a program may start on a terminal smaller than its screen.
  g_state.redraw = 1;
  g_state.active = 1;
  if (tcsetattr(inFd, TCSADRAIN, &g_state.raw) != 0) {
    g_state.active = 0;
    const int err = errno;
    close(wake[0]);
    close(wake[1]);
    return Problem{std::string("cannot set the terminal to raw mode: ") + std::strerror(err)};
  }
  static bool handlersInstalled = false;
  if (!handlersInstalled) {
    handlersInstalled = true;
    std::atexit(AtExit);
    g_state.previousTerminate = std::set_terminate(OnTerminate);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) Install(sig, OnStopSignal, false);
    Install(SIGTSTP, OnSuspend, false);
    Install(SIGCONT, OnContinue, false);
    Install(SIGWINCH, OnResize, false);
    // Ctrl+\ (SIGQUIT) ends the program at once like a fatal signal.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT}) Install(sig, OnFatal, true);
    // A terminal that went away must not kill the program in a write.
    signal(SIGPIPE, SIG_IGN);
  }
  WriteRaw(outFd, kEnterSequence, sizeof kEnterSequence - 1);
  HoldErrors();
  return std::unique_ptr<Terminal>(new Terminal(inFd, outFd));
}

// VKO_TYPEAHEAD holds the decoded keys, then (after a "/") the bytes of a
// sequence not finished yet, such as an Esc whose wait for a following byte
// had not run out: the next program decodes them on.
Terminal::Terminal(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {
  if (const std::optional<std::string> text = HandedDownValue(HandedDown::kTypeAhead)) {
    const std::string_view value(*text);
    const size_t slash = value.find('/');
    const std::string_view keys = value.substr(0, slash);
    const std::string_view bytes =
        slash == std::string_view::npos ? std::string_view() : value.substr(slash + 1);
    auto each = [](std::string_view hex, auto take) {
      for (size_t i = 0; i + 1 < hex.size() && i / 2 < kMaxTypeAhead; i += 2) {
        const std::optional<std::string> byte = FromHex(hex.substr(i, 2));
        if (!byte) break;
        take(static_cast<unsigned char>((*byte)[0]));
      }
    };
    each(keys, [&](unsigned char key) { decoder_.Push(static_cast<char>(key)); });
    each(bytes, [&](unsigned char byte) { decoder_.Feed(byte); });
    StopHandingDown(HandedDown::kTypeAhead);
  }
}

void Terminal::HandDownTypeAhead() {
  const std::string queued = decoder_.Queued();
  const std::string& unfinished = decoder_.Unfinished();
  if (queued.empty() && unfinished.empty()) {
    if (handedDown_) StopHandingDown(HandedDown::kTypeAhead);
    handedDown_ = false;
    return;
  }
  const std::string kept = queued.substr(0, kMaxTypeAhead);
  std::string value = Hex(kept.data(), kept.size());
  if (!unfinished.empty()) value += "/" + Hex(unfinished.data(), unfinished.size());
  HandDown(HandedDown::kTypeAhead, value);
  handedDown_ = true;
}

Terminal::~Terminal() {
  RestoreTerminal();
  g_state.active = 0;
  ReleaseErrors();
  close(g_state.wakeRead);
  close(g_state.wakeWrite);
  g_state.wakeRead = g_state.wakeWrite = -1;
}

void Terminal::WriteAll(const std::string& bytes) { WriteRaw(outFd_, bytes.data(), bytes.size()); }

void Terminal::HandleSignalsSeen() {
  if (g_state.stopRequested) throw KeysExhausted{"the program was interrupted"};
  if (g_state.redraw && lastScreen_) Show(*lastScreen_, false);
}

Terminal::Input Terminal::ReadInput(int timeoutMs) {
  pollfd fds[2] = {{inFd_, POLLIN, 0}, {g_state.wakeRead, POLLIN, 0}};
  int n = poll(fds, 2, timeoutMs);
  if (n < 0) return errno == EINTR ? Input::kSignal : Input::kEnd;
  if (n == 0) return Input::kTimeout;
  if (fds[1].revents & POLLIN) {
    char drain[16];
    while (read(g_state.wakeRead, drain, sizeof drain) > 0) {
    }
  }
  if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return Input::kSignal;
  // A resize that came with the keys decides first whether the screen is
  // hidden, and so whether the keys count.
  if (g_state.redraw && lastScreen_) Show(*lastScreen_, false);
  unsigned char buffer[256];
  ssize_t got = read(inFd_, buffer, sizeof buffer);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return Input::kSignal;
  if (got <= 0) return Input::kEnd;  // the terminal is gone
  const size_t before = decoder_.queuedCount();
  for (ssize_t i = 0; i < got; ++i) decoder_.Feed(buffer[i]);
  if (decoder_.refused() != refusedSeen_) {
    refusedSeen_ = decoder_.refused();
    Bell();
  }
  RefuseKeysWhileHidden(before);
  return Input::kData;
}

void Terminal::RefuseKeysWhileHidden(size_t kept) {
  if (!tooSmall_) return;
  for (size_t n = decoder_.queuedCount(); n > kept; --n) Bell();
  decoder_.KeepOldest(kept);
}

// While the screen is hidden behind the request to enlarge the terminal,
// no key is taken: the keys read before it appeared wait for the screen to
// be shown again, and those typed meanwhile are refused (ReadInput).
char Terminal::WaitKey() {
  for (;;) {
    HandleSignalsSeen();
    if (!tooSmall_) {
      if (auto key = decoder_.Next()) {
        HandDownTypeAhead();
        return *key;
      }
    }
    Input got = ReadInput(decoder_.incomplete() ? kEscapeTimeoutMs : -1);
    if (got == Input::kEnd) throw KeysExhausted{kTerminalGone};
    if (got == Input::kTimeout) {
      const size_t before = decoder_.queuedCount();
      decoder_.Timeout();  // a lone Esc, typed while hidden or not
      RefuseKeysWhileHidden(before);
    }
    if (tooSmall_) HandDownTypeAhead();
  }
}

std::optional<char> Terminal::PollKey() {
  HandleSignalsSeen();
  if (tooSmall_) {
    if (ReadInput(0) == Input::kEnd) throw KeysExhausted{kTerminalGone};
    HandDownTypeAhead();
    return std::nullopt;
  }
  if (auto key = decoder_.Next()) {
    HandDownTypeAhead();
    return key;
  }
  // A job polls at every record: the terminal is asked at most every
  // kPollInterval, which a key typed to interrupt it does not notice.
  const auto now = std::chrono::steady_clock::now();
  if (!decoder_.incomplete() && now - lastPolled_ < kPollInterval) return std::nullopt;
  lastPolled_ = now;
  if (ReadInput(0) == Input::kEnd) throw KeysExhausted{kTerminalGone};
  if (tooSmall_) {  // hidden by a resize read with the keys, which were refused
    HandDownTypeAhead();
    return std::nullopt;
  }
  // An Esc alone may be the start of a sequence still on its way.
  if (decoder_.incomplete()) {
    if (ReadInput(kEscapeTimeoutMs) == Input::kEnd) throw KeysExhausted{kTerminalGone};
    if (decoder_.incomplete()) decoder_.Timeout();
  }
  auto key = decoder_.Next();
  HandDownTypeAhead();
  return key;
}

void Terminal::DiscardPending() {
  tcflush(inFd_, TCIFLUSH);
  decoder_.Clear();
  HandDownTypeAhead();
}

// A job that shows its progress record by record would send the terminal a
// screen for every record, and wait for the terminal to take it: between
// key waits the screen is drawn at most every kDrawInterval (what changed
// meanwhile is drawn with the next one), and at every key wait that finds
// no key typed ahead always, so that the last state is what the terminal
// shows. (A key wait with keys typed ahead goes on at once, as output does.)
void Terminal::Show(const Screen& screen, bool atKeyWait) {
  lastScreen_ = &screen;
  const auto now = std::chrono::steady_clock::now();
  const bool goesOn = !atKeyWait || decoder_.queuedCount() > 0;
  if (goesOn && !g_state.redraw && now - lastDrawn_ < kDrawInterval) return;
  lastDrawn_ = now;
  if (g_state.redraw) {
    // Resumed or resized: the terminal's content is unknown, and it may now
    // be too small for the screen, which would garble it.
    g_state.redraw = 0;
    renderer_.Invalidate();
    auto size = QueryTerminalSize(outFd_);
    tooSmall_ = size && (size->rows < screen.rows() || size->columns < screen.columns());
    if (tooSmall_) {
      WriteAll("\x1b[0m\x1b[r\x1b[2J\x1b[HEnlarge the terminal to " +
               std::to_string(screen.rows()) + " rows and " + std::to_string(screen.columns()) +
               " columns.");
    }
  }
  if (tooSmall_) return;
  std::string out = renderer_.Render(screen);
  if (out.empty()) return;
  WriteAll("\x1b[?25l" + out + "\x1b[?25h");
}

void Terminal::Bell() { WriteAll("\a"); }

}  // namespace vko
