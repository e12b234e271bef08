#include "engine/repair/index_rebuild.h"

#include <gtest/gtest.h>

#include "engine/chains.h"
#include "engine/create_index.h"
#include "engine/definition.h"
#include "engine/engine_state.h"
#include "engine/key_index.h"
#include "engine/repair/check_database.h"
#include "engine/repair/node_cache.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"
#include "tests/support/byte_database.h"
#include "tests/support/fault_dos.h"

namespace vko {
namespace {

using testing::FileMap;
using testing::FilesOf;
using testing::GetI16;
using testing::kNodeLength;
using testing::TestDatabase;

constexpr int64_t kLargeMemory = 1 << 20;

std::string Bytes(const MemoryDos& dos, const std::string& file) {
  return dos.FileBytes("B:" + file);
}

DatabaseDefinition DefinitionOf(MemoryDos& dos) { return DecodeDefinition(Bytes(dos, "TEST.DEF")); }

int HeaderWord(MemoryDos& dos, int offset) { return GetI16(Bytes(dos, "TEST.INX"), offset); }
int RecordsIn(MemoryDos& dos, const std::string& file) {
  return static_cast<int>(Bytes(dos, file).size()) / kNodeLength;
}

// The master record numbers of `key`, in index order.
std::vector<int> Lookup(MemoryDos& dos, const std::string& key) {
  IndexCursor c;
  OpenIndex(c, dos, "B:TEST.INX");
  c.searchKey = testing::Pad(key, 6);
  c.compareLength = 6;
  int16_t record = 0;
  std::vector<int> found;
  FindKey(c, record);
  if (c.found) {
    found.push_back(record);
    for (NextKey(c, record); !c.atEnd && std::string(NodeKey(c, c.cursorSlot)) == c.searchKey;
         NextKey(c, record)) {
      found.push_back(record);
    }
  }
  ReleaseIndex(c);
  return found;
}

// TEST with master records of `keys` and empty detail files, without an
// index (the fixture's own index holds no more than a root and its leaves).
void BuildMasters(MemoryDos& dos, const std::vector<std::string>& keys) {
  TestDatabase t;
  FileMap files = t.Files();
  files.erase("TEST.INX");
  std::string& master = files["TEST.DA0"];
  master.clear();
  for (const std::string& key : keys) {
    std::string m(testing::kMasterLength, '\0');
    m[kStatusAt] = kLiveRecord;
    for (int k = 1; k <= 2; ++k) {
      testing::PutI16(m, ChainSlotAt(k) + kChainHead, -1);
      testing::PutI16(m, ChainSlotAt(k) + kChainTail, -1);
    }
    m.replace(MasterFieldsAt(2), 6, testing::Pad(key, 6));
    master += m;
  }
  testing::PutI16(files["TEST.DEF"], kDefMasterCount, static_cast<int>(keys.size()));
  testing::SetFiles(dos, files);
}

std::vector<std::string> ManyKeys(int n) {
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) {
    // A scrambled order, so that splits happen all over the tree.
    const int v = (i * 7919) % 10007;
    keys.push_back("K" + std::to_string(10000 + v));
  }
  return keys;
}

TEST(NodeCacheCapacity, FollowsTheRule) {
  // Per-node cost with KL 6 is 16 x 6 + 164 = 260 bytes.
  const struct {
    int64_t memory;
    int keyLength;
    int capacity;
  } cases[] = {
      {0, 6, 0},
      {259, 6, 0},
      {260, 6, 0},  // 1 x 0.8 -> 0
      {260 * 5, 6, 4},
      {260 * 62, 6, 49},
      {260 * 63, 6, 50},
      {int64_t{1} << 30, 6, 50},
      {4244 * 20, 255, 16},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NodeCacheCapacity(c.memory, c.keyLength), c.capacity)
        << c.memory << " bytes, KL " << c.keyLength;
  }
}

