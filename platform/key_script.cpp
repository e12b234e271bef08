#include "platform/key_script.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/keys.h"
#include "platform/pc_charset.h"
#include "platform/run_time_error.h"

namespace vko {
namespace {

constexpr std::array<std::pair<std::string_view, char>, 20> kNamedKeys = {{
    {"Enter", keys::kEnter},
    {"Esc", keys::kEsc},
    {"Up", keys::kUp},
    {"Down", keys::kDown},
    {"Left", keys::kLeft},
    {"Right", keys::kRight},
    {"Home", keys::kHome},
    {"End", keys::kEnd},
    {"Ins", keys::kIns},
    {"Del", keys::kDel},
    {"Backspace", keys::kBackspace},
    {"Tab", keys::kTab},
    {"BackTab", keys::kBackTab},
    {"PgUp", keys::kPageUp},
    {"PgDn", keys::kPageDown},
    {"CtrlLeft", keys::kCtrlLeft},
    {"CtrlRight", keys::kCtrlRight},
    {"Space", ' '},
    {"F1", keys::kF1},
    {"CtrlK", keys::kClearToEnd},
}};

// Offsets count from 0 but messages count from 1: in "A{Nope}B" the brace is at offset 1 and is
// reported as byte 2.
std::string Place(size_t offset) { return " at byte " + std::to_string(offset + 1); }

// The PC code of each ASCII character, -1 where there is none or where the
// character is not a key by itself (controls, the line ends, "{").
struct AsciiKeys {
  // Wider than a char so that -1 stays distinct from every PC code up to 255.
  std::array<int, 128> code{};
  AsciiKeys() {
    for (int c = 0; c < 128; ++c) {
      const char ch = static_cast<char>(c);
      const std::optional<unsigned char> byte = Utf8CharToPc(std::string_view(&ch, 1));
      code[static_cast<size_t>(c)] = c != '{' && byte && *byte >= 32 ? *byte : -1;
    }
  }
};

// Made at start-up: every key taken reads it.
const AsciiKeys kAsciiKeys;

// Everything but a plain character, which NextScriptKey takes itself.
// `base` is the place of script[0] in the whole script (for the places
// errors name). Unless `whole`, the script may go on beyond the view: a key
// the view cuts short sets `needMore` instead of an error.
std::optional<ScriptKey> DecodeKey(std::string_view script, size_t& at, std::string& error,
                                   size_t base, bool whole, bool& needMore) {
  // Kept across the loop, so a line end between {Poll} and its key does not lose the mark.
  bool ahead = false;
  // By now `at` may have moved past line ends and {Poll} marks. The caller must drop that progress
  // and decode again from the old place, or the mark would be forgotten.
  const auto more = [&]() -> std::optional<ScriptKey> {
    needMore = true;
    return std::nullopt;
  };
  while (at < script.size()) {
    const unsigned char c = static_cast<unsigned char>(script[at]);
    if (c < 128 && kAsciiKeys.code[c] >= 0) {
      ++at;
      return ScriptKey{static_cast<char>(kAsciiKeys.code[c]), ahead};
    }
    if (c == '\n' || c == '\r') {
      ++at;
    } else if (c == '{') {
      // A "{" that is the last byte of the view fails this test, finds no "}" below and so asks
      // for more text, since the next byte may be a second "{".
      if (at + 1 < script.size() && script[at + 1] == '{') {
        at += 2;
        return ScriptKey{'{', ahead};
      }
      const size_t close = script.find('}', at);
      if (close == std::string_view::npos) {
        if (!whole) return more();
        error = "unclosed key name" + Place(base + at);
        return std::nullopt;
      }
      const std::string_view name = script.substr(at + 1, close - at - 1);
      if (name == "Poll") {
        ahead = true;
        at = close + 1;
        continue;
      }
      for (const auto& [keyName, code] : kNamedKeys) {
        if (keyName == name) {
          at = close + 1;
          return ScriptKey{code, ahead};
        }
      }
      error = "unknown key {" + std::string(name) + "}" + Place(base + at);
      return std::nullopt;
    } else {
      const int len = Utf8SequenceLength(c);
      // A character split by the edge of the view is not a fault yet: with only the first byte of
      // the two-byte "Ä" in view, more text is asked for.
      if (len > 0 && at + static_cast<size_t>(len) > script.size() && !whole) return more();
      std::optional<unsigned char> byte;
      if (len > 0 && at + static_cast<size_t>(len) <= script.size()) {
        byte = Utf8CharToPc(script.substr(at, static_cast<size_t>(len)));
      }
      if (!byte || *byte < 32) {
        // Control codes are the special keys; the script names them instead.
        error = "character without a printable PC code" + Place(base + at);
        return std::nullopt;
      }
      at += static_cast<size_t>(len);
      return ScriptKey{static_cast<char>(*byte), ahead};
    }
  }
  // A view that held only line ends and marks proves nothing about the end of the script unless it
  // is whole.
  if (!whole) return more();
  if (ahead) error = "{Poll} at the end of the script marks no key";
  return std::nullopt;
}

// A plain character: one table lookup.
std::optional<ScriptKey> PlainKey(std::string_view script, size_t& at) {
  if (at < script.size()) {
    const unsigned char c = static_cast<unsigned char>(script[at]);
    if (c < 128) {
      const int code = kAsciiKeys.code[c];
      if (code >= 0) {
        ++at;
        return ScriptKey{static_cast<char>(code), false};
      }
    }
  }
  return std::nullopt;
}

// The key of `script` at byte `at`, with `at` moved past it (and past the
// line ends and {Poll} marks before it); nullopt at the end of the script,
// and on a syntax error, which sets `error` to a sentence naming the problem
// and its place.
std::optional<ScriptKey> NextScriptKey(std::string_view script, size_t& at, std::string& error) {
  // Most of a script is plain characters.
  if (const std::optional<ScriptKey> key = PlainKey(script, at)) return key;
  bool needMore = false;
  return DecodeKey(script, at, error, 0, true, needMore);
}

}  // namespace

// size_ is taken from buffer_, which is declared first and already filled; `text` has been moved
// from by then.
ScriptText::ScriptText(std::string text) : buffer_(std::move(text)), size_(buffer_.size()) {}

std::optional<ScriptText> ScriptText::Open(const std::string& path, size_t chunk) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  ScriptText text{std::string()};
  text.fd_ = fd;
  text.size_ = static_cast<size_t>(st.st_size);
  text.chunk_ = std::max<size_t>(chunk, 1);
  text.ended_ = false;
  return text;
}

