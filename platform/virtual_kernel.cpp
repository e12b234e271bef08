#include "platform/virtual_kernel.h"

#include <algorithm>
#include <array>

#include "platform/compare_form.h"
#include "platform/keys.h"

namespace vko {
namespace {

constexpr unsigned char kBellByte = 7;
constexpr int kListColumnWidth = 13;

bool IsAsciiLetter(unsigned char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}
bool IsDigit(unsigned char ch) { return ch >= '0' && ch <= '9'; }
// Printable PC characters; 255 is kept out of typed text because it is the
// high value that sorts above every real key.
bool IsPrintable(unsigned char ch) { return ch >= 32 && ch != 255; }

unsigned char UpperAscii(unsigned char ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<unsigned char>(ch - 32) : ch;
}

// Letters of the national characters at 80h-A5h (month names such as "Mär").
bool IsPcNationalLetter(unsigned char ch) { return ch >= 0x80 && ch <= 0xA5; }

bool IsNumberMode(char mode) { return mode == 'N' || (mode >= '0' && mode <= '9'); }

}  // namespace

namespace {

bool ModeAccepts(char mode, unsigned char ch) {
  switch (mode) {
    case 'F':
      // The characters of a DOS name, without the wildcards, the separators
      // and the blank.
      return IsAsciiLetter(ch) || IsDigit(ch) ||
             std::string_view("$%'-@{}~!#()&_^").find(static_cast<char>(ch)) !=
                 std::string_view::npos;
    case 'N':
      // The comma is taken so that a decimal comma reaches the reader of
      // the entry, which reads it as the point, instead of being dropped.
      return IsDigit(ch) ||
             std::string_view(" -+.,Ee").find(static_cast<char>(ch)) != std::string_view::npos;
    case 'D':
      return IsDigit(ch) || IsAsciiLetter(ch) || IsPcNationalLetter(ch) || ch == '-' || ch == ' ' ||
             ch == '*';
    case 'L':
    case 'C':
    default: return IsPrintable(ch);
  }
}

// What each kind of mode accepts, byte by byte: the field editor asks for
// every key typed.
struct ModeTables {
  std::array<std::array<bool, 256>, 4> accepts{};
  ModeTables() {
    const char modes[4] = {'F', 'N', 'D', 'C'};
    for (size_t m = 0; m < 4; ++m) {
      for (int ch = 0; ch < 256; ++ch) {
        accepts[m][static_cast<size_t>(ch)] = ModeAccepts(modes[m], static_cast<unsigned char>(ch));
      }
    }
  }
};
const ModeTables kModeTables;

}  // namespace

bool EditModeAccepts(char mode, unsigned char ch) {
  // A numeric field's type digit (its decimals) serves as its mode.
  const size_t m = mode == 'F' ? 0 : IsNumberMode(mode) ? 1 : mode == 'D' ? 2 : 3;
  return kModeTables.accepts[m][ch];
}

VirtualKernel::VirtualKernel(Dos& dos, int rows, int columns, KeySource& keys,
                             std::vector<Display*> displays, PrinterSink& printer)
    : dos_(dos),
      screen_(rows, columns),
      keys_(keys),
      displays_(std::move(displays)),
      printer_(printer) {
  // The special editing keys, in the order the browse module reads them.
  for (size_t i = 0; i < keys::kEditKeys.size(); ++i) {
    shared_.bytes[SharedArea::kEditKeys + i] = static_cast<uint8_t>(keys::kEditKeys[i]);
  }
}

void VirtualKernel::Refresh(bool atKeyWait) {
  for (Display* display : displays_) {
    if (frozen_ && display->honoursFreeze()) continue;
    display->Show(screen_, atKeyWait);
  }
}

void VirtualKernel::Bell() {
  ++bells_;
  for (Display* display : displays_) display->Bell();
}

char VirtualKernel::WaitKey() {
  for (;;) {
    Refresh(true);
    const char key = keys_.WaitKey();
    if (key != keys::kF1 || (helpHeading_.empty() && helpLines_.empty()) || printerOn_) return key;
    ShowHelp();
  }
}

void VirtualKernel::ShowHelp() {
  const int rows = screen_.rows();
  const int columns = screen_.columns();
  std::vector<Cell> saved;
  saved.reserve(static_cast<size_t>(rows) * columns);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) saved.push_back(screen_.cell(r, c));
  }
  const int row = screen_.cursorRow();
  const int column = screen_.cursorColumn();
  const bool highlight = highlight_;

  screen_.Clear();
  screen_.PutText(helpHeading_, true);
  screen_.SetCursor(2, 0);
  for (const std::string& line : helpLines_) {
    if (screen_.cursorRow() >= rows - 1) break;  // what does not fit is left out
    screen_.PutText(line.substr(0, static_cast<size_t>(columns)), false);
    screen_.NewLine();
  }
  Refresh(true);
  keys_.WaitKey();  // any key, Esc included, only ends the help

  screen_.Clear();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const Cell& cell = saved[static_cast<size_t>(r) * columns + c];
      if (cell.ch == ' ' && !cell.highlight) continue;
      screen_.SetCursor(r, c);
      screen_.Put(cell.ch, cell.highlight);
    }
  }
  screen_.SetCursor(row, column);
  highlight_ = highlight;
}

