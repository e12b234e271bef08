// How many more adds surely fit on a drive, so that a long run of adds asks
// the drive for its free space once in many adds instead of before each one.
//
// A check that finds F kilobytes free grants the adds that follow it, each
// writing at most `bytesPerAdd` bytes, while they surely leave `minimumKb`
// free: (F - minimumKb) x 1024 / bytesPerAdd of them. The grant also lapses
// one second after its check, so that space another program took meanwhile
// is seen before a user's next add: a person adding by hand is asked about
// every add, as without the budget.
#pragma once

#include <cstdint>
#include <functional>

namespace vko {

class SpaceBudget {
 public:
  using Clock = std::function<int64_t()>;  // milliseconds, never going back

  SpaceBudget(int minimumKb, int64_t bytesPerAdd, Clock clock = SteadyMilliseconds);

  // True when one more add leaves at least minimumKb free; `freeKb` (the
  // drive's free space in kilobytes) is asked only when no grant is left.
  bool Room(const std::function<int()>& freeKb);

  static int64_t SteadyMilliseconds();

 private:
  int minimumKb_;
  int64_t bytesPerAdd_;
  Clock clock_;
  int64_t granted_ = 0;  // adds still granted
  int64_t checkedAt_ = 0;
};

}  // namespace vko