ScriptText::ScriptText(ScriptText&& other) noexcept
    : buffer_(std::move(other.buffer_)),
      start_(other.start_),
      size_(other.size_),
      chunk_(other.chunk_),
      fd_(std::exchange(other.fd_, -1)),
      ended_(other.ended_) {}

ScriptText& ScriptText::operator=(ScriptText&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    buffer_ = std::move(other.buffer_);
    start_ = other.start_;
    size_ = other.size_;
    chunk_ = other.chunk_;
    fd_ = std::exchange(other.fd_, -1);
    ended_ = other.ended_;
  }
  return *this;
}

ScriptText::~ScriptText() {
  if (fd_ >= 0) ::close(fd_);
}

ScriptText::Window ScriptText::From(size_t at, size_t want) {
  if (fd_ < 0) {
    const size_t from = std::min(at, buffer_.size());
    return {std::string_view(buffer_).substr(from), true};
  }
  if (at < start_ || at > start_ + buffer_.size()) {
    // Outside what is held: start again there.
    buffer_.clear();
    start_ = at;
    ended_ = at > size_;
  } else if (at - start_ >= chunk_) {
    buffer_.erase(0, at - start_);  // what was taken is let go
    start_ = at;
  }
  while (!ended_ && start_ + buffer_.size() < at + want) {
    const size_t held = buffer_.size();
    size_t ask = std::max(chunk_, at + want - start_ - held);
    // The room read into is cleared first: up to the size the file had when
    // opened and one byte more, which finds its end, is enough (a file that
    // has grown since is read on a chunk at a time).
    const size_t from = start_ + held;
    if (from <= size_) ask = std::min(ask, size_ - from + 1);
    buffer_.resize(held + ask);
    ssize_t n = 0;
    do {
      n = ::pread(fd_, buffer_.data() + held, ask, static_cast<off_t>(from));
    } while (n < 0 && errno == EINTR);
    const size_t got = n > 0 ? static_cast<size_t>(n) : 0;
    buffer_.resize(held + got);
    if (got < ask) ended_ = true;  // the end, or a read that failed: the script ends there
  }
  return {std::string_view(buffer_).substr(at - start_), ended_};
}

