// The output file of an export: written under a work name and put in place
// whole, its DIF tuple count the tuples it holds.
#include <gtest/gtest.h>

#include "jobs/export/export_job.h"
#include "jobs/export/export_test_support.h"
#include "platform/forwarding_dos.h"
#include "platform/run_time_error.h"

namespace vko::exporting {
namespace {

using testing::SalesExport;

// A disk that refuses one text write with a full disk, then works again.
class OneFailedWrite : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  std::unique_ptr<TextWriter> OpenOutput(std::string_view name, bool append) override {
    struct Writer : TextWriter {
      std::unique_ptr<TextWriter> inner;
      bool* failed;
      void Write(std::string_view bytes) override {
        if (!*failed) {
          *failed = true;
          Raise(kDiskFull, 1, "full", 1);
        }
        inner->Write(bytes);
      }
      void WriteLine(std::string_view bytes) override { inner->WriteLine(bytes); }
      void Close() override { inner->Close(); }
    };
    auto writer = std::make_unique<Writer>();
    writer->inner = below().OpenOutput(name, append);
    writer->failed = &failed_;
    return writer;
  }

 private:
  bool failed_ = false;
};

TEST(ExportOutput, AFailedWriteLeavesTheOldFileAndNoWorkFile) {
  SalesExport e;
  e.dos.SetFile("B:OUT.MRG", "old");
  OneFailedWrite disk(e.dos);
  const ExportChoices c = e.Choices("SALES,1,1,0,1\r\n1,,\r\n");
  try {
    (void)RunExport(disk, e.common, c);
    ADD_FAILURE() << "the full disk was not reported";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, kDiskFull);
  }
  EXPECT_EQ(e.dos.FileBytes("B:OUT.MRG"), "old");
  EXPECT_EQ(e.dos.List(WorkFilePattern("B:")), std::vector<std::string>{});
}

TEST(ExportOutput, WorkFilesOfAKilledRunGoAtTheNextRun) {
  SalesExport e;
  e.dos.SetFile("B:VKO00042.$$$", "\"ANNA\"\r\n");
  e.dos.SetFile("B:KEEP.$$$", "not an export's");
  EXPECT_EQ(e.Bytes("SALES,1,1,0,1\r\n1,,\r\n"), "\"ANNA\"\r\n\"BERT\"\r\n");
  EXPECT_EQ(e.dos.List("B:*.$$$"), std::vector<std::string>{"KEEP.$$$"});
}

TEST(ExportOutput, ACallersWorkFileIsLeftCompleteForIt) {
  SalesExport e;
  ExportChoices c = e.Choices("SALES,1,1,0,1\r\n1,,\r\n");
  c.output.clear();
  c.workFile = "B:MINE.$$$";
  ASSERT_TRUE(RunExport(e.dos, e.common, c).ok());
  EXPECT_EQ(e.dos.FileBytes("B:MINE.$$$"), "\"ANNA\"\r\n\"BERT\"\r\n");
}

TEST(ExportOutput, TheDifTupleCountIsTheTuplesWritten) {
  // Detail rows: BERT without details gives a row of its own, so the rows
  // (3) are more than the detail records (2) the estimate starts from.
  SalesExport e;
  for (const char* charset : {"", "UTF-8"}) {
    ExportChoices c = e.Choices("SALES,5,1,1,2\r\n1,,\r\n5,,\r\n");
    c.charset = charset;
    const std::string bytes = e.Bytes(c);
    EXPECT_TRUE(
        bytes.starts_with("TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,2\r\n\"\"\r\n"
                          "TUPLES\r\n0,   6\r\n\"\"\r\nDATA\r\n0,0\r\n"))
        << bytes.substr(0, 80);
  }
}

}  // namespace
}  // namespace vko::exporting
