// Writes the seed corpora of the fuzz targets into DIR/<target>/ (DIR is
// fuzz/corpus of the source tree): files of the sample database SHOP in
// three sizes and one left behind by a stopped change, a session file, key
// scripts, screen masks of SHOP, and the message file given as the second
// argument (VKOMESS.DAM of a build). Run by hand when an input format changes:
//   build/tests/vko_fuzz_seeds fuzz/corpus build/bin/VKOMESS.DAM
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/browse_index.h"
#include "engine/definition.h"
#include "engine/engine.h"
#include "engine/extract.h"
#include "engine/extract_builder.h"
#include "engine/repair/structure_swap.h"
#include "frame/common_block.h"
#include "fuzz/database_input.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/sample_database.h"
#include "modules/browse/browse_test_support.h"
#include "platform/forwarding_dos.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"
#include "platform/session.h"
#include "values/database_ref.h"
#include "values/dates.h"

using namespace vko;
using namespace vko::fuzz;

namespace {

std::filesystem::path out;

void Write(const std::string& target, const std::string& name, const std::string& bytes) {
  const std::filesystem::path dir = out / target;
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary) << bytes;
}

// A Dos whose record writes fail, once armed, after a number of them have
// gone through: a full disk in the middle of a change.
class FailingRecordsDos final : public ForwardingDos {
 public:
  explicit FailingRecordsDos(Dos& dos) : ForwardingDos(dos) {}

  // `successfulWrites` more record writes go through; every one after them
  // raises 61 (a full disk) until Clear.
  void FailAfter(int successfulWrites) { left_ = successfulWrites; }
  void Clear() { left_ = -1; }

  std::unique_ptr<RecordFile> OpenRecords(std::string_view name, int recordLength) override {
    return std::make_unique<Records>(*this, ForwardingDos::OpenRecords(name, recordLength));
  }
  std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view name,
                                                  int recordLength) override {
    return std::make_unique<Records>(*this, ForwardingDos::OpenExistingRecords(name, recordLength));
  }

 private:
  class Records final : public RecordFile {
   public:
    Records(FailingRecordsDos& dos, std::unique_ptr<RecordFile> file)
        : dos_(dos), file_(std::move(file)) {}
    void Read(int32_t n, std::string& buffer) override { file_->Read(n, buffer); }
    void Write(int32_t n, std::string_view buffer) override {
      if (dos_.left_ == 0) Raise(kDiskFull, 0, "disk full");
      if (dos_.left_ > 0) --dos_.left_;
      file_->Write(n, buffer);
    }
    int recordLength() const override { return file_->recordLength(); }
    int64_t Size() override { return file_->Size(); }
    void Flush() override { file_->Flush(); }
    bool writable() const override { return file_->writable(); }

   private:
    FailingRecordsDos& dos_;
    std::unique_ptr<RecordFile> file_;
  };

  int left_ = -1;  // record writes still allowed; -1: no fault
};

std::string Bytes(MemoryDos& dos, const std::string& ext) {
  return dos.Exists(SampleFile(ext)) ? dos.FileBytes(SampleFile(ext)) : std::string();
}

// The seeds of every database target from the files of SHOP in `dos`.
void WriteDatabase(MemoryDos& dos, const std::string& name, const DatabaseDefinition& def) {
  std::vector<std::string> files;
  for (const std::string& ext : DatabaseInputOrder()) {
    if (!dos.Exists(SampleFile(ext))) break;
    files.push_back(Bytes(dos, ext));
  }
  Write("definition", name, Bytes(dos, "DEF"));
  Write("key_index", name, Bytes(dos, "INX"));
  Write("check", name, JoinFiles(files));
  Write("recover", name, JoinFiles(files));
  const std::string records = JoinFiles({EncodeCounters(def), Bytes(dos, "DA0"), Bytes(dos, "DA1"),
                                         Bytes(dos, "DA2"), Bytes(dos, "DA3")});
  Write("records", name, records);
  Write("read_only", name, records);
}

void WriteDatabases() {
  for (const int entries : {0, 5, kSampleEntries}) {
    MemoryDos dos;
    const DatabaseValues db = WriteSampleDatabase(dos, entries);
    WriteDatabase(dos, "shop" + std::to_string(entries), db.definition);
  }
  // A detail record added under a master record and stopped after its first
  // write: the database is marked in use, the chain half linked.
  MemoryDos dos;
  DatabaseValues db = WriteSampleDatabase(dos, 5);
  {
    FailingRecordsDos failing(dos);
    Engine e(failing, db);
    e.OpenDatabase();
    e.ReadMaster(3);
    e.SelectDetailFile(1);
    const std::string date = PackDate(124, 6, 1);
    e.PrepareDetail(date);
    e.SetFieldBytes(e.definition().detail[1].firstField, date);
    failing.FailAfter(2);
    try {
      e.LinkDetail();
    } catch (const RunTimeError&) {
    }
    failing.Clear();
  }
  WriteDatabase(dos, "shop5-stopped", db.definition);
}