namespace {

// A key through a window of the text: enough for any key, widened when a
// key is cut short by its edge.
[[gnu::noinline]] std::optional<ScriptKey> KeyThroughWindow(ScriptText& text, size_t& at,
                                                            std::string& error) {
  size_t want = std::clamp<size_t>(text.chunk(), 1, 64);
  for (;;) {
    const ScriptText::Window window = text.From(at, want);
    size_t within = 0;
    bool needMore = false;
    const std::optional<ScriptKey> key =
        DecodeKey(window.text, within, error, at, window.toEnd, needMore);
    if (!needMore) {
      at += within;
      return key;
    }
    // With a chunk of 4, "{Enter}" first shows as "{Ent" and is decoded again from its brace with
    // 8 bytes wanted. The doubling ends at the latest when the window reaches the end of the
    // script, because DecodeKey then reports a fault instead of asking.
    want *= 2;
  }
}

// The key of `text` at byte `at`, as for a text held whole.
std::optional<ScriptKey> NextScriptKey(ScriptText& text, size_t& at, std::string& error) {
  // Most of a script is plain characters, and most keys are held whole
  // already: only a key the held bytes cut short needs the window.
  if (const std::string_view held = text.HeldFrom(at); !held.empty()) {
    size_t within = 0;
    if (const std::optional<ScriptKey> key = PlainKey(held, within)) {
      ++at;
      return key;
    }
    // The held bytes are treated as possibly incomplete even at the end of the file, so the end of
    // the script and an unclosed name are settled by KeyThroughWindow. `at` stays put until a
    // decode has succeeded or failed for good.
    bool needMore = false;
    const std::optional<ScriptKey> key = DecodeKey(held, within, error, at, false, needMore);
    if (!needMore) {
      at += within;
      return key;
    }
  }
  return KeyThroughWindow(text, at, error);
}

}  // namespace

Result<size_t> CountScriptKeys(ScriptText& text, size_t from) {
  size_t count = 0;
  size_t at = from;
  std::string error;
  while (NextScriptKey(text, at, error)) ++count;
  if (!error.empty()) return Problem{error};
  return count;
}

Result<std::deque<ScriptKey>> ParseKeyScript(std::string_view script) {
  std::deque<ScriptKey> keys;
  size_t at = 0;
  std::string error;
  while (const std::optional<ScriptKey> key = NextScriptKey(script, at, error)) {
    keys.push_back(*key);
  }
  if (!error.empty()) return Problem{error};
  return keys;
}

Result<size_t> CountScriptKeys(std::string_view script) {
  size_t count = 0;
  size_t at = 0;
  std::string error;
  while (NextScriptKey(script, at, error)) ++count;
  if (!error.empty()) return Problem{error};
  return count;
}

ScriptTextKeys::ScriptTextKeys(std::string script, size_t count)
    : ScriptTextKeys(ScriptText(std::move(script)), count, 0) {}