void VirtualKernel::UnfreezeScreen() {
  frozen_ = false;
  Refresh(false);
}

void VirtualKernel::ShowText(std::string_view text) {
  if (printerOn_) {
    // A bell byte rings instead of being printed; text without one (nearly
    // all of it) goes to the printer as it is.
    if (text.find(static_cast<char>(kBellByte)) == std::string_view::npos) {
      if (!text.empty()) printer_.Write(text);
      return;
    }
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
      if (static_cast<unsigned char>(c) == kBellByte) {
        Bell();
      } else {
        out += c;
      }
    }
    if (!out.empty()) printer_.Write(out);
    return;
  }
  // Runs between bell bytes go to the screen whole.
  while (!text.empty()) {
    const size_t bell = text.find(static_cast<char>(kBellByte));
    screen_.PutText(text.substr(0, bell), highlight_);
    if (bell == std::string_view::npos) break;
    Bell();
    text.remove_prefix(bell + 1);
  }
  Refresh(false);
}

void VirtualKernel::NewLine() {
  if (printerOn_) {
    printer_.Write("\r\n");
    return;
  }
  screen_.NewLine();
  Refresh(false);
}

void VirtualKernel::ClearScreen() {
  screen_.Clear();
  Refresh(false);
}

void VirtualKernel::ClearToEndOfLine() {
  screen_.ClearToEndOfLine();
  Refresh(false);
}

void VirtualKernel::SetCursor(int row, int column) { screen_.SetCursor(row, column); }

std::string VirtualKernel::ReadKey() { return std::string(1, WaitKey()); }

void VirtualKernel::PollKey(std::string& key) {
  Refresh(false);
  if (auto k = keys_.PollKey()) key.assign(1, *k);
}

int VirtualKernel::ChooseKey(std::string_view keys) {
  if (keys.empty()) return -1;  // nothing could ever be chosen
  for (;;) {
    unsigned char key = static_cast<unsigned char>(WaitKey());
    for (size_t i = 0; i < keys.size(); ++i) {
      unsigned char listed = static_cast<unsigned char>(keys[i]);
      if (listed == key || (IsAsciiLetter(key) && UpperAscii(listed) == UpperAscii(key))) {
        return static_cast<int>(i);
      }
    }
    Bell();
  }
}

void VirtualKernel::DrawField(const std::string& value, int row, int column, int visible,
                              int offset) {
  screen_.SetCursor(row, column);
  screen_.PutText(std::string_view(value).substr(static_cast<size_t>(offset),
                                                 static_cast<size_t>(std::max(visible, 0))),
                  highlight_);
}