TEST(RebuildIndex, EmptyMasterFileGivesOneEmptyRoot) {
  MemoryDos dos;
  TestDatabase t;
  t.keys = {"ADAMS", "BAKER"};
  t.Build(dos);
  dos.SetFile("B:TEST.DA0", "");  // record 1 lies beyond the end
  const Result<RebuiltIndex> rebuilt = RebuildIndex(dos, "B:TEST", DefinitionOf(dos), kLargeMemory);
  ASSERT_TRUE(rebuilt.ok()) << rebuilt.problem();
  const RebuiltIndex& r = rebuilt.value();
  EXPECT_EQ(r.masterCount, 0);
  EXPECT_EQ(GetI16(Bytes(dos, "TEST.DEF"), kDefMasterCount), 0);
  ASSERT_EQ(RecordsIn(dos, "TEST.INX"), 2);
  EXPECT_EQ(HeaderWord(dos, 6), 2);  // lastNode
  EXPECT_EQ(HeaderWord(dos, 8), 2);  // rootNode
  EXPECT_EQ(Bytes(dos, "TEST.INX").substr(kNodeLength), EmptyIndexNode(6));
}

TEST(RebuildIndex, CountsTheRecordsUpToTheFirstVacatedSlot) {
  const struct {
    const char* what;
    int stored;   // masterCount as the definition says
    int vacated;  // record marked "D" (0 = only the slot after the last)
    int expected;
  } cases[] = {
      {"a count that was too low is corrected", 2, 0, 5},
      {"a count that was too high is corrected", 9, 0, 5},
      {"a \"D\" record stops the loop though later records hold data", 5, 3, 2},
      {"a \"D\" first record gives an empty index", 5, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryDos dos;
    TestDatabase t;
    t.keys = {"EVANS", "ADAMS", "DAVIS", "BAKER", "CLARK"};
    FileMap files = t.Files();
    testing::PutI16(files["TEST.DEF"], kDefMasterCount, c.stored);
    if (c.vacated > 0) files["TEST.DA0"][static_cast<size_t>(c.vacated - 1) * 27] = 'D';
    testing::SetFiles(dos, files);
    const std::string before = files["TEST.DEF"];

    const Result<RebuiltIndex> rebuilt =
        RebuildIndex(dos, "B:TEST", DefinitionOf(dos), kLargeMemory);
    ASSERT_TRUE(rebuilt.ok()) << rebuilt.problem();
    const RebuiltIndex& r = rebuilt.value();
    EXPECT_EQ(r.masterCount, c.expected);
    // Only masterCount changed in the definition file.
    std::string expected = before;
    testing::PutI16(expected, kDefMasterCount, c.expected);
    EXPECT_EQ(Bytes(dos, "TEST.DEF"), expected);
    for (int n = 1; n <= 5; ++n) {
      const std::vector<int> found = Lookup(dos, t.keys[static_cast<size_t>(n - 1)]);
      EXPECT_EQ(found, n <= c.expected ? std::vector<int>{n} : std::vector<int>{}) << n;
    }
    if (c.vacated == 0) {
      EXPECT_TRUE(CheckDatabase(dos, "B:", "TEST").clean());
    }
  }
}

TEST(RebuildIndex, EqualKeysComeOutAsTheInsertionPutsThem) {
  // The insertion puts a new key before the equal keys already in its node,
  // so of two equal keys in one leaf the later record comes first.
  MemoryDos dos;
  TestDatabase t;
  t.keys = {"ADAMS", "BAKER", "SMITH", "CLARK", "DAVIS", "EVANS", "SMITH"};
  t.Build(dos);
  ASSERT_TRUE(RebuildIndex(dos, "B:TEST", DefinitionOf(dos), kLargeMemory).ok());
  EXPECT_EQ(Lookup(dos, "SMITH"), (std::vector<int>{7, 3}));
  const CheckReport check = CheckDatabase(dos, "B:", "TEST");
  EXPECT_TRUE(check.clean()) << (check.problems.empty() ? "" : check.problems[0]);
}

TEST(RebuildIndex, TreeLargerThanTheCacheIsWholeInTheFile) {
  // c = 0: only node 2 is cached; the rest of a tree of 600 keys goes to
  // the file directly. The result equals a rebuild with every node cached.
  const std::vector<std::string> keys = ManyKeys(600);
  std::string small, large;
  int16_t lastNode = 0;
  for (const int64_t memory : {int64_t{260}, int64_t{1} << 30}) {
    MemoryDos dos;
    BuildMasters(dos, keys);
    const Result<RebuiltIndex> rebuilt = RebuildIndex(dos, "B:TEST", DefinitionOf(dos), memory);
    ASSERT_TRUE(rebuilt.ok()) << rebuilt.problem();
    const RebuiltIndex& r = rebuilt.value();
    EXPECT_EQ(r.masterCount, 600);
    ASSERT_GT(r.lastNode, 52);  // more nodes than any cache holds
    lastNode = r.lastNode;
    EXPECT_EQ(RecordsIn(dos, "TEST.INX"), r.lastNode);
    const CheckReport check = CheckDatabase(dos, "B:", "TEST");
    EXPECT_TRUE(check.clean()) << (check.problems.empty() ? "" : check.problems[0]);
    for (size_t i = 0; i < keys.size(); i += 37) {
      EXPECT_EQ(Lookup(dos, keys[i]), std::vector<int>{static_cast<int>(i + 1)});
    }
    (memory == 260 ? small : large) = Bytes(dos, "TEST.INX");
  }
  EXPECT_EQ(small, large);
  EXPECT_GT(lastNode, 0);
}

TEST(RebuildIndex, CacheLargerThanTheTreeWritesEveryCachedNode) {
  MemoryDos dos;
  TestDatabase t;
  t.keys = ManyKeys(40);  // a root and a few leaves
  t.Build(dos);
  // c = 10 (13 x 0.8): nodes 2..12 are cached.
  const Result<RebuiltIndex> rebuilt = RebuildIndex(dos, "B:TEST", DefinitionOf(dos), 260 * 13);
  ASSERT_TRUE(rebuilt.ok()) << rebuilt.problem();
  const RebuiltIndex& r = rebuilt.value();
  ASSERT_EQ(r.capacity, 10);
  ASSERT_GT(r.lastNode, 2);
  ASSERT_LT(r.lastNode, 12);
  EXPECT_EQ(RecordsIn(dos, "TEST.INX"), 12);  // header + c + 1 nodes
  EXPECT_EQ(HeaderWord(dos, 6), r.lastNode);
  for (int n = r.lastNode + 1; n <= 12; ++n) {
    EXPECT_EQ(Bytes(dos, "TEST.INX").substr(static_cast<size_t>(n - 1) * kNodeLength, kNodeLength),
              EmptyIndexNode(6))
        << "node " << n;
  }
  const CheckReport check = CheckDatabase(dos, "B:", "TEST");
  EXPECT_TRUE(check.clean()) << (check.problems.empty() ? "" : check.problems[0]);
  for (size_t i = 0; i < t.keys.size(); ++i) {
    EXPECT_EQ(Lookup(dos, t.keys[i]), std::vector<int>{static_cast<int>(i + 1)});
  }
}

TEST(RebuildIndex, MasterRecordsAreReadInRunsAndStopWhereTheyStopped) {
  // 27-byte records: a run of 64 KB holds 2427 of them. A "D" in the third
  // run ends the rebuild there; every record before it is found.
  constexpr int kRun = 64 * 1024 / testing::kMasterLength;
  const int stop = 2 * kRun + 100;
  MemoryDos dos;
  BuildMasters(dos, ManyKeys(stop + 50));
  std::string master = Bytes(dos, "TEST.DA0");
  master[static_cast<size_t>(stop - 1) * testing::kMasterLength + kStatusAt] = kFreeRecord;
  dos.SetFile("B:TEST.DA0", master);
  const Result<RebuiltIndex> rebuilt = RebuildIndex(dos, "B:TEST", DefinitionOf(dos), kLargeMemory);
  ASSERT_TRUE(rebuilt.ok()) << rebuilt.problem();
  EXPECT_EQ(rebuilt.value().masterCount, stop - 1);
  const std::vector<std::string> keys = ManyKeys(stop + 50);
  for (const int n : {1, kRun, kRun + 1, 2 * kRun, 2 * kRun + 1, stop - 1}) {
    EXPECT_EQ(Lookup(dos, keys[static_cast<size_t>(n - 1)]), std::vector<int>{n}) << "record " << n;
  }
  EXPECT_TRUE(Lookup(dos, keys[static_cast<size_t>(stop)]).empty());
}

// A Dos that logs, in order, each flush of a record file and each replace.
class SyncLog final : public testing::FaultDos {
 public:
  std::vector<std::string> log;

  std::unique_ptr<RecordFile> OpenRecords(std::string_view name, int length) override {
    return Logged(name, FaultDos::OpenRecords(name, length));
  }
  std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view name, int length) override {
    return Logged(name, FaultDos::OpenExistingRecords(name, length));
  }
  void Replace(std::string_view from, std::string_view to) override {
    log.push_back("replace " + std::string(from) + " " + std::string(to));
    FaultDos::Replace(from, to);
  }

 private:
  class File final : public RecordFile {
   public:
    File(std::string name, std::unique_ptr<RecordFile> file, std::vector<std::string>& log)
        : name_(std::move(name)), file_(std::move(file)), log_(log) {}
    void Read(int32_t n, std::string& buffer) override { file_->Read(n, buffer); }
    void Write(int32_t n, std::string_view buffer) override { file_->Write(n, buffer); }
    int recordLength() const override { return file_->recordLength(); }
    int64_t Size() override { return file_->Size(); }
    void Flush() override {
      log_.push_back("flush " + name_);
      file_->Flush();
    }
    bool writable() const override { return file_->writable(); }

   private:
    std::string name_;
    std::unique_ptr<RecordFile> file_;
    std::vector<std::string>& log_;
  };

  std::unique_ptr<RecordFile> Logged(std::string_view name, std::unique_ptr<RecordFile> file) {
    return std::make_unique<File>(std::string(name), std::move(file), log);
  }
};

