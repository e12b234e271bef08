#include "engine/key_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/create_index.h"
#include "engine/engine.h"
#include "engine/engine_test_access.h"
#include "engine/repair/check_database.h"
#include "platform/compare_form.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"
#include "tests/support/database_builder.h"
#include "values/value_codec.h"

namespace vko {
namespace {

using testing::AddEntry;
using testing::FaultDos;
using testing::MakeDatabase;

constexpr int kKL = 4;
constexpr size_t kNode = 16 * kKL + 66;

struct Node {
  std::vector<std::string> keys;  // real keys only
  std::vector<int> records;
  std::vector<int> children;  // all 17
};

Node ReadNodeBytes(const std::string& inx, int n) {
  Node node;
  const std::string r = inx.substr(kNode * static_cast<size_t>(n - 1), kNode);
  for (int i = 0; i < 16; ++i) {
    const size_t at = static_cast<size_t>((kKL + 4) * i);
    if (r.substr(at, kKL) != std::string(kKL, '\xFF')) {
      node.keys.push_back(r.substr(at, kKL));
      node.records.push_back(GetInt16(r, at + kKL));
    }
    node.children.push_back(GetInt16(r, at + kKL + 2));
  }
  node.children.push_back(GetInt16(r, 16 * (kKL + 4)));
  return node;
}

int HeaderRoot(const std::string& inx) { return GetInt16(inx, kKL + 2); }
int HeaderLast(const std::string& inx) { return GetInt16(inx, kKL); }

std::string Key(int i) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "K%03d", i);
  return buf;
}

class KeyIndexTest : public ::testing::Test {
 protected:
  FaultDos dos;
  DatabaseValues common = MakeDatabase(dos, "IDX", {{0, kKL, 'C', "KEY"}});
  Engine e{dos, common};

  void SetUp() override { ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened); }

  // The (key, record) pairs of an in-order walk.
  std::vector<std::pair<std::string, int>> Walk() {
    std::vector<std::pair<std::string, int>> out;
    for (KeyPosition at = e.FirstKey(); !at.atEnd; at = e.NextKey()) {
      out.emplace_back(
          std::string(NodeKey(EngineTestAccess::Index(e), EngineTestAccess::Index(e).cursorSlot)),
          e.masterRecord());
    }
    return out;
  }

  std::string Closed() {
    e.CloseDatabase();
    return dos.Bytes("IDX.INX");
  }

  // The index as written so far: its writes wait for the close, so the
  // database is closed and opened again.
  std::string Written() {
    std::string inx = Closed();
    EXPECT_EQ(e.OpenDatabase(), OpenStatus::Opened);
    return inx;
  }
};

TEST_F(KeyIndexTest, SearchInAnEmptyRootLeaf) {
  e.FindByKey("ABCD");
  EXPECT_FALSE(e.keyPosition().found);
  EXPECT_TRUE(e.keyPosition().atEnd);
  // FirstKey on an empty database does not read the index at all.
  dos.SetBytes("IDX.INX", "");
  e.FirstKey();
  EXPECT_FALSE(e.keyPosition().found);
  EXPECT_TRUE(e.keyPosition().atEnd);
}

// Finds and walks change no node: the close leaves the index as it was,
// header and all, where a session that added a key writes it back.
TEST_F(KeyIndexTest, OnlyASessionThatWroteANodeWritesTheHeaderAtItsClose) {
  for (int i = 1; i <= 40; ++i) AddEntry(e, Key(i));
  const std::string inx = Written();
  dos.writes.clear();
  e.FindByKey(Key(7));
  for (KeyPosition at = e.FirstKey(); !at.atEnd; at = e.NextKey()) {
  }
  EXPECT_EQ(Written(), inx);
  EXPECT_EQ(std::count(dos.writes.begin(), dos.writes.end(), "IDX.INX@1"), 0);
  AddEntry(e, Key(41));
  Closed();
  EXPECT_EQ(std::count(dos.writes.begin(), dos.writes.end(), "IDX.INX@1"), 1);
}