// Extracts of SHOP made by MakeExtract (a master and a descending detail
// extract), and one of 130 entries by hand, with its one browse index key.
void WriteExtracts() {
  MemoryDos dos;
  DatabaseValues db = WriteSampleDatabase(dos, kSampleEntries);
  const auto make = [&](const std::string& name, const char* field, bool descending) {
    ExtractRequest request;
    request.name = "SEL";
    request.sortField = FindField(db.definition, field).value();
    request.descending = descending;
    const Result<ExtractMade> made = MakeExtract(dos, db, request);
    if (!made) std::fprintf(stderr, "%s: %s\n", name.c_str(), made.problem().c_str());
    Write("extract", name, JoinFiles({dos.FileBytes("B:SEL.EXT"), dos.FileBytes("B:SEL.BRW")}));
  };
  make("by-name", "NAME", false);
  make("orders-descending", "ODATE", true);

  Extract x;
  x.header.databaseName = db.databaseName;
  x.header.sortField = 3;  // BALANCE
  x.header.keyLength = 8;
  for (int e = 0; e < 130; ++e) x.entries.push_back({static_cast<int16_t>(1 + e % 10), -1});
  BrowseIndex index;
  index.keys.push_back(SortKeyForm('2', std::string(8, '\0'), x.header));
  WriteExtract(dos, "B:BIG.EXT", x);
  WriteBrowseIndex(dos, "B:BIG.BRW", index);
  Write("extract", "repeated-130",
        JoinFiles({dos.FileBytes("B:BIG.EXT"), dos.FileBytes("B:BIG.BRW")}));
}

void WriteSessions() {
  MemoryDos dos;
  const DatabaseValues db = WriteSampleDatabase(dos, 5);
  CommonBlock block;
  const char* months = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
  for (int m = 1; m <= 12; ++m)
    block.monthNames[static_cast<size_t>(m)] = std::string(months + 3 * (m - 1), 3);
  block.todayDate = db.todayDate;
  block.dateFormat = 5;
  block.databaseName = db.databaseName;
  block.definition = db.definition;
  block.menuState = "Q";
  const std::string serialized = SerializeCommonBlock(block);
  Write("session", "common-block", serialized);
  const std::filesystem::path path = out / "session" / "session-file";
  SessionData session;
  session.shared.bytes[SharedArea::kRunModeFlags] = 1;
  session.commonBlock = serialized;
  if (!SaveSession(path.string(), session)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

void WriteKeyScripts() {
  Write("key_script", "quick", "Q1{Enter}K1010{Enter}{Down}{Down}{Esc}{Esc}{Esc}\n");
  Write("key_script", "named-keys",
        "{Up}{Down}{Left}{Right}{Home}{End}{Ins}{Del}{Backspace}{Tab}{BackTab}\n"
        "{PgUp}{PgDn}{CtrlLeft}{CtrlRight}{Space}{Enter}{Esc}\n");
  Write("key_script", "poll-braces-utf8", "2{Poll}{Esc}{{x}}M\xc3\xbcller \xc2\xa3\r\n{Enter}");
}

// What a stopped change of structure of SHOP leaves: the marker, the
// rewritten data file, the new definition (a field renamed, flag "1").
void WriteStructureSwaps() {
  const auto& files = SampleFiles();
  std::string renamed = files.at("DEF");
  renamed.resize(kDefinitionBytes, '\0');
  DatabaseDefinition def = DecodeDefinition(renamed);
  def.fields[2].name = "FULLNAME........";
  def.modifiedFlag = "1";
  const std::string newDefinition = EncodeDefinition(def);
  Write("structure_swap", "replacing-definition",
        JoinFiles({EncodeSwapMarker(kStepReplacing, {kNoDataFile, 0, 'B'}), "", newDefinition}));
  Write("structure_swap", "replacing-master",
        JoinFiles({EncodeSwapMarker(kStepReplacing, {0, 0, 'B'}), files.at("DA0"), newDefinition}));
  Write("structure_swap", "building-far",
        JoinFiles({EncodeSwapMarker(kStepBuilding, {1, 0, 'C'}), files.at("DA1").substr(0, 40)}));
}

void WriteMessages(const std::string& messageFile) {
  std::ifstream in(messageFile, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    std::fprintf(stderr, "cannot read %s\n", messageFile.c_str());
    return;
  }
  Write("messages", "vkomess", bytes);

  // A small file of its own: messages 1, 2, 290 and 1001, one text split by
  // C0h, one running across a 128-byte record boundary, one without an end.
  std::string small(2 * 1128, '\0');
  auto add = [&small](int number, const std::string& text) {
    const int entry = static_cast<int>(small.size()) + 2;  // the text starts at byte entry - 1
    small[static_cast<size_t>(2 * (number - 1))] = static_cast<char>(entry & 0xFF);
    small[static_cast<size_t>(2 * number - 1)] = static_cast<char>(entry >> 8);
    small += text;
  };
  add(1, "Yes\xc0No\r");
  add(2, std::string(60, 'x') + "\r");
  add(290, "Page text\r");
  add(1001, "No end");
  Write("messages", "small", small);
}

void WriteMasks() {
  using namespace vko::browse;
  Mask mask = browse::testing::SampleMask();
  Write("mask", "two-pages", browse::testing::MaskText(mask));
  mask.password = ScramblePassword("SECRET  ");
  mask.windows[1].lastRow = 7;
  Write("mask", "password-one-slot", browse::testing::MaskText(mask));
  Mask small;
  small.databaseName = "SHOP";
  small.lines.assign(46, std::string());
  small.lines[0] = "Key:";
  browse::testing::Place(small, 1, 1, 5, "C", 1);
  Write("mask", "one-field", browse::testing::MaskText(small));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR MESSAGE_FILE\n", argv[0]);
    return 2;
  }
  out = argv[1];
  WriteDatabases();
  WriteExtracts();
  WriteSessions();
  WriteKeyScripts();
  WriteStructureSwaps();
  WriteMasks();
  WriteMessages(argv[2]);
  return 0;
}
