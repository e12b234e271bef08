/*
 * Appends a text copy of the screen to a file at each key wait. The file is opened at the first
 * such wait and stays open until the display is destroyed. The first failed open or write sets a
 * flag that turns every later call into a no-op.
 */
#include "platform/screen_file.h"

#include <cerrno>
#include <cstring>

#include "platform/pc_charset.h"
#include "platform/screen.h"

namespace vko {

ScreenFileDisplay::~ScreenFileDisplay() {
  if (file_) std::fclose(file_);
}

void ScreenFileDisplay::Show(const Screen& screen, bool atKeyWait) {
  if (!atKeyWait || failed_) return;
  if (!file_) {
    file_ = std::fopen(path_.c_str(), "ae");  // not inherited by the next program
    if (!file_) {
      std::fprintf(stderr, "vko: cannot write the screen file %s: %s\n", path_.c_str(),
                   std::strerror(errno));
      failed_ = true;
      return;
    }
  }
  std::string out;
  for (int r = 0; r < screen.rows(); ++r) {
    std::string row = screen.RowText(r);
    // For an all-blank row npos + 1 wraps to 0, so the whole row is erased.
    row.erase(row.find_last_not_of(' ') + 1);
    out += PcToUtf8Glyphs(row);
    out += '\n';
  }
  out += kScreenFileSeparatorPrefix + std::to_string(++waits_) + " ---\n";
  if (std::fwrite(out.data(), 1, out.size(), file_) != out.size() || std::fflush(file_) != 0) {
    std::fprintf(stderr, "vko: cannot write the screen file %s: %s\n", path_.c_str(),
                 std::strerror(errno));
    failed_ = true;
  }
}

}  // namespace vko