ScriptTextKeys::ScriptTextKeys(ScriptText text, size_t count, size_t at)
    : text_(std::move(text)), at_(std::min(at, text_.size())), remaining_(count) {
  Decode();
}

// Afterwards next_ is the key to hand out, nextAt_ the place its decoding began and at_ the place
// behind it. In "{Enter}Ä" followed by a line end and "B", after two keys nextAt_ is 9, the line
// end before "B".
void ScriptTextKeys::Decode() {
  nextAt_ = at_;
  std::string error;
  next_ = remaining_ > 0 ? NextScriptKey(text_, at_, error) : std::nullopt;
  // End and fault alike finish the keys, so remaining_ is 0 exactly when next_ is empty.
  if (!next_) remaining_ = 0;
}

void ScriptTextKeys::Skip(size_t count) {
  for (size_t i = 0; i < count && next_; ++i) Take();
}

// Needs a key in next_, which the callers check. The code is copied first because Decode replaces
// next_.
char ScriptTextKeys::Take() {
  const char code = next_->code;
  --remaining_;
  Decode();
  return code;
}

char ScriptTextKeys::WaitKey() {
  if (!next_) throw KeysExhausted{};
  return Take();
}

std::optional<char> ScriptTextKeys::PollKey() {
  // An unmarked key stays where it is for the next wait.
  if (!next_ || !next_->typedAhead) return std::nullopt;
  return Take();
}

// Stops before the first special key and leaves it for WaitKey. With "ab{Enter}c" and room for 10,
// "a" comes from next_, "b" from the held text, the brace ends the inner loop, Decode yields Enter
// and the result is 2.
size_t ScriptTextKeys::TakeCharacters(char* out, size_t max) {
  size_t n = 0;
  // The cast matters: "Ä" is code 0x8E, which is negative in a signed char and would look like a
  // special key.
  while (n < max && next_ && static_cast<unsigned char>(next_->code) >= 32) {
    // next_ is decoded already; the keys after it start at at_.
    out[n++] = next_->code;
    --remaining_;
    const std::string_view held = text_.HeldFrom(at_);
    // remaining_ now counts only the keys after next_, so the run can pass neither the script's
    // key count, the room in `out` nor the held bytes.
    const size_t most = std::min({max - n, remaining_, held.size()});
    size_t plain = 0;
    while (plain < most) {
      const unsigned char c = static_cast<unsigned char>(held[plain]);
      if (c >= 128 || kAsciiKeys.code[c] < 0) break;  // anything else is decoded
      out[n + plain] = static_cast<char>(kAsciiKeys.code[c]);
      ++plain;
    }
    n += plain;
    at_ += plain;
    remaining_ -= plain;
    // Brings next_ and nextAt_ back in step with at_, reading more of the file if the held text
    // ran out.
    Decode();
  }
  return n;
}

ScriptKeys ScriptKeys::FromText(std::string_view script) {
  Result<std::deque<ScriptKey>> keys = ParseKeyScript(script);
  if (!keys) throw std::invalid_argument("key script: " + keys.problem());
  return ScriptKeys(std::move(keys).value());
}

char ScriptKeys::WaitKey() {
  if (keys_.empty()) throw KeysExhausted{};
  char code = keys_.front().code;
  keys_.pop_front();
  return code;
}

size_t ScriptKeys::TakeCharacters(char* out, size_t max) {
  size_t n = 0;
  // The same rule as in ScriptTextKeys: codes from 32 up are characters, {Space} included, and
  // {Poll} marks do not matter here.
  while (n < max && !keys_.empty() && static_cast<unsigned char>(keys_.front().code) >= 32) {
    out[n++] = keys_.front().code;
    keys_.pop_front();
  }
  return n;
}

std::optional<char> ScriptKeys::PollKey() {
  if (keys_.empty() || !keys_.front().typedAhead) return std::nullopt;
  char code = keys_.front().code;
  keys_.pop_front();
  return code;
}

}  // namespace vko
