// The screen file of a scripted run: a record of what the user would have
// seen at each key wait.
//
// Format (UTF-8): for every key wait, one line per screen row with trailing
// blanks removed, then the separator line "--- key wait N ---" (N counts the
// waits of this display from 1). The file is appended to, so the programs of
// one chained run leave one history. It is written even while the screen is
// frozen, and flushed at every wait so that a run that stopped leaves its
// last screen behind.
#pragma once

#include <cstdio>
#include <string>

#include "platform/display.h"

namespace vko {

inline constexpr const char* kScreenFileSeparatorPrefix = "--- key wait ";

class ScreenFileDisplay : public Display {
 public:
  explicit ScreenFileDisplay(std::string path) : path_(std::move(path)) {}
  ~ScreenFileDisplay() override;
  ScreenFileDisplay(const ScreenFileDisplay&) = delete;
  ScreenFileDisplay& operator=(const ScreenFileDisplay&) = delete;

  void Show(const Screen& screen, bool atKeyWait) override;
  void Bell() override {}
  bool honoursFreeze() const override { return false; }

  // False once writing failed (reported once on stderr; the run goes on, as
  // the record is only a record).
  bool healthy() const { return !failed_; }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  int waits_ = 0;
  bool failed_ = false;
};

}  // namespace vko
