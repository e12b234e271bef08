// The record cache against the same file without it: same reads, same bytes,
// the writes an AtOnce file makes, when a Deferred file writes, and what a
// failing write-back leaves.
#include "platform/record_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/memory_dos.h"
#include "platform/run_time_error.h"

namespace vko {
namespace {

// A record file that logs every access to the file below it ("R5", "W5",
// "RR1+8", "WR3+2", "F") and can fail its writes from a chosen one on.
class LoggedFile final : public RecordFile {
 public:
  LoggedFile(std::unique_ptr<RecordFile> file, std::vector<std::string>& log)
      : file_(std::move(file)), log_(log) {}

  void Read(int32_t n, std::string& buffer) override {
    log_.push_back("R" + std::to_string(n));
    file_->Read(n, buffer);
  }
  void ReadRun(int32_t first, int count, std::string& buffer) override {
    log_.push_back("RR" + std::to_string(first) + "+" + std::to_string(count));
    file_->ReadRun(first, count, buffer);
  }
  void Write(int32_t n, std::string_view buffer) override {
    Fail();
    log_.push_back("W" + std::to_string(n));
    file_->Write(n, buffer);
  }
  void WriteRun(int32_t first, std::string_view records) override {
    Fail();
    log_.push_back("WR" + std::to_string(first) + "+" +
                   std::to_string(records.size() / static_cast<size_t>(recordLength())));
    file_->WriteRun(first, records);
  }
  int recordLength() const override { return file_->recordLength(); }
  int64_t Size() override { return file_->Size(); }
  void Flush() override {
    log_.push_back("F");
    file_->Flush();
  }
  bool writable() const override { return file_->writable(); }

  int failAfter = -1;  // writes that still succeed; -1 for no failure

 private:
  void Fail() {
    if (failAfter == 0) Raise(kDiskFull, 0, "disk full", 1);
    if (failAfter > 0) --failAfter;
  }

  std::unique_ptr<RecordFile> file_;
  std::vector<std::string>& log_;
};

struct Fixture {
  MemoryDos dos{"AB"};
  std::vector<std::string> log;
  LoggedFile* logged = nullptr;

  std::unique_ptr<RecordFile> Open(const char* name, int length, WriteBack mode,
                                   size_t capacity = kRecordCacheBytes) {
    auto file = std::make_unique<LoggedFile>(dos.OpenRecords(name, length), log);
    logged = file.get();
    return CacheRecords(std::move(file), mode, capacity);
  }
};

// Random reads, writes (short, long, far beyond the end) and sizes on a file
// with the cache and on its twin without one: every answer and the bytes
// left match, for record lengths of one byte, a few bytes, an index node and
// more than a page, with room for many pages and for one.
TEST(RecordCache, AnswersAndLeavesWhatTheFileWouldWithoutIt) {
  struct Case {
    int length;
    size_t capacity;
  };
  const Case cases[] = {
      {1, kRecordCacheBytes}, {7, 3 * 8192}, {194, kRecordCacheBytes}, {194, 1}, {9000, 1},
      {9000, 4 * 9000}};
  for (const WriteBack mode : {WriteBack::AtOnce, WriteBack::Deferred}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("length " + std::to_string(c.length) + ", capacity " +
                   std::to_string(c.capacity) +
                   (mode == WriteBack::AtOnce ? ", at once" : ", deferred"));
      Fixture f;
      std::string seed(static_cast<size_t>(c.length) * 50, 'x');
      for (size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<char>('a' + i % 26);
      f.dos.SetFile("B:CACHED.DAT", seed);
      f.dos.SetFile("B:PLAIN.DAT", seed);
      auto cached = f.Open("B:CACHED.DAT", c.length, mode, c.capacity);
      auto plain = f.dos.OpenRecords("B:PLAIN.DAT", c.length);
      std::mt19937 random(7);
      const int highest = std::max(60, 3 * 8192 / c.length);
      std::string got, want;
      for (int step = 0; step < 3000; ++step) {
        const int n = 1 + static_cast<int>(random() % static_cast<unsigned>(highest));
        switch (random() % 4) {
          case 0:
          case 1:
            cached->Read(n, got);
            plain->Read(n, want);
            ASSERT_EQ(got, want) << "record " << n << " at step " << step;
            break;
          case 2: {
            std::string record(random() % static_cast<unsigned>(c.length + 3),
                               static_cast<char>('A' + step % 26));
            cached->Write(n, record);
            plain->Write(n, record);
            break;
          }
          default: ASSERT_EQ(cached->Size(), plain->Size()) << "at step " << step;
        }
      }
      cached->Flush();
      EXPECT_EQ(f.dos.FileBytes("B:CACHED.DAT"), f.dos.FileBytes("B:PLAIN.DAT"));
    }
  }
}

// A record file that holds only the records written, so that record
// numbers far beyond any real file cost no memory.
class SparseFile final : public RecordFile {
 public:
  explicit SparseFile(int length) : length_(length) {}

