// The extract search: the sample table, the range between two samples when
// the table holds only every k-th browse index record, hits and near misses.
#include "modules/browse/extract_search.h"

#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

namespace vko::browse {
namespace {

// Entries with sorted keys held in memory; keys are key-length bytes.
class Keys : public EntryKeys {
 public:
  std::vector<std::string> keys;
  std::vector<double> numbers;
  int reads = 0;
  std::string KeyOf(int e, int length) override {
    ++reads;
    return keys.at(static_cast<size_t>(e - 1)).substr(0, static_cast<size_t>(length));
  }
  double NumberOf(int e) override { return numbers.at(static_cast<size_t>(e - 1)); }

  BrowseIndex Index() const {
    BrowseIndex index;
    for (size_t e = kBrowseGroup; e <= keys.size(); e += kBrowseGroup) {
      index.keys.push_back(keys[e - 1]);
    }
    return index;
  }
};

// Entry e holds the number 1000000 + 3 (e div 2) as text, padded with "x"
// to 40 bytes: every value twice, with gaps of 3 between values.
Keys Numbered(int n) {
  Keys k;
  for (int e = 1; e <= n; ++e) {
    std::string key = std::to_string(1000000 + 3 * (e / 2));
    key.resize(40, 'x');
    k.keys.push_back(key);
  }
  return k;
}

// What the search must find, from every entry: the first whose prefix
// equals K, else the nearer neighbour by the byte rule, the later on a tie.
int Expected(const Keys& k, const std::string& key) {
  const int n = static_cast<int>(k.keys.size());
  const size_t length = key.size();
  int first = n + 1;
  for (int e = 1; e <= n; ++e) {
    if (k.keys[static_cast<size_t>(e - 1)].substr(0, length) >= key) {
      first = e;
      break;
    }
  }
  if (first > n) return n;
  const std::string above = k.keys[static_cast<size_t>(first - 1)].substr(0, length);
  if (above == key || first == 1) return first;
  const std::string below = k.keys[static_cast<size_t>(first - 2)].substr(0, length);
  for (size_t i = 0; i < length; ++i) {
    const int dBelow = static_cast<unsigned char>(key[i]) - static_cast<unsigned char>(below[i]);
    const int dAbove = static_cast<unsigned char>(above[i]) - static_cast<unsigned char>(key[i]);
    if (dBelow != dAbove) return dBelow > dAbove ? first : first - 1;
  }
  return first;
}

TEST(ExtractSearch, TheSampleTableStaysWithinItsBytes) {
  struct Case {
    int entries, keyLength, step, samples;
  };
  const Case cases[] = {
      {100, 20, 1, 0},  // no browse index record: the sentinel alone
      {128 * 201, 20, 1, 201},
      {128 * 202, 20, 2, 101},  // as many records as samples: k grows already
      {128 * 203, 20, 2, 102},
      {32761, 20, 2, 128},  // the largest extract
      {32761, 40, 3, 85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.entries) + " entries, keys of " + std::to_string(c.keyLength));
    BrowseIndex index;
    for (int r = 1; r <= BrowseIndexRecords(c.entries); ++r) {
      index.keys.push_back(std::string(static_cast<size_t>(c.keyLength), 'a'));
    }
    const SampleTable t = BuildSampleTable(index, c.entries, c.keyLength);
    EXPECT_EQ(t.step, c.step);
    ASSERT_EQ(static_cast<int>(t.samples.size()), c.samples + 1);
    EXPECT_LE(c.samples * c.keyLength, kSampleBytes);
    EXPECT_EQ(t.samples.back(), std::string(static_cast<size_t>(c.keyLength) + 1, '\xff'));
  }
}

TEST(ExtractSearch, EveryValueIsFoundWhenTheTableSamplesEveryKthRecord) {
  // 20000 entries with keys of 40: 156 browse index records, 101 samples at
  // most, so every second record is sampled.
  Keys k = Numbered(20000);
  const SampleTable table = BuildSampleTable(k.Index(), 20000, 40);
  ASSERT_EQ(table.step, 2);
  // Every value, the numbers between them and beyond both ends, in full
  // and as shorter prefixes.
  for (int v = 999990; v <= 1030010; v += 1) {
    for (const int length : {7, 5}) {
      const std::string text = std::to_string(v).substr(0, static_cast<size_t>(length));
      SearchKey key{text, length, false, 0};
      const int got = SearchExtract(table, 20000, key, k);
      ASSERT_EQ(got, Expected(k, text)) << text;
    }
    if (v == 1000100) v = 1029900;  // the start and the end, then the samples
  }
  for (int j = 0; j + 1 < static_cast<int>(table.samples.size()); ++j) {
    for (const int e : {table.EntryOf(j) - 1, table.EntryOf(j), table.EntryOf(j) + 1}) {
      const std::string text = k.keys[static_cast<size_t>(e - 1)].substr(0, 7);
      SearchKey key{text, 7, false, 0};
      ASSERT_EQ(SearchExtract(table, 20000, key, k), Expected(k, text)) << text;
      // A hit is the first entry of its pair.
      EXPECT_EQ(k.keys[static_cast<size_t>(Expected(k, text) - 1)].substr(0, 7), text);
    }
  }
}

TEST(ExtractSearch, NearMissesGoToTheNearerNeighbourAndTiesToTheLater) {
  Keys k;
  for (const char* s : {"BA", "BD", "BG"}) k.keys.push_back(s);
  k.numbers = {10, 20, 30};
  const SampleTable table = BuildSampleTable(k.Index(), 3, 2);
  const struct {
    const char* key;
    int entry;
  } cases[] = {{"BD", 2}, {"BB", 1}, {"BC", 2}, {"BE", 2}, {"BF", 3}, {"A", 1}, {"Z", 3}, {"B", 1}};
  for (const auto& c : cases) {
    SearchKey key{c.key, static_cast<int>(std::string(c.key).size()), false, 0};
    EXPECT_EQ(SearchExtract(table, 3, key, k), c.entry) << c.key;
  }
  // Numbers by value: 15 lies as near to 10 as to 20, so the later wins.
  for (const auto& [value, entry] : {std::pair{15.0, 2}, {14.0, 1}, {26.0, 3}, {99.0, 3}}) {
    std::string form = value < 20 ? (value < 15 ? "BB" : "BC") : (value < 30 ? "BF" : "BZ");
    SearchKey key{form, 2, true, value};
    EXPECT_EQ(SearchExtract(table, 3, key, k), entry) << value;
  }
  // With one entry every search ends on it.
  Keys one;
  one.keys = {"MM"};
  const SampleTable single = BuildSampleTable(one.Index(), 1, 2);
  for (const char* s : {"A", "MM", "Z"}) {
    SearchKey key{s, static_cast<int>(std::string(s).size()), false, 0};
    EXPECT_EQ(SearchExtract(single, 1, key, one), 1);
  }
}

TEST(ExtractSearch, TheSearchKeyOfATypedValue) {
  ExtractHeader header;
  header.keyStart = 2;
  header.keyLength = 4;
  header.options = 0;  // ascending, compare form mode 3
  SearchKey k = MakeSearchKey("xab        ", 'C', header);
  EXPECT_EQ(k.length, 2);  // "ab" from the key start
  EXPECT_EQ(k.key, "AB");
  header.options = kExtractDescending;
  k = MakeSearchKey("xab        ", 'C', header);
  EXPECT_EQ(k.key, std::string({static_cast<char>(~'A'), static_cast<char>(~'B')}));
  // A blank value still compares one character.
  EXPECT_EQ(MakeSearchKey("     ", 'C', header).length, 1);
}

}  // namespace
}  // namespace vko::browse
