/*
 * Turns a typed value into a search key and finds its entry with few entry reads. The samples
 * narrow the range in memory, halving finds the first entry not below the key, and a near miss is
 * settled between that entry and the one before it. Table, key and entries must belong to the same
 * extract.
 */
#include "modules/browse/extract_search.h"

#include <algorithm>
#include <cmath>

#include "values/mbf.h"
#include "values/text.h"

namespace vko::browse {

SampleTable BuildSampleTable(const BrowseIndex& index, int entries, int keyLength) {
  SampleTable table;
  const int records = std::min(BrowseIndexRecords(entries), index.size());
  const int capacity = keyLength > 0 ? kSampleBytes / keyLength : 1;
  // The + 1 keeps the samples within capacity: 300 records with 20-byte keys give capacity 202,
  // step 2 and 150 samples.
  table.step = records / (capacity > 0 ? capacity : 1) + 1;
  for (int r = 1; r <= records; r += table.step) table.samples.push_back(index.record(r));
  table.samples.push_back(std::string(static_cast<size_t>(keyLength) + 1, '\xff'));
  return table;
}

SearchKey MakeSearchKey(std::string_view typed, char type, const ExtractHeader& header) {
  SearchKey k;
  k.length = header.keyLength;
  if (type == 'C') {
    const int used = static_cast<int>(TrimRight(typed).size());
    // Trailing blanks don't count: "xab" with first key character 2 compares 3 - 2 + 1 = 2 bytes.
    k.length =
        std::clamp(used - header.firstKeyCharacter() + 1, 1, std::max(1, int{header.keyLength}));
  }
  const std::string characters = KeyCharacters(typed, header);
  k.key = SortKeyForm(type, characters, header).substr(0, static_cast<size_t>(k.length));
  k.numeric = type >= '0' && type <= '4';
  if (k.numeric) k.value = DecodeMbf(typed);
  return k;
}

namespace {

int Compare(std::string_view a, std::string_view b) { return a.compare(b); }

// The first L bytes of `key`, compared as unsigned bytes.
std::string Prefix(const std::string& key, int length) {
  return key.substr(0, static_cast<size_t>(length));
}

}  // namespace

int SearchExtract(const SampleTable& table, int n, const SearchKey& key, EntryKeys& entries) {
  const std::string& k = key.key;
  const int length = key.length;
  if (k == std::string(3, '\xff')) return n;
  // Byte strings compare as unsigned: std::string::compare uses char_traits<char>,
  // which compares as unsigned char.
  const int m = static_cast<int>(table.samples.size()) - 1;
  // m leaves out the sentinel, so j == m means that every sample lies below K.
  int j = 0;
  while (j < m && Compare(Prefix(table.samples[static_cast<size_t>(j)], length), k) < 0) ++j;
  // With step 2 and j = 1, lo is 128 and hi is 384, so halving covers 129 to 384.
  const int lo = j == 0 ? 0 : std::min(table.EntryOf(j - 1), n);
  const int hi = j < m ? std::min(table.EntryOf(j), n) : n;

  // The first entry in lo+1..hi not below K; hi+1 when every one is below.
  int low = lo + 1, high = hi + 1;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (Compare(entries.KeyOf(mid, length), k) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  const int above = low;
  const int below = low - 1;
  if (above > n) return n;
  const std::string keyAbove = entries.KeyOf(above, length);
  // Halving stops at the first of equal keys, so a hit needs no step back.
  if (keyAbove == k || below < 1) return above;

  if (key.numeric) {
    // Absolute differences serve ascending and descending order alike.
    const double toAbove = std::fabs(entries.NumberOf(above) - key.value);
    const double toBelow = std::fabs(key.value - entries.NumberOf(below));
    return toAbove <= toBelow ? above : below;
  }
  const std::string keyBelow = entries.KeyOf(below, length);
  for (int i = 0; i < length; ++i) {
    const auto at = [&](const std::string& s) {
      return i < static_cast<int>(s.size()) ? static_cast<unsigned char>(s[static_cast<size_t>(i)])
                                            : 0;
    };
    const int dBelow = at(k) - at(keyBelow);
    const int dAbove = at(keyAbove) - at(k);
    // The first unequal pair decides: for K "BC" between "BA" and "BD", 2 against 1 picks the
    // later entry.
    if (dBelow != dAbove) return dBelow > dAbove ? above : below;
  }
  return above;
}

}  // namespace vko::browse