void VirtualKernel::EditField(std::string& text, char mode) {
  const int width = static_cast<int>(text.size());
  const int row = screen_.cursorRow();
  const int column = screen_.cursorColumn();
  // A field wider than the rest of the row scrolls sideways inside it.
  const int visible = std::min(width, screen_.columns() - column);
  std::string value = text;
  int pos = 0;
  int offset = 0;
  bool insert = false;
  // A key redraws only the characters it changed, [changedFrom, changedTo),
  // unless the field scrolled.
  int drawnOffset = -1;
  int changedFrom = 0;
  int changedTo = 0;
  const auto changed = [&](int from, int to) {
    changedFrom = std::min(changedFrom, from);
    changedTo = std::max(changedTo, to);
  };
  // With no display to show the field between keys, the characters a
  // script holds after the one just typed are taken at once and the field
  // is drawn after the last of them: the screen ends as key by key.
  std::array<char, 64> taken;
  size_t takenAt = 0;
  size_t takenCount = 0;
  for (;;) {
    if (pos < offset) offset = pos;
    if (visible > 0 && pos >= offset + visible)
      offset = std::min(pos - visible + 1, width - visible);
    unsigned char key = 0;
    if (takenAt < takenCount) {
      key = static_cast<unsigned char>(taken[takenAt++]);
    } else {
      if (offset != drawnOffset) {
        DrawField(value, row, column, visible, offset);
        drawnOffset = offset;
      } else {
        const int first = std::max(changedFrom, offset);
        const int last = std::min(changedTo, offset + std::max(visible, 0));
        if (first < last) {
          screen_.SetCursor(row, column + first - offset);
          screen_.PutText(std::string_view(value).substr(static_cast<size_t>(first),
                                                         static_cast<size_t>(last - first)),
                          highlight_);
        }
      }
      changedFrom = width;
      changedTo = 0;
      screen_.SetCursor(row, column + pos - offset);
      key = static_cast<unsigned char>(WaitKey());
      if (key >= 32 && displays_.empty()) {
        takenAt = 0;
        takenCount = keys_.TakeCharacters(taken.data(), taken.size());
      }
    }
    switch (key) {
      case keys::kEnter: {
        value.erase(value.find_last_not_of(' ') + 1);
        text = value + '\r';
        screen_.SetCursor(row, column + visible);
        return;
      }
      case keys::kEsc:
        text.assign(1, '\x1b');
        screen_.SetCursor(row, column + visible);
        return;
      case keys::kLeft:
        if (pos > 0)
          --pos;
        else
          Bell();
        break;
      case keys::kRight:
        if (pos < width)
          ++pos;
        else
          Bell();
        break;
      case keys::kHome: pos = 0; break;
      case keys::kEnd: {
        size_t last = value.find_last_not_of(' ');
        pos = last == std::string::npos ? 0 : std::min(static_cast<int>(last) + 1, width);
        break;
      }
      case keys::kCtrlLeft:  // to the start of this or the previous word
        while (pos > 0 && value[pos - 1] == ' ') --pos;
        while (pos > 0 && value[pos - 1] != ' ') --pos;
        break;
      case keys::kCtrlRight:  // to the start of the next word
        while (pos < width && value[pos] != ' ') ++pos;
        while (pos < width && value[pos] == ' ') ++pos;
        break;
      case keys::kIns: insert = !insert; break;
      case keys::kBackspace:
        if (pos == 0) {
          Bell();
          break;
        }
        --pos;
        [[fallthrough]];
      case keys::kDel:
        if (pos < width) {
          value.erase(pos, 1);
          value += ' ';
          changed(pos, width);
        } else {
          Bell();
        }
        break;
      default: {
        if (key < 32 || !EditModeAccepts(mode, key) || pos >= width) {
          Bell();
          break;
        }
        if (IsNumberMode(mode) && key == 'e') key = 'E';
        // Field names are kept in capitals: a name typed in small letters
        // must find its field.
        if (mode == 'L') key = UpperAscii(key);
        if (insert) {
          if (value.back() != ' ') {  // the field is full
            Bell();
            break;
          }
          value.pop_back();
          value.insert(value.begin() + pos, static_cast<char>(key));
          changed(pos, width);
        } else {
          value[pos] = static_cast<char>(key);
          changed(pos, pos + 1);
        }
        ++pos;
        break;
      }
    }
  }
}

int VirtualKernel::TrimmedLength(std::string_view text) {
  size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : static_cast<int>(last) + 1;
}

int VirtualKernel::ListFiles(std::string_view pattern) {
  std::vector<std::string> names = dos_.List(pattern);
  const int startColumn = screen_.cursorColumn();
  const int perRow = std::max(1, (screen_.columns() - startColumn) / kListColumnWidth);
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      if (i % perRow == 0) {
        screen_.NewLine();
        screen_.SetCursor(screen_.cursorRow(), startColumn);
      } else {
        screen_.SetCursor(screen_.cursorRow(),
                          startColumn + static_cast<int>(i % perRow) * kListColumnWidth);
      }
    }
    screen_.PutText(names[i], highlight_);
  }
  Refresh(false);
  return static_cast<int>(names.size());
}

void VirtualKernel::CompareForm(std::string& text, int mode) { ApplyCompareForm(text, mode); }

void VirtualKernel::PrintScreen() {
  std::string out;
  for (int r = 0; r < screen_.rows(); ++r) {
    std::string line = screen_.RowText(r);
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += "\r\n";
  }
  printer_.Write(out);
}

}  // namespace vko