TEST_F(KeyIndexTest, SeventeenthKeySplitsTheFullRootLeaf) {
  for (int i = 1; i <= 16; ++i) AddEntry(e, Key(i * 2));
  EXPECT_EQ(EngineTestAccess::Index(e).rootNode, 2);
  AddEntry(e, Key(15));  // lands in the middle of the full leaf
  const std::string inx = Closed();
  EXPECT_EQ(HeaderLast(inx), 4);
  EXPECT_EQ(HeaderRoot(inx), 4);
  const Node root = ReadNodeBytes(inx, 4), left = ReadNodeBytes(inx, 2),
             right = ReadNodeBytes(inx, 3);
  // Sorted keys: K002..K014, K015, K016..K032; the 9th one moves up.
  ASSERT_EQ(root.keys, std::vector<std::string>{"K016"});
  EXPECT_EQ(root.records[0], 8);
  EXPECT_EQ(root.children[0], 2);
  EXPECT_EQ(root.children[1], 3);
  ASSERT_EQ(left.keys.size(), 8u);
  EXPECT_EQ(left.keys.front(), "K002");
  EXPECT_EQ(left.keys.back(), "K015");
  ASSERT_EQ(right.keys.size(), 8u);
  EXPECT_EQ(right.keys.front(), "K018");
  EXPECT_EQ(right.keys.back(), "K032");
  for (int c : left.children) EXPECT_EQ(c, 0);
}

TEST_F(KeyIndexTest, FullInnerRootSplitsIntoANewRoot) {
  int n = 0;
  // Ascending keys: the root gains one key per 8 added after the first split.
  while (n < 200) {
    AddEntry(e, Key(++n));
    if (EngineTestAccess::Index(e).rootNode != 4 && n > 17) break;
  }
  ASSERT_LT(n, 200);
  const int newRoot = EngineTestAccess::Index(e).rootNode;
  const std::string inx = Closed();
  const Node root = ReadNodeBytes(inx, newRoot);
  ASSERT_EQ(root.keys.size(), 1u);
  const Node left = ReadNodeBytes(inx, root.children[0]);
  const Node right = ReadNodeBytes(inx, root.children[1]);
  EXPECT_EQ(left.keys.size(), 8u);
  EXPECT_EQ(right.keys.size(), 8u);
  EXPECT_EQ(root.children[0], 4);  // the old root is the left half
  EXPECT_NE(left.children[8], 0);  // its rightmost child moved into slot 8
  EXPECT_NE(right.children[8], 0);

  Engine again(dos, common);
  again.OpenDatabase();
  for (int i = 1; i <= n; ++i) {
    again.FindByKey(Key(i));
    ASSERT_TRUE(again.keyPosition().found) << Key(i);
    EXPECT_EQ(again.masterRecord(), i);
  }
  again.CloseDatabase();
}

TEST_F(KeyIndexTest, EqualKeysAcrossNodesAreFoundLeftmostFirst) {
  for (int i = 1; i <= 10; ++i) AddEntry(e, Key(i));
  for (int i = 0; i < 30; ++i) AddEntry(e, "SAME");
  for (int i = 11; i <= 20; ++i) AddEntry(e, Key(100 + i));
  ASSERT_GT(EngineTestAccess::Index(e).lastNode, 4);
  const auto walk = Walk();
  std::vector<int> same;
  for (const auto& [key, record] : walk) {
    if (key == "SAME") same.push_back(record);
  }
  ASSERT_EQ(same.size(), 30u);
  e.FindByKey("same");  // the comparison form folds case
  ASSERT_TRUE(e.keyPosition().found);
  EXPECT_EQ(e.masterRecord(), same[0]);
  for (size_t i = 1; i < same.size(); ++i) {
    e.NextKey();
    ASSERT_FALSE(e.keyPosition().atEnd);
    EXPECT_EQ(e.masterRecord(), same[i]);
  }
  e.NextKey();
  EXPECT_TRUE(e.keyPosition().atEnd);  // "SAME" sorts after every "Knnn"

  // With the leftmost one deleted the next one is found.
  e.FindByKey("SAME");
  e.DeleteMaster();
  e.FindByKey("SAME");
  ASSERT_TRUE(e.keyPosition().found);
  EXPECT_EQ(e.masterRecord(), same[1]);
}

