#include "platform/terminal_keys.h"

#include "platform/keys.h"
#include "platform/pc_charset.h"

namespace vko {
namespace {

constexpr unsigned char kEscByte = 0x1B;

// The key of a finished CSI or SS3 sequence, 0 when it has none.
char CsiKey(const std::string& params, char final) {
  // Modifier parameter ("1;5C" is Ctrl+Right).
  std::string first = params.substr(0, params.find(';'));
  std::string modifier;
  if (auto semi = params.find(';'); semi != std::string::npos) modifier = params.substr(semi + 1);
  bool ctrl = modifier == "5";
  switch (final) {
    case 'A': return keys::kUp;
    case 'B': return keys::kDown;
    case 'C': return ctrl ? keys::kCtrlRight : keys::kRight;
    case 'D': return ctrl ? keys::kCtrlLeft : keys::kLeft;
    case 'H': return keys::kHome;
    case 'F': return keys::kEnd;
    case 'Z': return keys::kBackTab;
    case 'P': return first.empty() || first == "1" ? keys::kF1 : 0;  // SS3 P, CSI 1;2P
    case '~':
      if (first == "11") return keys::kF1;
      if (first == "1" || first == "7") return keys::kHome;
      if (first == "2") return keys::kIns;
      if (first == "3") return keys::kDel;
      if (first == "4" || first == "8") return keys::kEnd;
      if (first == "5") return keys::kPageUp;
      if (first == "6") return keys::kPageDown;
      return 0;
    default: return 0;
  }
}

}  // namespace

void KeyDecoder::Feed(unsigned char byte) {
  if (!pending_.empty() && static_cast<unsigned char>(pending_[0]) == kEscByte) {
    if (pending_.size() == 1) {
      if (byte == '[' || byte == 'O') {
        pending_ += static_cast<char>(byte);
        return;
      }
      // Esc followed by anything else: the Esc stands alone.
      pending_.clear();
      keys_.push_back(keys::kEsc);
      Feed(byte);
      return;
    }
    bool ss3 = pending_[1] == 'O';
    bool consoleFunctionKey = !ss3 && pending_.size() == 2 && byte == '[';  // "ESC [ [ A"
    pending_ += static_cast<char>(byte);
    // SS3: one final byte. CSI: parameter bytes 30h-3Fh, intermediates
    // 20h-2Fh, a final byte 40h-7Eh.
    if (consoleFunctionKey) return;
    if (ss3 || (byte >= 0x40 && byte <= 0x7E)) {
      FinishEscape();
    } else if (byte < 0x20 || pending_.size() > 16) {
      pending_.clear();  // not a sequence after all: drop it
    }
    return;
  }
  if (!pending_.empty()) {  // inside a UTF-8 sequence
    if ((byte & 0xC0) != 0x80) {
      ++refused_;
      pending_.clear();
      Feed(byte);
      return;
    }
    pending_ += static_cast<char>(byte);
    if (static_cast<int>(pending_.size()) ==
        Utf8SequenceLength(static_cast<unsigned char>(pending_[0]))) {
      FinishUtf8();
    }
    return;
  }
  if (byte == kEscByte) {
    pending_ = static_cast<char>(byte);
  } else if (byte == 0x7F || byte == 0x08) {
    keys_.push_back(keys::kBackspace);
  } else if (byte == '\n') {
    keys_.push_back(keys::kEnter);
  } else if (byte < 0x80) {
    if (byte != 0 && byte < 0x1C) {
      keys_.push_back(static_cast<char>(byte));
    } else if (byte >= 0x20) {
      keys_.push_back(static_cast<char>(byte));
    }
  } else if (Utf8SequenceLength(byte) > 1) {
    pending_ = static_cast<char>(byte);
  } else {
    ++refused_;
  }
}

void KeyDecoder::FinishEscape() {
  std::string seq = std::move(pending_);
  pending_.clear();
  char final = seq.back();
  std::string params = seq.substr(2, seq.size() - 3);
  // A console function key: "ESC [ [ A" is F1, the others are not used.
  if (!params.empty() && params[0] == '[') {
    if (params == "[" && final == 'A') keys_.push_back(keys::kF1);
    return;
  }
  if (char key = CsiKey(params, final)) keys_.push_back(key);
}

void KeyDecoder::FinishUtf8() {
  std::optional<unsigned char> byte = Utf8CharToPc(pending_);
  pending_.clear();
  // Only printable PC characters: glyphs of the control range would pose as
  // special keys.
  if (byte && *byte >= 0x20) {
    keys_.push_back(static_cast<char>(*byte));
  } else {
    ++refused_;
  }
}

void KeyDecoder::Timeout() {
  if (pending_.empty()) return;
  if (pending_ == "\x1b")
    keys_.push_back(keys::kEsc);
  else if (static_cast<unsigned char>(pending_[0]) != kEscByte)
    ++refused_;
  // "ESC [" or "ESC O" cut off: Alt+[ or Alt+O; taken as Esc and the letter.
  else if (pending_.size() == 2) {
    keys_.push_back(keys::kEsc);
    keys_.push_back(pending_[1]);
  }
  pending_.clear();
}

std::optional<char> KeyDecoder::Next() {
  if (keys_.empty()) return std::nullopt;
  char key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace vko