  void Read(int32_t n, std::string& buffer) override {
    const auto it = records_.find(n);
    buffer = it == records_.end() ? std::string(static_cast<size_t>(length_), '\0') : it->second;
  }
  void Write(int32_t n, std::string_view buffer) override {
    std::string record(buffer.substr(0, static_cast<size_t>(length_)));
    record.resize(static_cast<size_t>(length_), ' ');
    records_[n] = std::move(record);
  }
  int recordLength() const override { return length_; }
  int64_t Size() override {
    return records_.empty() ? 0 : int64_t{records_.rbegin()->first} * length_;
  }
  void Flush() override {}
  bool writable() const override { return true; }

  const std::map<int32_t, std::string>& records() const { return records_; }

 private:
  int length_;
  std::map<int32_t, std::string> records_;
};

// Pages are found by their number in a table for the pages of any real
// database file and in a map beyond; pages on both sides of that limit, and
// pages moving in and out of a cache of three, still answer as the file
// without the cache does.
TEST(RecordCache, PagesFarBeyondAnyDatabaseFileAnswerAsTheFileWould) {
  constexpr int kLength = 9000;  // one record a page: record n is page n - 1
  const std::vector<int32_t> numbers = {1,     2,     3,     65534,  65535,     65536,
                                        65537, 65538, 65539, 200000, 2147483647};
  for (const WriteBack mode : {WriteBack::AtOnce, WriteBack::Deferred}) {
    SCOPED_TRACE(mode == WriteBack::AtOnce ? "at once" : "deferred");
    auto owned = std::make_unique<SparseFile>(kLength);
    SparseFile* below = owned.get();
    auto cached = CacheRecords(std::move(owned), mode, 3 * kLength);
    SparseFile plain(kLength);
    std::mt19937 random(11);
    std::string got, want;
    for (int step = 0; step < 2000; ++step) {
      const int32_t n = numbers[random() % numbers.size()];
      if (random() % 2 == 0) {
        cached->Read(n, got);
        plain.Read(n, want);
        ASSERT_EQ(got, want) << "record " << n << " at step " << step;
      } else {
        const std::string record(1 + random() % 20, static_cast<char>('A' + step % 26));
        cached->Write(n, record);
        plain.Write(n, record);
      }
      ASSERT_EQ(cached->Size(), plain.Size()) << "at step " << step;
    }
    cached->Flush();
    EXPECT_EQ(below->records(), plain.records());
  }
}

TEST(RecordCache, AtOnceWritesReachTheFileAsMadeAndReadsComeFromThePage) {
  Fixture f;
  f.dos.SetFile("B:M.DA0", std::string(50, 'm'));
  auto file = f.Open("B:M.DA0", 10, WriteBack::AtOnce);
  std::string record;
  file->Read(3, record);
  file->Read(4, record);
  file->Write(900, "far");
  file->Write(2, "two");
  file->Read(2, record);
  EXPECT_EQ(record, "two       ");
  EXPECT_EQ(file->Size(), 9000);
  file->Flush();
  // One read of the first page (819 records of 10 bytes), the writes in
  // their order, nothing read again.
  EXPECT_EQ(f.log, (std::vector<std::string>{"RR1+819", "W900", "W2", "F"}));
}

TEST(RecordCache, DeferredWritesWaitForTheFlushAndGoInAscendingRuns) {
  Fixture f;
  auto file = f.Open("B:X.INX", 194, WriteBack::Deferred);
  for (const int n : {7, 1, 5, 6, 2, 120}) file->Write(n, std::string(194, 'k'));
  file->Write(1, "header");
  EXPECT_TRUE(f.log.empty()) << "a write reached the file before the flush";
  EXPECT_TRUE(f.dos.FileBytes("B:X.INX").empty());
  EXPECT_EQ(file->Size(), 120 * 194);
  file->Flush();
  // Pages of 42 records: 1-2, 5-7 in the first, 120 in the third; then the flush.
  EXPECT_EQ(f.log, (std::vector<std::string>{"WR1+2", "WR5+3", "WR120+1", "F"}));
  EXPECT_EQ(f.dos.FileBytes("B:X.INX").substr(0, 6), "header");
  // Dropping the cache without a flush drops what it holds.
  file->Write(3, "lost");
  file.reset();
  EXPECT_EQ(f.dos.FileBytes("B:X.INX").substr(2 * 194, 4), std::string(4, '\0'));
}

TEST(RecordCache, DeferredWritesThatOutgrowTheCapacityAreWrittenBackInOrder) {
  Fixture f;
  auto file = f.Open("B:W.INX", 8192, WriteBack::Deferred, 2 * 8192);
  for (const int n : {3, 1, 2}) file->Write(n, "page");
  // The third page needed room: the two held ones went back first, and the
  // page of record 2, now within the file, was read.
  EXPECT_EQ(f.log, (std::vector<std::string>{"WR1+1", "WR3+1", "RR2+1"}));
  file->Flush();
  EXPECT_EQ(f.log, (std::vector<std::string>{"WR1+1", "WR3+1", "RR2+1", "WR2+1", "F"}));
}

TEST(RecordCache, AFailedWriteBackIsRaisedThenAndAtEveryLaterWriteAndFlush) {
  Fixture f;
  auto file = f.Open("B:F.INX", 100, WriteBack::Deferred);
  file->Write(1, "one");
  file->Write(200, "two");
  f.logged->failAfter = 1;
  const auto errorOf = [](const auto& call) {
    try {
      call();
    } catch (const RunTimeError& e) {
      return e.number;
    }
    return 0;
  };
  EXPECT_EQ(errorOf([&] { file->Flush(); }), kDiskFull);
  f.logged->failAfter = -1;  // the disk has room again: the cache still refuses
  EXPECT_EQ(errorOf([&] { file->Flush(); }), kDiskFull);
  EXPECT_EQ(errorOf([&] { file->Write(2, "x"); }), kDiskFull);
  EXPECT_EQ(f.log, (std::vector<std::string>{"WR1+1"}));  // never flushed
}

TEST(RecordCache, AWriteToAFileThatMayOnlyBeReadIsRefusedAtOnceInEitherMode) {
  for (const WriteBack mode : {WriteBack::AtOnce, WriteBack::Deferred}) {
    Fixture f;
    f.dos.SetFile("B:R.DA0", std::string(20, 'r'));
    f.dos.SetReadOnly("B:R.DA0");
    auto file = f.Open("B:R.DA0", 10, mode);
    EXPECT_FALSE(file->writable());
    try {
      file->Write(1, "x");
      ADD_FAILURE() << "the write was taken";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, kPermissionDenied);
    }
    std::string record;
    file->Read(1, record);
    EXPECT_EQ(record, std::string(10, 'r'));
  }
}

}  // namespace
}  // namespace vko
