// The order of one chain, worked out from the links its records carry.
//
// A chain is doubly linked: a.next = b and b.prev = a for neighbours. A
// change stopped half way leaves some links stale; the engine writes a new
// record before its neighbours and a freed record before its neighbours, so
// every live record still names its intended neighbours. The order is built
// from runs of mutual links (a.next = b and b.prev = a), joined where one
// side names the other: a run whose first record names a placed record as
// previous goes right after it, one whose last record names a placed record
// as next goes right before it. The run that begins the chain (previous link
// below 1 or outside the chain) comes first; a run that names nothing placed
// is appended in record-number order. Every member appears exactly once.
#pragma once

#include <vector>

#include "engine/chains.h"

namespace vko {

// `members`: the live records of one owner, ascending. `links[r]` are the
// stored links of record r (links.size() > every member). `chainOf[r]` names
// the chain record r belongs to (equal for all members, different for any
// record outside the chain).
std::vector<int> ChainOrder(const std::vector<int>& members, const std::vector<DetailLinks>& links,
                            const std::vector<int>& chainOf);

}  // namespace vko
