// Finding an extract entry by a value of its sort field, in two stages:
// first over a table of sample keys from the browse index, held in memory,
// then by halving over the entries between two samples, reading the key of
// each entry probed.
//
// Browse index record r holds the key of entry 128 r. The sample table
// holds at most 4048 bytes of keys: with c = 4048 div key length samples it
// takes every k-th record, k = (n div 128) div c + 1, so sample j is record
// 1 + j k, the key of entry 128 (1 + j k); a sentinel above every key ends
// the table. The first sample not below the search key K bounds the search:
// the entry of the sample before it lies below K, its own entry does not,
// so the first entry not below K lies in between (from entry 1 for the
// first sample, up to entry n for the sentinel). Keys are compared over the
// compare length L only, so a short typed text finds the first entry that
// starts with it.
//
// Search result: the first entry whose key equals K over L bytes; else the
// nearer of the last entry below K and the first above it (for a number
// field by value, for others by the byte differences from K at the first
// place they differ), the later one on a tie.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/browse_index.h"
#include "engine/extract.h"

namespace vko::browse {

inline constexpr int kSampleBytes = 4048;

struct SampleTable {
  int step = 1;                      // k
  std::vector<std::string> samples;  // the keys of the sampled records, then the sentinel

  // The entry whose key sample j holds (entry 128 (1 + j k)).
  int EntryOf(int j) const { return kBrowseGroup * (1 + j * step); }
};

SampleTable BuildSampleTable(const BrowseIndex& index, int entries, int keyLength);

// What the search reads of the entries it probes.
class EntryKeys {
 public:
  virtual ~EntryKeys() = default;
  // The sort key form of the first `length` key characters of entry e.
  virtual std::string KeyOf(int e, int length) = 0;
  // The value of a number sort field at entry e.
  virtual double NumberOf(int e) = 0;
};

struct SearchKey {
  std::string key;  // K, in sort key form, `length` bytes
  int length = 0;   // L
  bool numeric = false;
  double value = 0;  // the typed number of a number field
};

// K and L for the stored form `typed` of a value of the sort field of `type`.
SearchKey MakeSearchKey(std::string_view typed, char type, const ExtractHeader& header);

// The entry (1..n) a search for `key` ends on; n >= 1.
int SearchExtract(const SampleTable& table, int n, const SearchKey& key, EntryKeys& entries);

}  // namespace vko::browse
