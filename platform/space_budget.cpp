/*
 * Room spends the grant of its last check while adds remain and the second has not passed;
 * otherwise it asks freeKb and works out a new one.
 */
#include "platform/space_budget.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace vko {

namespace {
constexpr int64_t kGrantMilliseconds = 1000;
}

// bytesPerAdd is raised to at least 1 because Room divides by it.
SpaceBudget::SpaceBudget(int minimumKb, int64_t bytesPerAdd, Clock clock)
    : minimumKb_(minimumKb),
      bytesPerAdd_(std::max<int64_t>(bytesPerAdd, 1)),
      clock_(std::move(clock)) {}

int64_t SpaceBudget::SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool SpaceBudget::Room(const std::function<int()>& freeKb) {
  const int64_t now = clock_();
  if (granted_ > 0 && now - checkedAt_ < kGrantMilliseconds) {
    --granted_;
    return true;
  }
  // Dropped before asking, so a refusal leaves nothing to spend.
  granted_ = 0;
  const int free = freeKb();
  if (free < minimumKb_) return false;
  checkedAt_ = now;
  // This add, and as many after it as the rest of the space surely holds.
  granted_ = (int64_t{free - minimumKb_} * 1024) / bytesPerAdd_;
  return true;
}

}  // namespace vko
