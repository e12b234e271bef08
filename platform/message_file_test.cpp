#include "platform/message_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <tuple>

#include "platform/forwarding_dos.h"
#include "platform/hand_down.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"

namespace vko {
namespace {

// Stores `value` at `offset` as the file's index does, low byte first.
void PutInt16(std::string& bytes, size_t offset, int16_t value) {
  const auto u = static_cast<uint16_t>(value);
  bytes[offset] = static_cast<char>(u & 0xFF);
  bytes[offset + 1] = static_cast<char>(u >> 8);
}

// A message file with hand-placed texts: `texts` maps a message number to
// the 1-based file byte its text starts at and the text bytes (0Dh added).
std::string FileWith(const std::vector<std::tuple<int, int, std::string>>& texts) {
  std::string file(2256, '\0');
  for (const auto& [number, start, text] : texts) {
    const int entry = start + 1;  // the text starts at byte V-1
    PutInt16(file, static_cast<size_t>(2 * (number - 1)), static_cast<int16_t>(entry));
    if (file.size() < static_cast<size_t>(start - 1))
      file.resize(static_cast<size_t>(start - 1), 'x');
    file.replace(static_cast<size_t>(start - 1), text.size() + 1, text + "\r");
  }
  return file;
}

struct MessagesTest : ::testing::Test {
  MemoryDos dos{"AB", 'A'};
  MessageFile messages;
  void Load(const std::string& bytes, int base = 290) {
    dos.SetFile("A:VKOMESS.DAM", bytes);
    messages.Load(dos, base);
  }
};

TEST_F(MessagesTest, PartsSplitAtTheFirstSeparator) {
  Load(FileWith({{1, 3000,
                  "A\xC0"
                  "B\xC0"
                  "C"},
                 {2, 3100, ""},
                 {3, 3200, "Plain"}}));
  MessageParts one = messages.Get(1);
  EXPECT_EQ(one.first, "A ");
  EXPECT_EQ(one.second,
            "B\xC0"
            "C");
  EXPECT_EQ(messages.Get(2).first, " ");  // an empty text present
  EXPECT_EQ(messages.Get(2).second, "");
  EXPECT_EQ(messages.Get(3).first, "Plain ");
}

TEST_F(MessagesTest, MissingAndOutOfRangeNumbersGiveTwoEmptyParts) {
  std::string file = FileWith({{5, 3000, "Five"}});
  PutInt16(file, 2 * (6 - 1), 1);  // entry 1: absent
  Load(file);
  for (int n : {0, -1, 1129, 4, 6}) {
    MessageParts p = messages.Get(n);
    EXPECT_EQ(p.first, "") << n;
    EXPECT_EQ(p.second, "") << n;
  }
}

TEST_F(MessagesTest, AFileCutShortIsRefusedWhenOpened) {
  const std::string whole = FileWith({{1, 3000, "Yes"}, {4, 3100, "Four"}});
  struct Case {
    const char* what;
    size_t keep;
  } cases[] = {{"inside the index", 1000}, {"before the texts", 2500}, {"inside a text", 3050}};
  for (const Case& c : cases) {
    dos.SetFile("A:VKOMESS.DAM", whole.substr(0, c.keep));
    int error = 0;
    try {
      messages.Load(dos, 290);
    } catch (const RunTimeError& e) {
      error = e.number;
    }
    EXPECT_EQ(error, kDeviceError) << c.what;
    MessageFile direct;
    EXPECT_THROW(direct.OpenDirect(dos), RunTimeError) << c.what;
  }
  Load(whole);  // the whole file reads
  EXPECT_EQ(messages.Get(4).first, "Four ");
}

TEST_F(MessagesTest, TextsRunAcrossRecordBoundaries) {
  // Byte 2560 is the last byte of record 20; the text continues in record 21.
  Load(FileWith({{7, 2560, "Across the boundary"}, {8, 2688, "X"}}));
  EXPECT_EQ(messages.Get(7).first, "Across the boundary ");
  EXPECT_EQ(messages.Get(8).first, "X ");
}

TEST_F(MessagesTest, TextWithoutEndRunsToTheEndOfTheFile) {
  std::string file = FileWith({{9, 3000, "Open"}});
  file.pop_back();  // drop the 0Dh
  Load(file);
  EXPECT_EQ(messages.Get(9).first, "Open ");
}

TEST_F(MessagesTest, PageSlotsAreRangeChecked) {
  Load(FileWith({{704, 3000, "Last of the link page"},
                 {705, 3100, "Next page"},
                 {1001, 3200, "High range"}}),
       641);
  EXPECT_EQ(messages.SlotOf(704), 128);
  EXPECT_EQ(messages.Get(704).first, "Last of the link page ");
  EXPECT_EQ(messages.Get(705).first, "");  // slot 129, the high range was not loaded
  EXPECT_EQ(messages.Get(1001).first, "");
  EXPECT_EQ(messages.SlotOf(100), 0);  // below the page: slot 65-541 < 1
  EXPECT_EQ(messages.Get(100).first, "");
}

TEST_F(MessagesTest, TheHighRangeOnRequestAndNoPageWithoutAPageBase) {
  const std::string file = FileWith({{24, 3000, "Shared"},
                                     {100, 3100, "Page text"},
                                     {1001, 3200, "First high"},
                                     {1128, 3300, "Last high"}});
  dos.SetFile("A:VKOMESS.DAM", file);
  messages.Load(dos, 0, /*wantHigh=*/true);
  EXPECT_EQ(messages.Get(1001).first, "First high ");
  EXPECT_EQ(messages.Get(1128).first, "Last high ");
  EXPECT_EQ(messages.Get(24).first, "Shared ");
  // Without a page, 65..1000 name nothing (not the high range's slots).
  EXPECT_EQ(messages.SlotOf(100), 0);
  EXPECT_EQ(messages.Get(100).first, "");
  EXPECT_EQ(messages.Get(65).first, "");
  // A page far below a number puts its slot beyond 256: nothing is read.
  messages.Load(dos, 65);
  EXPECT_EQ(messages.SlotOf(900), 0);
  EXPECT_EQ(messages.Get(100).first, "Page text ");
}

TEST_F(MessagesTest, DirectReaderReadsTheIndexFromTheFile) {
  dos.SetFile("A:VKOMESS.DAM", FileWith({{64, 3000, "Sixty-four"}, {446, 3100, "Index"}}));
  messages.OpenDirect(dos);
  EXPECT_EQ(messages.Get(446).first, "Index ");      // entry bytes 891-892 straddle no record
  EXPECT_EQ(messages.Get(64).first, "Sixty-four ");  // bytes 127-128: end of record 1
}

TEST_F(MessagesTest, BuiltFileHasTheSharedTexts) {
  const std::optional<std::string> dir = EnvironmentSetting("VKO_PROGRAM_DIR");
  ASSERT_TRUE(dir);
  std::ifstream in(*dir + "/VKOMESS.DAM", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  Load(bytes.str());
  EXPECT_EQ(messages.Get(1).second.size(), 2u);  // yes and no letters
  const MessageParts kinds = messages.Get(32);
  EXPECT_EQ(kinds.first.size(), 49u);             // six names of 8 and the blank
  EXPECT_EQ(kinds.second.size(), 56u);            // seven names of 8
  EXPECT_EQ(messages.Get(60).first.size(), 37u);  // twelve month names
}

// The message file is read-only while a program runs: its size is taken
// once at the open, not at every lookup.
// The memory Dos, counting the Size calls of the files it opens as existing.
struct CountingMemory {
  MemoryDos memory{"AB", 'A'};
};

class SizeCountingDos : private CountingMemory, public ForwardingDos {
 public:
  using CountingMemory::memory;
  int sizeCalls = 0;

  SizeCountingDos() : ForwardingDos(memory) {}

  std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view name, int length) override {
    struct Counting : RecordFile {
      std::unique_ptr<RecordFile> file;
      int* calls;
      void Read(int32_t n, std::string& buffer) override { file->Read(n, buffer); }
      void Write(int32_t n, std::string_view buffer) override { file->Write(n, buffer); }
      int recordLength() const override { return file->recordLength(); }
      int64_t Size() override {
        ++*calls;
        return file->Size();
      }
      void Flush() override { file->Flush(); }
      bool writable() const override { return file->writable(); }
    };
    auto counting = std::make_unique<Counting>();
    counting->file = memory.OpenExistingRecords(name, length);
    counting->calls = &sizeCalls;
    return counting;
  }
};

TEST(MessageFileSize, IsTakenAtTheOpenNotAtEveryLookup) {
  // A text across a record boundary, and one that runs to the end of the
  // file without its 0Dh, which only the size ends.
  std::string file = FileWith({{1, 3000, "Across " + std::string(200, 'a')}, {2, 3300, "Two"}});
  file.back() = 'o';  // its 0Dh
  for (const bool direct : {false, true}) {
    SizeCountingDos dos;
    dos.memory.SetFile("A:VKOMESS.DAM", file);
    MessageFile messages;
    if (direct) {
      messages.OpenDirect(dos);
    } else {
      messages.Load(dos, 290);
    }
    const int atOpen = dos.sizeCalls;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(messages.Get(1).first, "Across " + std::string(200, 'a') + " ") << direct;
      EXPECT_EQ(messages.Get(2).first, "Twoo ") << direct;
    }
    EXPECT_EQ(dos.sizeCalls, atOpen) << direct;
  }
}

}  // namespace
}  // namespace vko
