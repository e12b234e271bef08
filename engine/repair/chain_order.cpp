#include "engine/repair/chain_order.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace vko {

std::vector<int> ChainOrder(const std::vector<int>& members, const std::vector<DetailLinks>& links,
                            const std::vector<int>& chainOf) {
  if (members.empty()) return {};
  const int chain = chainOf[static_cast<size_t>(members.front())];
  const auto inChain = [&](int r) {
    return r >= 1 && static_cast<size_t>(r) < chainOf.size() &&
           chainOf[static_cast<size_t>(r)] == chain;
  };
  const auto prevOf = [&](int r) {
    return static_cast<int>(links[static_cast<size_t>(r)].previous);
  };
  const auto nextOf = [&](int r) { return static_cast<int>(links[static_cast<size_t>(r)].next); };
  const auto mutualNext = [&](int r) {
    const int n = nextOf(r);
    return inChain(n) && prevOf(n) == r ? n : 0;
  };
  const auto hasMutualPrevious = [&](int r) {
    const int p = prevOf(r);
    return inChain(p) && nextOf(p) == r;
  };

  // Runs of mutual links. Starting points first; whatever is left lies on a
  // cycle of mutual links, which is broken at its lowest record.
  // Marks kept per chain, so that the cost follows the chain, not the file.
  std::unordered_set<int> visited(members.size() * 2);
  std::vector<std::vector<int>> runs;
  const auto takeRun = [&](int start) {
    std::vector<int> run;
    for (int r = start; r != 0 && visited.insert(r).second; r = mutualNext(r)) {
      run.push_back(r);
    }
    runs.push_back(std::move(run));
  };
  for (int r : members) {
    if (!hasMutualPrevious(r)) takeRun(r);
  }
  for (int r : members) {
    if (visited.count(r) == 0) takeRun(r);
  }

  // The run that begins the chain: its first record has no previous record
  // in the chain. Failing that, the run with the lowest first record.
  size_t first = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (!inChain(prevOf(runs[i].front()))) {
      first = i;
      break;
    }
  }
  std::vector<int> order = runs[first];
  std::unordered_set<int> placed(order.begin(), order.end());
  std::deque<std::vector<int>> pending;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (i != first) pending.push_back(std::move(runs[i]));
  }

  while (!pending.empty()) {
    bool joined = false;
    for (auto it = pending.begin(); it != pending.end(); ++it) {
      const int p = prevOf(it->front());
      const int n = nextOf(it->back());
      std::vector<int>::iterator at;
      if (inChain(p) && placed.count(p) != 0) {
        at = std::find(order.begin(), order.end(), p) + 1;
      } else if (inChain(n) && placed.count(n) != 0) {
        at = std::find(order.begin(), order.end(), n);
      } else {
        continue;
      }
      placed.insert(it->begin(), it->end());
      order.insert(at, it->begin(), it->end());
      pending.erase(it);
      joined = true;
      break;
    }
    if (!joined) {
      // Nothing names a placed record: the earliest run found (runs are found
      // in ascending order of their first record) goes to the end.
      placed.insert(pending.front().begin(), pending.front().end());
      order.insert(order.end(), pending.front().begin(), pending.front().end());
      pending.pop_front();
    }
  }
  return order;
}

}  // namespace vko
