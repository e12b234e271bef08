/*
 * Feeds small inputs written as literals to the fixed-width, delimited, SYLK and DIF readers and
 * compares the records with expected tables. ReadAll drains a reader through Next; ReadText first
 * builds one with MakeTextInput, where the format in the specification picks the reader.
 * Fixed-width cases instead go through a MemoryDos file and OpenCopyInput.
 */
#include "jobs/import/input_reader.h"

#include <gtest/gtest.h>

#include "jobs/import/copy_test_support.h"
#include "platform/memory_dos.h"

namespace vko::importing {
namespace {

using testing::ReaderOf;
using testing::SpecOf;
using Records = std::vector<std::vector<std::string>>;

Records ReadAll(CopyInput& input) {
  Records records;
  std::vector<std::string> texts;
  while (input.Next(texts)) {
    records.push_back(texts);
    if (records.size() > 1000) break;  // a reader that never ends
  }
  return records;
}

Records ReadText(const CopySpec& spec, std::string bytes) {
  return ReadAll(*MakeTextInput(ReaderOf(std::move(bytes)), spec));
}

TEST(FixedWidthInput, SlicesRecordsAndEndsBeforeAControlByte) {
  MemoryDos dos("AB", 'A');
  const CopySpec spec = SpecOf(0, "1:=:3 0:=:1 2:=:2");
  // Record length is 3 + 1 + 2 = 6, so the third record starts at byte 12 with 0x1A, below 32, and
  // QQQ-99 behind it is never reached.
  dos.SetFile("B:IN.MRG", "ABC-12XYZ-34\x1A--------QQQ-99");
  EXPECT_EQ(ReadAll(*OpenCopyInput(dos, "B:IN.MRG", spec)),
            (Records{{"ABC", "", "12"}, {"XYZ", "", "34"}}));
  dos.SetFile("B:IN.MRG", "ABC-12XY");  // a short last record reads as zero bytes after it
  EXPECT_EQ(ReadAll(*OpenCopyInput(dos, "B:IN.MRG", spec)),
            (Records{{"ABC", "", "12"}, {std::string("XY\0", 3), "", std::string(2, '\0')}}));
  dos.SetFile("B:IN.MRG", "");
  EXPECT_TRUE(ReadAll(*OpenCopyInput(dos, "B:IN.MRG", spec)).empty());
}

TEST(DelimitedInput, ReadsNItemsARecordAndFillsWhatTheEndLeavesOut) {
  const CopySpec spec = SpecOf(1, "1 0 2");
  EXPECT_EQ(ReadText(spec, "\"A,1\",x,2\r\nB,y,3\r\nC"),
            (Records{{"A,1", "", "2"}, {"B", "", "3"}, {"C", "", ""}}));
  // The line end between the two lines stays in the text; the final one, with nothing after it,
  // does not.
  EXPECT_EQ(ReadText(spec, "\"unterminated,1,2\r\nB,y,3\r\n"),
            (Records{{"unterminated,1,2\r\nB,y,3", "", ""}}));
  EXPECT_TRUE(ReadText(spec, "\r\n\r\n  ").empty());
}

// A doubled quote inside quotes is one quote, as CSV writers (and the
// export) write it; everything else reads as the text reader reads items.
TEST(DelimitedInput, ADoubledQuoteInsideQuotesIsOne) {
  const CopySpec spec = SpecOf(1, "1 2");
  // Six quotes in a row are an opening quote, two doubled pairs and a closing quote, hence a text
  // of two quotes. A lone CR ends a line just as CR LF does.
  const struct {
    const char* bytes;
    Records records;
  } cases[] = {
      {"\"say \"\"hi\"\"\",x\r\n", {{"say \"hi\"", "x"}}},
      {"\"\"\"\"\"\",\"\"\r\n", {{"\"\"", ""}}},
      {"\"a\"junk , b  \r\n", {{"a", "b"}}},
      {"  c,\r\n\r\nd,\"two\r\nlines\"\r\n", {{"c", ""}, {"d", "two\r\nlines"}}},
      {"e,f\rg,h", {{"e", "f"}, {"g", "h"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadText(spec, c.bytes), c.records) << c.bytes;
}

TEST(DelimitedInput, TheFirstLineCountCountsCommasOutsideQuotes) {
  const struct {
    const char* bytes;
    int items;
  } cases[] = {
      {"a,b,c\r\nd", 3}, {"\"a,b\",c\r\n", 2}, {"", 7}, {"abc", 1}, {"\"a\r\n,b\",c", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CountFirstLineItems(*ReaderOf(c.bytes), 7), c.items) << c.bytes;
  }
}

TEST(SylkInput, SkipsHeadingRowsAndMakesARecordOfEachRow) {
  const CopySpec spec = SpecOf(4, "1 2 0");
  const std::string file =
      "ID;PWXL\r\nF;W1 3 10\r\nB;Y5;X3\r\n"
      "C;Y1;X1;K\"KEY\"\r\nC;X2;K\"AMOUNT\"\r\n"
      "C;Y4;X1;K\"AB;C\"\r\nC;X2;K12.5\r\nC;X3;K\"ignored\"\r\n"
      "C;Y5;X2;K7\r\nC;Y5;X1;K\"DEF\";E\r\n"
      "C;Y3;X1;K\"late heading\"\r\n"
      "C;Y4;X9;K\"beyond the columns\"\r\nC;X1;K\"BACK\"\r\n"
      "C;Y6;K\"no column\"\r\nC;Y6;X1\r\nE\r\n";
  // A cell without Y stays in the current row. Row 4 coming back after row 5 makes a further
  // record, BACK, and row 6 counts as a record though no text of it reaches a column.
  EXPECT_EQ(ReadText(spec, file),
            (Records{{"AB;C", "12.5", ""}, {"DEF", "7", ""}, {"BACK", "", ""}, {"", "", ""}}));
  EXPECT_TRUE(ReadText(spec, "ID;P\r\nC;Y1;X1;K\"A\"\r\nE\r\n").empty());
}

TEST(DifInput, ReadsTuplesAndLeavesWhatAShortTupleMissesEmpty) {
  const CopySpec spec = SpecOf(5, "1 2 3");
  const std::string header =
      "TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,3\r\n\"\"\r\nTUPLES\r\n0,3\r\n\"\"\r\n"
      "DATA\r\n0,0\r\n\"\"\r\n-1,0\r\nBOT\r\n";
  const std::string file = header +
                           "1,0\r\n\"A\"\r\n0,12.5\r\nV\r\n1,0\r\n\"x\"\"y\"\r\n-1,0\r\nBOT\r\n"
                           "1,0\r\n\"B\"\r\n-1,0\r\nBOT\r\n"  // ends after one value
                           "-1,0\r\nBOT\r\n"                  // holds none
                           "1,0\r\n\"C\"\r\n1,0\r\n\"c\"\r\n1,0\r\n\"c\"\r\n1,0\r\n\"extra\"\r\n"
                           "-1,0\r\nEOD\r\n";
  // B's tuple ends at the BOT found where its second value would stand. The fourth value of C's
  // tuple is passed over on the way to EOD.
  EXPECT_EQ(ReadText(spec, file), (Records{{"A", "12.5", "x\"y"}, {"B", "", ""}, {"C", "c", "c"}}));
  EXPECT_TRUE(ReadText(spec, "TABLE\r\n0,1\r\n\"\"\r\nEOD\r\n").empty());
  // A file cut off in a tuple gives what it holds.
  EXPECT_EQ(ReadText(spec, header + "1,0\r\n\"D\"\r\n0,"), (Records{{"D", "", ""}}));
}

TEST(Readers, GarbageEndsWithoutHangingOrRaising) {
  std::string garbage;
  // 251 is prime and does not divide 7919, so the bytes run through all values from 1 to 251,
  // quotes, commas and line ends included.
  for (int i = 0; i < 4000; ++i) garbage += static_cast<char>((i * 7919) % 251 + 1);
  for (int format = 1; format <= 5; ++format) {
    const Records records = ReadText(SpecOf(format, "1 2"), garbage);
    // ReadAll gives up at 1001 records, so a reader that never ends fails here instead of hanging
    // the test.
    EXPECT_LE(records.size(), 1000u) << format;
  }
  const std::string megabyte(1 << 20, 'x');
  // Were the long item split, the second column would hold a piece of it and not 2.
  EXPECT_EQ(ReadText(SpecOf(1, "1 2"), megabyte + ",2").at(0).at(1), "2");
}

}  // namespace
}  // namespace vko::importing