TEST_F(KeyIndexTest, DeletedSeparatorKeysStillSteerTheSearch) {
  for (int i = 1; i <= 60; ++i) AddEntry(e, Key(i));
  // Delete every key the root holds: they stay as separators with record 0.
  std::vector<std::string> separators;
  {
    const std::string inx = Written();
    separators = ReadNodeBytes(inx, EngineTestAccess::Index(e).rootNode).keys;
  }
  ASSERT_GE(separators.size(), 3u);
  for (const std::string& key : separators) {
    e.FindByKey(key);
    ASSERT_TRUE(e.keyPosition().found);
    e.DeleteMaster();
  }
  const std::string inx = Written();
  const Node root = ReadNodeBytes(inx, EngineTestAccess::Index(e).rootNode);
  EXPECT_EQ(root.keys, separators);
  for (int r : root.records) EXPECT_EQ(r, 0);

  for (int i = 1; i <= 60; ++i) {
    e.FindByKey(Key(i));
    const bool deleted =
        std::find(separators.begin(), separators.end(), Key(i)) != separators.end();
    EXPECT_EQ(e.keyPosition().found, !deleted) << Key(i);
    if (!deleted) {
      e.ReadMaster(e.masterRecord());
      EXPECT_EQ(std::string(e.FieldBytes(1)), Key(i));
    }
  }
  const auto walk = Walk();
  EXPECT_EQ(walk.size(), 60 - separators.size());
  for (const auto& [key, record] : walk) EXPECT_NE(record, 0) << key;
}

TEST_F(KeyIndexTest, DeletingTheOnlyKeyOfALeafKeepsItWithRecordZero) {
  AddEntry(e, "ONLY");
  e.FindByKey("ONLY");
  e.DeleteMaster();
  const Node leaf = ReadNodeBytes(Closed(), 2);
  ASSERT_EQ(leaf.keys, std::vector<std::string>{"ONLY"});
  EXPECT_EQ(leaf.records[0], 0);
}

TEST_F(KeyIndexTest, NextKeyAtTheEndStaysAtTheEnd) {
  for (int i = 1; i <= 40; ++i) AddEntry(e, Key(i));
  EXPECT_EQ(Walk().size(), 40u);
  for (int i = 0; i < 20; ++i) {  // a user asking for the next entry again and again
    e.NextKey();
    ASSERT_TRUE(e.keyPosition().atEnd) << i;
  }
  e.FindByKey(Key(7));
  EXPECT_TRUE(e.keyPosition().found);
  EXPECT_EQ(e.masterRecord(), 7);
}

TEST_F(KeyIndexTest, StarEndsTheComparedPrefixOnlyWhenAllowed) {
  for (const char* key : {"ABCD", "ABXY", "ACDE", "AB*Z"}) AddEntry(e, key);
  e.FindByKey("AB*", true);
  ASSERT_TRUE(e.keyPosition().found);
  EXPECT_EQ(e.masterRecord(), 4);  // "AB*Z" sorts first: '*' is below letters
  e.FindByKey("AC*", true);
  EXPECT_TRUE(e.keyPosition().found);
  EXPECT_EQ(e.masterRecord(), 3);
  e.FindByKey("AB*");
  EXPECT_FALSE(e.keyPosition().found);  // "AB* " is a key of its own
  e.FindByKey("AB*Z");
  EXPECT_TRUE(e.keyPosition().found);
}

