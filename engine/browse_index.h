// The browse index (".BRW") of an extract: fixed records of exactly the
// extract's key length, without a header. Record r (1 .. n div 128, n the
// number of entries) holds the sort key form (engine/extract.h) of the key
// of entry 128 x r, the last entry of the r-th group of 128 entries, so that
// a search can first find the group a key lies in and then halve within it.
// An extract of fewer than 128 entries has an empty browse index.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/extract.h"
#include "platform/dos.h"
#include "platform/result.h"

namespace vko {

inline constexpr std::string_view kBrowseIndexExtension = "BRW";
inline constexpr std::string_view kBrowseIndexWorkExtension = "BR$";
inline constexpr int kBrowseGroup = 128;

struct BrowseIndex {
  std::vector<std::string> keys;  // record r is keys[r - 1]

  int size() const { return static_cast<int>(keys.size()); }
  const std::string& record(int r) const { return keys[static_cast<size_t>(r - 1)]; }
};

// The number of records the browse index of `entries` entries holds.
inline int BrowseIndexRecords(int entries) { return entries / kBrowseGroup; }

// The browse index `name` ("B:BYNAME.BRW") of the extract whose header is
// `header`: refused, naming the file, unless it holds exactly the records the
// extract's entries need, of the extract's key length. A missing file is an
// empty index, which is right only for fewer than 128 entries.
Result<BrowseIndex> ReadBrowseIndex(Dos& dos, std::string_view name, const ExtractHeader& header);

// Writes the records of `index` as the file `name`, replacing any file of
// that name in one step. Each key must be the extract's key length.
void WriteBrowseIndex(Dos& dos, std::string_view name, const BrowseIndex& index);

}  // namespace vko