TEST(RebuildIndex, TheWorkFileIsSyncedByItsReplaceAndTheMarkBeforeIt) {
  // The work file reaches the disk through the replace alone; the
  // definition's mark is on the disk before the replace and its count after.
  SyncLog dos;
  TestDatabase t;
  t.keys = ManyKeys(40);
  t.Build(dos.memory);
  ASSERT_TRUE(RebuildIndex(dos, "B:TEST", DefinitionOf(dos.memory), kLargeMemory).ok());
  EXPECT_EQ(dos.log, (std::vector<std::string>{"flush B:TEST.DEF", "replace B:TEST.IN$ B:TEST.INX",
                                               "flush B:TEST.DEF"}));
  EXPECT_TRUE(CheckDatabase(dos, "B:", "TEST").clean());
}

TEST(RebuildIndex, MissingMasterFileChangesNothing) {
  MemoryDos dos;
  TestDatabase t;
  t.keys = {"ADAMS"};
  t.Build(dos);
  dos.Delete("B:TEST.DA0");
  const FileMap files = FilesOf(dos);
  EXPECT_THROW(RebuildIndex(dos, "B:TEST", DefinitionOf(dos), kLargeMemory), RunTimeError);
  EXPECT_EQ(FilesOf(dos), files);
}

TEST(RebuildIndex, UnusableDefinitionChangesNothing) {
  MemoryDos dos;
  TestDatabase t;
  t.keys = {"ADAMS"};
  t.Build(dos);
  const FileMap files = FilesOf(dos);
  DatabaseDefinition def = DefinitionOf(dos);
  def.masterRecordLength = 26;  // disagrees with the fields
  const Result<RebuiltIndex> r = RebuildIndex(dos, "B:TEST", def, kLargeMemory);
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.problem().empty());
  EXPECT_EQ(FilesOf(dos), files);
}

}  // namespace
}  // namespace vko