TEST(KeyIndexLengths, ShortestAndLongestKeysSplitAndCheckClean) {
  for (const int length : {1, 255}) {
    FaultDos dos;
    DatabaseValues common = MakeDatabase(dos, "LEN", {{0, length, 'C', "KEY"}});
    Engine e(dos, common);
    e.OpenDatabase();
    for (int i = 0; i < 60; ++i) {
      std::string key(static_cast<size_t>(length), static_cast<char>('A' + i % 26));
      key[0] = static_cast<char>('A' + (i * 7) % 26);
      AddEntry(e, key);
    }
    EXPECT_GT(EngineTestAccess::Index(e).lastNode, 4) << length;
    for (int r = 1; r <= 60; r += 7) {
      e.ReadMaster(static_cast<int16_t>(r));
      e.FindByKey(std::string(e.FieldBytes(1)));
      EXPECT_TRUE(e.keyPosition().found) << length << " " << r;
      e.ReadMaster(e.masterRecord());
      e.DeleteMaster();
    }
    e.CloseDatabase();
    const CheckReport report = CheckDatabase(dos, "B:", "LEN");
    for (const std::string& p : report.problems) ADD_FAILURE() << length << ": " << p;
  }
}

// Keys compare a word at a time until the first differing byte, then by
// that byte's comparison form; a difference in case only goes on to the
// next byte. Each case puts its first difference in another place: the
// first word, past it, in the short tail, or only in the form.
TEST(CompareKeysTest, FirstDifferenceAnywhereDecidesByItsForm) {
  struct Case {
    std::string a, b;
    int length;
    int expected;
  };
  const std::vector<Case> cases = {
      {"ABCDEFGH", "ABCDEFGH", 8, 0},
      {"ABCDEFGH", "ABCDEFGI", 8, -1},            // the last byte of the first word
      {"ABCDEFGHIJ", "ABCDEFGHIK", 10, -1},       // past the first word
      {"ABCDEFGHIJKL", "ABCDEFGHIJKK", 12, 1},    // in the tail after a word
      {"abcdefghijkl", "ABCDEFGHIJKL", 12, 0},    // case only, in every byte
      {"abcDEFGHIJKa", "ABCdefghijkB", 12, -1},   // case, then a real difference
      {"ABCDEFGHIJ\x81", "ABCDEFGHIJZ", 11, -1},  // u with diaeresis folds to U < Z
      {"ABCDEFGHIJ\x81", "ABCDEFGHIJu", 11, 0},
      {"ABCDEFGH\xFF", "ABCDEFGH\x81", 9, 1},  // the high value stays above all
      {"ABCDEFGHIJ", "ABCDEFGHIK", 9, 0},      // the difference lies beyond the length
      {"ABC", "ABCD", 4, -1},                  // a shorter key sorts first
      {"ABCDEFGHI", "ABCDEFGH", 9, 1},
      {"ABC", "ABCD", 3, 0},
      {"A", "B", 0, 0},
      {"A", "B", -1, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(CompareKeys(k.a, k.b, k.length), k.expected) << k.a << " / " << k.b;
    EXPECT_EQ(CompareKeys(k.b, k.a, k.length), -k.expected) << k.b << " / " << k.a;
  }
}

// Against a byte-by-byte comparison of the forms, on keys of every length
// up to 20 from letters in both cases, national letters, blanks and the
// high value, so that equal forms of unequal bytes turn up at every place.
TEST(CompareKeysTest, AgreesWithAComparisonByteByByte) {
  const std::string alphabet = "aAbBuU \x81\x9A\xFF";
  const uint8_t* form = CompareFormTable(2);
  auto reference = [&](std::string_view a, std::string_view b, int length) {
    const size_t n = static_cast<size_t>(std::max(length, 0));
    const size_t la = std::min(n, a.size()), lb = std::min(n, b.size());
    for (size_t i = 0; i < std::min(la, lb); ++i) {
      const uint8_t fa = form[static_cast<uint8_t>(a[i])], fb = form[static_cast<uint8_t>(b[i])];
      if (fa != fb) return fa < fb ? -1 : 1;
    }
    return la == lb ? 0 : la < lb ? -1 : 1;
  };
  uint32_t x = 7;
  auto next = [&](uint32_t bound) {
    x = x * 1103515245u + 12345u;
    return (x >> 8) % bound;
  };
  auto letter = [&] { return alphabet[next(static_cast<uint32_t>(alphabet.size()))]; };
  for (int trial = 0; trial < 20000; ++trial) {
    std::string a(next(21), ' ');
    for (char& ch : a) ch = letter();
    // b: a prefix of a, a tail and perhaps one byte changed, so that long
    // runs of equal bytes come before the first difference
    std::string b = a.substr(0, next(static_cast<uint32_t>(a.size()) + 1));
    while (b.size() < 21 && next(3) != 0) b += letter();
    if (!b.empty() && next(2) == 0) b[next(static_cast<uint32_t>(b.size()))] = letter();
    const int length = static_cast<int>(next(23));
    ASSERT_EQ(CompareKeys(a, b, length), reference(a, b, length))
        << a << " / " << b << " " << length;
  }
}

// Damage found while searching: an error, and no write anywhere.
class DamagedIndexTest : public ::testing::Test {
 protected:
  FaultDos dos;
  DatabaseValues common = MakeDatabase(dos, "IDX", {{0, kKL, 'C', "KEY"}});

  void SetUp() override {
    Engine e(dos, common);
    e.OpenDatabase();
    for (int i = 1; i <= 40; ++i) AddEntry(e, Key(i));
    e.CloseDatabase();
    dos.writes.clear();
  }

  // Expects run-time error 72 at open or on a search for every key, with no
  // file written.
  void ExpectDamage(const std::string& inx, const char* what) {
    dos.SetBytes("IDX.INX", inx);
    const auto before = dos.memory.AllFiles();
    bool raised = false;
    Engine e(dos, common);
    try {
      e.OpenDatabase();
      for (int i = 1; i <= 40; ++i) {
        e.FindByKey(Key(i));
        for (int j = 0; j < 50 && !e.keyPosition().atEnd; ++j) e.NextKey();
      }
    } catch (const RunTimeError& error) {
      raised = true;
      EXPECT_EQ(error.number, kDamagedFile) << what;
      EXPECT_NE(error.detail.find("key index damaged"), std::string::npos) << error.detail;
    }
    EXPECT_TRUE(raised) << what;
    e.CloseDatabase();
    EXPECT_EQ(dos.Bytes("IDX.INX"), inx) << what;
    EXPECT_TRUE(dos.writes.empty()) << what;
    EXPECT_EQ(dos.memory.AllFiles(), before);
  }
};

TEST_F(DamagedIndexTest, BadStructuresGiveAClearErrorAndNoWrites) {
  const std::string good = dos.Bytes("IDX.INX");
  const int root = HeaderRoot(good);
  const Node rootNode = ReadNodeBytes(good, root);
  const int leaf = rootNode.children[0];
  auto withChild = [&](int node, int slot, int value) {
    std::string inx = good;
    PutInt16(
        inx,
        kNode * static_cast<size_t>(node - 1) + static_cast<size_t>((kKL + 4) * slot + kKL + 2),
        static_cast<int16_t>(value));
    return inx;
  };
  ExpectDamage(withChild(leaf, 0, root), "a leaf pointing back at the root");
  ExpectDamage(withChild(root, 0, HeaderLast(good) + 1), "a child beyond lastNode");
  ExpectDamage(withChild(root, 1, 1), "a child pointing at the header");
  ExpectDamage(good.substr(0, good.size() - kNode), "a truncated index");
  std::string zero = good;
  zero[0] = '\0';
  ExpectDamage(zero, "key length 0");
  std::string wrongLength = good;
  wrongLength[0] = '\x05';
  ExpectDamage(wrongLength, "key length differing from the key field");
  std::string badRoot = good;
  PutInt16(badRoot, kKL + 2, 0);
  ExpectDamage(badRoot, "root node 0");

  // Nodes 2..20 each with all 17 children on the next node, node 21 a leaf:
  // no cycle and no path deeper than 20, but every node has 17 parents, so a
  // walk over the deleted equal keys would read 17^19 leaves.
  std::string shared(kNode * 21, '\0');
  shared[0] = static_cast<char>(kKL);
  PutInt16(shared, kKL, 21);
  PutInt16(shared, kKL + 2, 2);
  for (int n = 2; n <= 21; ++n) {
    const size_t at = kNode * static_cast<size_t>(n - 1);
    for (int slot = 0; slot <= 16; ++slot) {
      const size_t s = at + static_cast<size_t>((kKL + 4) * slot);
      if (slot < 16) shared.replace(s, kKL, Key(1));
      if (n < 21) PutInt16(shared, slot < 16 ? s + kKL + 2 : s, static_cast<int16_t>(n + 1));
    }
  }
  ExpectDamage(shared, "nodes shared by many parents");
}

// The bytes of an index grown by 4000 insertions in a scrambled order (keys
// differing in case only, equal keys, keys with national letters), through
// every kind of split: the fingerprint is that of the file the insertion
// wrote when every node was spread out and gathered again, so a change of
// any byte shows here.
TEST(KeyIndexBytes, AGrownIndexKeepsItsBytes) {
  MemoryDos dos;
  CreateIndex(dos, "B:GROWN.INX", 6);
  IndexCursor c;
  OpenIndex(c, dos, "B:GROWN.INX", 6);
  uint32_t x = 12345;
  for (int i = 1; i <= 4000; ++i) {
    x = x * 1103515245u + 12345u;
    const unsigned v = (x >> 8) % 1500;
    std::string key = "k" + std::to_string(v);
    if (v % 3 == 0) key[0] = 'K';
    if (v % 7 == 0) key += '\x81';  // u with diaeresis, folded to U
    c.searchKey = key;
    c.compareLength = 6;
    int16_t found = 0;
    FindKey(c, found);
    InsertKey(c, static_cast<int16_t>(i));
  }
  CloseIndex(c);
  const std::string bytes = dos.FileBytes("B:GROWN.INX");
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (const char b : bytes) hash = (hash ^ static_cast<uint8_t>(b)) * 1099511628211ull;
  EXPECT_EQ(bytes.size(), 363 * (16 * 6 + 66u));
  EXPECT_EQ(hash, 17177755962077648048ull);
}

TEST_F(KeyIndexTest, ASearchHoldsUntilItsKeyChangesOrANodeIsWritten) {
  for (int i = 1; i <= 40; ++i) AddEntry(e, Key(2 * i));
  IndexCursor& c = EngineTestAccess::Index(e);
  c.searchKey = Key(31);
  c.compareLength = kKL;
  int16_t record = 0;
  FindKey(c, record);
  EXPECT_TRUE(SearchStillHolds(c));
  c.compareLength = 2;  // a prefix search is another search
  EXPECT_FALSE(SearchStillHolds(c));
  c.compareLength = kKL;
  c.searchKey = Key(33);
  EXPECT_FALSE(SearchStillHolds(c));
  c.searchKey = Key(31);
  EXPECT_TRUE(SearchStillHolds(c));
  AddEntry(e, Key(81));  // writes a node
  c.searchKey = Key(31);
  EXPECT_FALSE(SearchStillHolds(c));
  FindKey(c, record);
  EXPECT_TRUE(SearchStillHolds(c));
  Written();  // closed and opened again
  EXPECT_FALSE(SearchStillHolds(c));
  // An add right after its own failed search lands where that search ended.
  e.FindByKey(Key(31));
  ASSERT_FALSE(e.keyPosition().found);
  AddEntry(e, Key(31));
  const auto walk = Walk();
  ASSERT_EQ(walk.size(), 42u);
  for (size_t i = 1; i < walk.size(); ++i) EXPECT_LT(walk[i - 1].first, walk[i].first);
}

}  // namespace
}  // namespace vko
